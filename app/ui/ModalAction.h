// A user action whose handling may open a modal window (a message box, a file dialog, one of the
// program's modal windows) is handled from the event loop once the activation that asked for it
// has returned: a button pressed through the accessibility bus returns to its caller at once, and
// the box opens afterwards. One such handling at a time, as the modal window it opens allows; and
// none inside a modal window that opened after the activation: that window is answered first.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace vireo {

class ModalAction : public QObject {
    Q_OBJECT
public:
    explicit ModalAction(QObject* parent);

    // Schedules `handling`; false, and nothing is scheduled, while another is waiting or running.
    bool Post(std::function<void()> handling);
    // From Post until the handling has returned.
    bool Busy() const { return busy_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Run();
    void Await(QWidget* modal);
    void AwaitedClosed();

    std::function<void()> handling_;
    bool busy_ = false;
    QPointer<QWidget> modalAtActivation_;  // the modal window up when the action came, if any
    QPointer<QWidget> awaited_;            // a modal window opened since, answered first
    QMetaObject::Connection awaitedGone_;
};

}  // namespace vireo

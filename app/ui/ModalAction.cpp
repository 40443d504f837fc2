/*
 * Post stores one handling and queues Run, which calls it from the event loop. If a modal window
 * other than the one Post recorded is up, Run hands it to Await instead. Its hiding or destruction
 * leads to AwaitedClosed, which queues Run again.
 */
#include "ModalAction.h"

#include <QApplication>
#include <QEvent>
#include <utility>

namespace vireo {

ModalAction::ModalAction(QObject* parent) : QObject(parent) {}

bool ModalAction::Post(std::function<void()> handling) {
    if (busy_) return false;
    busy_ = true;
    handling_ = std::move(handling);
    modalAtActivation_ = QApplication::activeModalWidget();
    QMetaObject::invokeMethod(this, &ModalAction::Run, Qt::QueuedConnection);
    return true;
}

void ModalAction::Run() {
    if (!handling_) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != modalAtActivation_) {
        Await(modal);
        return;
    }
    // Taken out before the call while busy_ stays set, so Post refuses another handling even from
    // an event loop the handling itself runs.
    const std::function<void()> handling = std::exchange(handling_, nullptr);
    handling();
    busy_ = false;
}

void ModalAction::Await(QWidget* modal) {
    awaited_ = modal;
    modal->installEventFilter(this);
    awaitedGone_ = connect(modal, &QObject::destroyed, this, &ModalAction::AwaitedClosed);
}

void ModalAction::AwaitedClosed() {
    disconnect(awaitedGone_);
    // Null when the destroyed signal led here, because a QPointer is cleared before that signal is
    // sent.
    if (awaited_) awaited_->removeEventFilter(this);
    awaited_ = nullptr;
    // Looked at again from the event loop: another modal window may still be up below it.
    QMetaObject::invokeMethod(this, &ModalAction::Run, Qt::QueuedConnection);
}

bool ModalAction::eventFilter(QObject* watched, QEvent* event) {
    if (watched == awaited_ && event->type() == QEvent::Hide) AwaitedClosed();
    return false;
}

}  // namespace vireo

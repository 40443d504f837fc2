// The fail-safe check window "safeform": the verdict and the deviation in large letters, the
// tolerance the user types, and LOAD for the reference file. It stays loaded while it is only
// hidden, so the references and the typed tolerance survive hiding and showing it again.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "failsafe/FailSafeCheck.h"

namespace vireo {

class ProgramHost;

class SafeWindow : public QWidget {
    Q_OBJECT
public:
    SafeWindow(ProgramHost& host, QWidget* parent);
    ~SafeWindow() override;

    // The loaded window, or nullptr.
    static SafeWindow* Loaded();
    // Hooks the check into the single-window refresh; once per program.
    static void InstallOverlay();

    // The window's load: nothing pending, the close timer off, centred on the screen; then LOAD.
    void Load();
    // LOAD: a reference file, or the check switches itself off and the window closes at the next
    // tick of its timer.
    void LoadReferenceAction();
    // Draws the references over the single screen and shows the verdict.
    void safe_mode_graph_draw();

    QLabel* label1() { return label1_; }
    QLabel* label5() { return label5_; }
    QLineEdit* text1() { return text1_; }
    QPushButton* command1() { return command1_; }
    QTimer* timer1() { return timer1_; }
    const FailSafeReferences& references() const { return references_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnTimer();

    ProgramHost& host_;
    FailSafeReferences references_;
    int32_t closePending_ = 0;
    QLabel* label1_;
    QLabel* label5_;
    QLineEdit* text1_;
    QPushButton* command1_;
    QTimer* timer1_;
};

}  // namespace vireo

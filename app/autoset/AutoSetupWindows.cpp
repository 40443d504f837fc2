/*
 * Connects the automatic setup search to the real windows for one run. RunAutoSetup builds the
 * adapter on its stack, and AutoSetup calls back into it: settings go to the program host, status
 * text to the main window, yields to the event pump. The call returns only when the search has
 * ended.
 */
#include "AutoSetupWindows.h"

#include <QPointer>
#include <utility>

#include "AutoSetup.h"
#include "EventPump.h"
#include "acquisition/ProgramHost.h"
#include "ui/BusyWindow.h"
#include "ui/MainWindow.h"

namespace vireo {

namespace {

class AutoSetupWindows : public AutoSetupHost {
public:
    AutoSetupWindows(ProgramHost& program, MainWindow& main, std::function<bool()> ending)
        : program_(program), main_(main), pump_(std::move(ending)) {}
    ~AutoSetupWindows() override { CloseBusyWindow(); }

    void ApplySettingsToControls() override { program_.ApplySettingsToControls(); }
    bool YieldToEventLoop() override { return pump_.Yield(); }
    void ShowBusyWindow() override {
        if (!busy_) busy_ = new BusyWindow(&main_);
        busy_->show();
    }
    void CloseBusyWindow() override {
        if (!busy_) return;
        busy_->close();
        delete busy_;
    }
    void SetStatusText(const std::string& text) override {
        main_.SetStatusText(QString::fromStdString(text));
    }

private:
    ProgramHost& program_;
    MainWindow& main_;
    EventPump pump_;
    // Turns null when the window is destroyed, so a second close, such as the destructor's, does
    // nothing.
    QPointer<BusyWindow> busy_;
};

}  // namespace

void RunAutoSetup(ProgramHost& program, MainWindow& main, std::function<bool()> ending) {
    AutoSetupWindows windows(program, main, std::move(ending));
    AutoSetup(windows);
}

}  // namespace vireo

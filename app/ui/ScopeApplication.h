// The program's windows put together: it implements what the acquisition engine and the display
// need from the window system, and turns every user action on the two windows into the state
// changes and redraws the program defines.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

#include "acquisition/ProgramHost.h"
#include "display/ScreenRefresh.h"
#include "measure/CaptureFreshness.h"
#include "ui/ControlPanel.h"
#include "ui/MainWindow.h"
#include "ui/ModalAction.h"
#include "ui/WindowLayout.h"

class QTextBrowser;

namespace vireo {

class MeasureWindow;
class RecordControl;
class RemoteServer;
class ScopeRemoteHost;
class SplashWindow;

// The program's name as the desktop and the window system know it (application name, desktop entry
// and window class). The windows' captions are their own and nothing is added to them.
void SetProgramIdentity();

class ScopeApplication : public QObject, public ProgramHost, public DisplayHost {
    Q_OBJECT
public:
    // `showSplash` false skips the splash (tests); the start-up order is otherwise unchanged.
    explicit ScopeApplication(bool showSplash = true);
    ~ScopeApplication() override;

    // The main window's load: the start-up sequence, then the main window is shown.
    void Start();

    MainWindow* mainWindow() { return main_.get(); }
    ControlPanel* controlPanel() { return panel_.get(); }
    // The measurement window once the "Measure" menu has opened it, else nullptr.
    MeasureWindow* measureWindow();
    // The recorder's window side: the Record menu, --record, the indicators and the trend plot.
    RecordControl* recordControl() { return record_; }
    bool DeviceOpen() const { return deviceOpen_; }
    // Whether the capture held was taken under the settings in force (CaptureFreshness).
    bool CaptureCurrent() const { return freshness_.Current(); }
    // True once the program is ending (a window closed, Exit, the third failed probe, a signal).
    bool Ending() const { return ending_; }
    // Closes the device if it is still open (the program's end).
    void CloseDeviceOnce();

    // ProgramHost
    void RefreshScreens() override;
    void CaptureCompleted() override;
    void RollSamplesRead(int channel, int count) override;
    void ShowRunState() override;
    void EndProgram() override;
    double Now() override;
    void ShowSplash() override;
    void FillControlLists() override;
    void ApplySettingsToControls() override;
    void SetCaptureTimer(bool on) override;
    void ArrangeWindows() override;
    void ShowControlPanel() override;
    void LoadConfig() override;
    void SetFirstStartTimer(bool on) override;

    // DisplayHost
    void RefreshPicture(Picture picture) override;
    void FftViewSwitchedOff() override;

    void ClearCursors();
    void DrawKnobs();
    void LayoutMainWindow();
    void SaveWindowPlacement();
    void RestoreWindowPlacement();

    // User actions, as the windows report them.
    // A toolbar button that may ask something (a message box, a file dialog, a modal window) is
    // handled from the event loop after its activation has returned; the others at once.
    void OnToolbar(const QString& key);
    // A toolbar button's handling is still waiting to run, or running.
    bool ToolbarActionPending() const { return toolbarAction_->Busy(); }
    void OnMenu(const QString& name);
    void OnTimeVoltsList(int listIndex, int value);
    void OnTriggerList(int listIndex, int value);
    void OnChannelCheck(int checkIndex, bool checked);
    void OnCoupling(int channel, int option);
    void OnRunStop();
    void OnAutoSet();
    void OnKnob(int knob, float x, float y);
    void OnKnobStep(int knob, int steps);
    void OnSlider(int index, int value);
    void OnMainScreenPress(float x, float y, bool leftOnly);
    void OnMainScreenMove(float x, float y, bool leftOnly);
    void OnSingleScreenPress(float x, float y, bool leftOnly);
    void OnSingleScreenMove(float x, float y, bool leftOnly);
    void OnStripPoint(float x, bool leftOnly);
    void OnWindowClosing();
    // Toolbar "safe": shows the fail-safe window (loading it asks for a reference) or hides it.
    void ToggleSafeWindow();
    // A waveform file named on the command line, loaded after start-up as Data Load would.
    void LoadWaveformFromCommandLine(const QString& path);
    // Remote control over SCPI on `address`:`port` (the status bar shows it); false, with the
    // reason, when it cannot listen.
    bool StartRemoteControl(const QString& address, quint16 port, QString& error);

private:
    bool ConfirmExit();
    void HandleToolbar(const QString& key);
    void CommonTail();
    void ShowHelp();
    void ShowMeasureWindow();
    void ConnectWindows();
    double ScreenWidthTwips() const;
    double ScreenHeightTwips() const;

    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<ControlPanel> panel_;
    QPointer<SplashWindow> splash_;
    QPointer<QTextBrowser> help_;
    QPointer<MeasureWindow> measure_;
    ModalAction* toolbarAction_ = new ModalAction(this);
    RecordControl* record_;
    // Whether the capture held was taken under the settings in force, for the recorder and the
    // measurement statistics.
    CaptureFreshness freshness_;
    bool showSplash_;
    bool deviceOpen_ = false;
    bool ending_ = false;
    bool layingOut_ = false;
    SavedPlacement savedPlacement_{};
    // Why "Vireo.ini" could not be used, told at the first-start check.
    std::string configProblem_;
    // Remote control, when started; the server goes before the host it acts through.
    std::unique_ptr<ScopeRemoteHost> remoteHost_;
    std::unique_ptr<RemoteServer> remote_;
};

}  // namespace vireo

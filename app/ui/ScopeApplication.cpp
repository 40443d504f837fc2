#include "ScopeApplication.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <utility>

#include "acquisition/CaptureCycle.h"
#include "acquisition/InstrumentState.h"
#include "acquisition/StartUp.h"
#include "autoset/AutoSetupWindows.h"
#include "autoset/CaptureWait.h"
#include "calibration/CalibrationWindow.h"
#include "common/Messages.h"
#include "display/PlotDraw.h"
#include "failsafe/SafeWindow.h"
#include "files/ConfigFile.h"
#include "files/Export.h"
#include "files/ExportScreens.h"
#include "files/WaveformFile.h"
#include "measure/Averaging.h"
#include "measure/Cursors.h"
#include "measure/MeasureWindow.h"
#include "output/OutputProcedures.h"
#include "ui/BesidePanelPlacer.h"
#include "ui/CaptureExportItems.h"
#include "ui/ControlActions.h"
#include "ui/Knobs.h"
#include "ui/QtMessages.h"
#include "ui/RecordControl.h"
#include "ui/RemoteServer.h"
#include "ui/SplashWindow.h"

namespace vireo {

namespace {

// The class a window system groups the windows by, and the desktop entry's name.
constexpr const char* PROGRAM_CLASS = "Vireo";
constexpr const char* DESKTOP_ENTRY = "org.vireoscope.Vireo";
constexpr const char* EXIT_QUESTION = "Program Exit ?";
constexpr const char* EXIT_TITLE = "Exit";
// The toolbar buttons whose handling may ask something: a message box, a file dialog, or one of
// the program's modal windows.
constexpr const char* ASKING_TOOLBAR_KEYS[] = {"exit",  "load", "save", "pic", "clipboard",
                                               "print", "cal",  "auto", "safe"};
constexpr const char* HELP_FILE = "Help.html";
constexpr uint32_t KNOB_FOREGROUND = 0x000000;

// The start preparation of AUTO SET and the toolbar's "auto" and "cal": acquisition runs again, from
// the current settings.
void PrepareAcquisition(ScopeApplication& scope) {
    StartPreparation(scope.Now());
    scope.ShowRunState();
    scope.SetCaptureTimer(true);
    scope.ClearCursors();
    scope.ApplySettingsToControls();
}

}  // namespace

void SetProgramIdentity() {
    QGuiApplication::setApplicationName(PROGRAM_CLASS);
    QGuiApplication::setDesktopFileName(DESKTOP_ENTRY);
}

ScopeApplication::ScopeApplication(bool showSplash)
    : main_(std::make_unique<MainWindow>()),
      panel_(std::make_unique<ControlPanel>()),
      showSplash_(showSplash) {
    SetMainDialogOwner(main_.get());
    record_ = new RecordControl([this] { return Now(); }, this);
    connect(record_, &RecordControl::IndicatorChanged, this,
            [this](const QString& full, const QString& brief, const QString& details) {
                main_->SetRecordMark(full, brief, details);
                panel_->ShowRecording(brief, details);
            });
    ConnectWindows();
    SafeWindow::InstallOverlay();
}

ScopeApplication::~ScopeApplication() {
    CloseDeviceOnce();
}

void ScopeApplication::ConnectWindows() {
    MainWindow* main = main_.get();
    ControlPanel* panel = panel_.get();
    connect(main, &MainWindow::ToolbarClicked, this, &ScopeApplication::OnToolbar);
    connect(main, &MainWindow::SliderMoved, this, &ScopeApplication::OnSlider);
    connect(main, &MainWindow::LayoutNeeded, this, &ScopeApplication::LayoutMainWindow);
    connect(main, &MainWindow::Closing, this, &ScopeApplication::OnWindowClosing);
    connect(main->picture1(), &ScreenWidget::MousePressed, this, &ScopeApplication::OnMainScreenPress);
    connect(main->picture1(), &ScreenWidget::MouseMoved, this, &ScopeApplication::OnMainScreenMove);
    connect(main->picture3(), &ScreenWidget::MousePressed, this, &ScopeApplication::OnSingleScreenPress);
    connect(main->picture3(), &ScreenWidget::MouseMoved, this, &ScopeApplication::OnSingleScreenMove);
    connect(main->picture2(), &ScreenWidget::MousePressed, this,
            [this](float x, float, bool leftOnly) { OnStripPoint(x, leftOnly); });
    connect(main->picture2(), &ScreenWidget::MouseMoved, this,
            [this](float x, float, bool leftOnly) { OnStripPoint(x, leftOnly); });
    // An answering instrument without a stored calibration calibrates itself at the first start.
    connect(main->firstStartTimer(), &QTimer::timeout, this, [this] {
        // A configuration file that could not be used is reported before anything else happens;
        // the timer is off first, so that it cannot tick again under the message.
        if (!configProblem_.empty()) {
            SetFirstStartTimer(false);
            ShowMessage(std::exchange(configProblem_, std::string()));
            if (ending_) return;
        }
        FirstStartCalibrationWindow calibration(*this, main_.get(), [this] { return ending_; });
        FirstStartCheck(*this, calibration);
    });
    main->picture1()->SetCursorLines(&cursors.mainLines);
    main->picture3()->SetCursorLines(&cursors.secondLines);
    // On a screen of another device pixel ratio the screens and knobs are drawn again at its scale.
    for (ScreenWidget* picture : {main->picture1(), main->picture2(), main->picture3()}) {
        connect(
            picture, &ScreenWidget::ShownScaleChanged, this,
            [this] {
                if (!ending_) RefreshScreens();
            },
            Qt::QueuedConnection);
    }
    for (int index = 0; index < KNOB_COUNT; ++index) {
        connect(
            panel->knob(index), &KnobWidget::ShownScaleChanged, this,
            [this] {
                if (!ending_) DrawKnobs();
            },
            Qt::QueuedConnection);
    }

    connect(panel, &ControlPanel::TimeVoltsListSelected, this, &ScopeApplication::OnTimeVoltsList);
    connect(panel, &ControlPanel::TriggerListSelected, this, &ScopeApplication::OnTriggerList);
    connect(panel, &ControlPanel::ChannelCheckChanged, this, &ScopeApplication::OnChannelCheck);
    connect(panel, &ControlPanel::CouplingSelected, this, &ScopeApplication::OnCoupling);
    connect(panel, &ControlPanel::RunStopClicked, this, &ScopeApplication::OnRunStop);
    connect(panel, &ControlPanel::AutoSetClicked, this, [this] {
        const DialogOwner owner(panel_.get());
        OnAutoSet();
    });
    connect(panel, &ControlPanel::KnobPressed, this, &ScopeApplication::OnKnob);
    connect(panel, &ControlPanel::KnobStepped, this, &ScopeApplication::OnKnobStep);
    // The menus' keys work from the main window too.
    main->addActions(panel->KeyActions());
    connect(panel, &ControlPanel::MenuTriggered, this, &ScopeApplication::OnMenu);
    connect(panel, &ControlPanel::Closing, this, &ScopeApplication::OnWindowClosing);
    connect(panel->captureTimer(), &QTimer::timeout, this, [this] {
        if (!ending_) CaptureCycle(*this);
    });
}

void ScopeApplication::Start() {
    StartUp(*this);
    deviceOpen_ = true;
    main_->show();
}

void ScopeApplication::CloseDeviceOnce() {
    if (!deviceOpen_) return;
    deviceOpen_ = false;
    CloseDevice();
}

// --- ProgramHost -------------------------------------------------------------------------------

void ScopeApplication::RefreshScreens() {
    vireo::RefreshScreens(*this);
    if (measure_) measure_->ScreensRefreshed();
}

void ScopeApplication::CaptureCompleted() {
    // Every capture, however often the window shows them; the window counts only while it is open.
    // A capture taken before the settings in force reached the unit is no reading of them.
    freshness_.CaptureCompleted();
    const bool current = freshness_.Current();
    if (measure_) measure_->CaptureCompleted(current);
    record_->CaptureCompleted(current);
    // Remote readings that wait for a capture at the present settings.
    if (remote_) remote_->CaptureCompleted();
}

void ScopeApplication::RollSamplesRead(int channel, int count) {
    record_->RollSamplesRead(channel, count);
}

void ScopeApplication::ShowRunState() {
    panel_->ShowRunState(RunCaption());
}

void ScopeApplication::EndProgram() {
    ending_ = true;
    panel_->captureTimer()->stop();
    main_->firstStartTimer()->stop();
    // A recording ends complete, every row on the disk, before the program does.
    record_->Stop();
    CloseDeviceOnce();
    QCoreApplication::exit(0);
}

double ScopeApplication::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ScopeApplication::ShowSplash() {
    if (!showSplash_) return;
    SplashWindow splash;
    splash.exec();
}

void ScopeApplication::FillControlLists() {
    panel_->FillControlLists();
}

void ScopeApplication::ApplySettingsToControls() {
    ControlsView view;
    if (!ApplySettingsToState(Now(), screens.picture2.Width(), screens.picture2.Height(), view)) return;
    panel_->ApplyView(view);
    main_->ApplyView(view);
    ShowRunState();
    DrawKnobs();
    // A measured setting changed: the statistics start over at once, not at the next capture.
    if (measure_) measure_->SettingsApplied();
    // A recording notes the new settings before its next rows.
    record_->SettingsApplied();
    ClearCursors();
}

void ScopeApplication::SetCaptureTimer(bool on) {
    if (on && !ending_)
        panel_->captureTimer()->start();
    else
        panel_->captureTimer()->stop();
}

void ScopeApplication::ArrangeWindows() {
    if (main_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        main_->showNormal();
    ArrangedWindows arranged =
        ArrangeWindowBoxes(main_->Box(), panel_->Box(), ScreenWidthTwips(), ScreenHeightTwips());
    main_->SetBox(arranged.main);
    panel_->SetBox(arranged.panel);
    // Its status bar's font is chosen for this size.
    main_->FitFont();
}

void ScopeApplication::ShowControlPanel() {
    // The panel belongs to the main window: a window manager keeps it above the main window, also
    // when that is maximised over it, provided it knows the main window when the panel appears. The
    // windows are made only now, after ArrangeWindows has placed them, so that their places count
    // the window manager's frame.
    main_->winId();
    panel_->winId();
    panel_->windowHandle()->setTransientParent(main_->windowHandle());
    main_->show();
    panel_->show();
    panel_->raise();
}

void ScopeApplication::LoadConfig() {
    vireo::LoadConfig(CONFIG_FILE_NAME, &configProblem_);
}

void ScopeApplication::SetFirstStartTimer(bool on) {
    if (on)
        main_->firstStartTimer()->start();
    else
        main_->firstStartTimer()->stop();
}

// --- DisplayHost -------------------------------------------------------------------------------

void ScopeApplication::RefreshPicture(Picture picture) {
    ScreenWidget* widget = picture == Picture::Main       ? main_->picture1()
                           : picture == Picture::Overview ? main_->picture2()
                                                          : main_->picture3();
    widget->update();
}

void ScopeApplication::FftViewSwitchedOff() {
    QAction* fft = main_->toolbarAction("fft");
    const QSignalBlocker blocker(fft);
    fft->setChecked(false);
}

// --- Window pieces -----------------------------------------------------------------------------

void ScopeApplication::ClearCursors() {
    HideCursorLines();
    main_->SetStatusText(CLEARED_STATUS);
    main_->picture1()->update();
    main_->picture3()->update();
}

void ScopeApplication::DrawKnobs() {
    for (int index = 0; index < KNOB_COUNT; ++index) {
        const Knob knob = static_cast<Knob>(index);
        KnobWidget* widget = panel_->knob(index);
        ScreenSurface& surface = widget->Surface();
        state.knobGraph = KnobRecord(surface.Width(), surface.Height());
        if (knob == KNOB_TIME_A) widget->ClearToBackground();
        PlotSurface* plot = surface.Surface();
        plot->penColor = KNOB_FOREGROUND;
        plot->brushColor = KNOB_FOREGROUND;
        state.lastResult =
            plotdraw::graph_knob(plot, &state.knobGraph, KnobPosition(knob, KnobStoredValue(knob)));
        widget->update();
    }
}

double ScopeApplication::ScreenWidthTwips() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() * double(TWIPS_PER_PIXEL) : 0.0;
}

double ScopeApplication::ScreenHeightTwips() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() * double(TWIPS_PER_PIXEL) : 0.0;
}

void ScopeApplication::LayoutMainWindow() {
    if (layingOut_) return;  // our own resize of the main window comes back here
    layingOut_ = true;
    const bool minimised = main_->windowState() & Qt::WindowMinimized;
    WindowsLayout layout = LayoutWindows(main_->Box(), panel_->Box(), minimised, ScreenWidthTwips());
    if (layout.minimised) {
        panel_->hide();
        layingOut_ = false;
        return;
    }
    if (!(layout.main == main_->Box())) main_->SetBox(layout.main);
    // Shown before it is placed: a window system may take the place of a hidden window for its
    // inner corner when it shows it again. Shown in the normal state: a window manager that
    // minimised the panel together with the main window leaves it marked minimised after we hid
    // it, and a panel shown minimised takes its main window back down with it.
    if (layout.panelVisible)
        panel_->showNormal();
    else
        panel_->hide();
    panel_->SetBox(layout.panel);

    main_->ApplyScreensLayout(LayoutScreens(main_->width(), main_->height()));
    SetScreenRecords(screens.picture1.Width(), screens.picture1.Height(), screens.picture2.Width(),
                     screens.picture2.Height(), screens.picture3.Width(), screens.picture3.Height());
    main_->picture2()->SetZoomFrame(PlaceZoomFrame(screens.picture2.Width(), screens.picture2.Height()),
                                    main_->picture2()->ZoomFrameVisible());
    ClearCursors();
    RefreshScreens();
    layingOut_ = false;
}

void ScopeApplication::SaveWindowPlacement() {
    savedPlacement_ = SavePlacement(main_->Box(), panel_->Box());
}

void ScopeApplication::RestoreWindowPlacement() {
    const SavedPlacement& p = savedPlacement_;
    main_->showNormal();
    main_->SetBox(WindowBox{double(p[1]), double(p[0]), double(p[2]), double(p[3])});
    main_->EndSettling();
    panel_->SetBox(WindowBox{double(p[5]), double(p[4]), double(p[6]), double(p[7])});
}

// --- User actions ------------------------------------------------------------------------------

bool ScopeApplication::ConfirmExit() {
    return ShowMessage(EXIT_QUESTION, EXIT_TITLE, MessageButtons::OkCancel) == MessageAnswer::Ok;
}

void ScopeApplication::CommonTail() {
    ApplySettingsToControls();
    ClearCursors();
    RefreshScreens();
}

void ScopeApplication::OnToolbar(const QString& key) {
    if (!std::any_of(std::begin(ASKING_TOOLBAR_KEYS), std::end(ASKING_TOOLBAR_KEYS),
                     [&key](const char* asking) { return key == asking; })) {
        HandleToolbar(key);
        return;
    }
    const bool posted = toolbarAction_->Post([this, key] {
        if (!ending_) HandleToolbar(key);
    });
    // Pressed while another button's question is waiting or open, the button is blocked as by that
    // question's window: a pressed-state button shows the state again.
    if (!posted && main_->toolbarAction(key)->isCheckable()) ApplySettingsToControls();
}

void ScopeApplication::HandleToolbar(const QString& key) {
    const DialogOwner owner(main_.get());
    if (OutputProcedure output = OutputProcedureFor(key)) {
        output(*this);
        RefreshScreens();
        return;
    }
    if (key == "exit") {
        if (ConfirmExit()) {
            EndProgram();
            return;
        }
        ClearCursors();
        RefreshScreens();
        return;
    }
    if (key == "auto") {
        OnAutoSet();
        return;
    }
    if (key == "cal") {
        // The window is modal; its calibration yields to the event loop, so acquisition runs on.
        if (ProcedureRunning()) return;
        PrepareAcquisition(*this);
        ShowCalibrationWindowModal(*this, main_.get(), [this] { return ending_; });
        if (ending_) return;
        ClearCursors();
        RefreshScreens();
        return;
    }
    if (key == "load")
        LoadWaveformFile(*this);
    else if (key == "save")
        SaveWaveformFile();
    else if (key == "safe")
        ToggleSafeWindow();
    else if (key == "fft")
        ToggleFft();
    else if (key == "dual")
        ToggleDual();
    else if (key == "scroll")
        ToggleScroll();
    else if (key == "gride")
        ToggleGrid();
    else if (key == "line")
        ToggleLine();
    else if (key == "linear")
        ToggleLinear();
    else if (key == "probe1")
        SetProbe(1);
    else if (key == "probe2")
        SetProbe(10);
    else
        return;
    CommonTail();
}

void ScopeApplication::OnMenu(const QString& name) {
    // The panel's menus; their keys work from the main window too, which then owns what they ask.
    const DialogOwner owner(QApplication::activeWindow() == main_.get() ? static_cast<QWidget*>(main_.get())
                                                                        : panel_.get());
    if (OutputProcedure output = OutputProcedureFor(name)) {
        output(*this);
        RefreshScreens();
        ClearCursors();
        return;
    }
    if (name == "mnu_exit") {
        if (ConfirmExit()) EndProgram();
    } else if (name == "mnu_whoami") {
        // Every showing starts afresh: full caption, new countdown, the sound again.
        if (splash_) splash_->deleteLater();
        splash_ = new SplashWindow(main_.get());
        splash_->show();
    } else if (name == "mnu_run_stop") {
        OnRunStop();  // as the START/STOP button
    } else if (name == "mnu_auto_set") {
        OnAutoSet();
    } else if (name == "mnu_fft") {
        main_->toolbarAction("fft")->trigger();
    } else if (name == "mnu_help") {
        ShowHelp();
    } else if (name == "mnu_measurements") {
        ShowMeasureWindow();
    } else if (name.startsWith(AVERAGE_MENU_PREFIX)) {
        // "Average N captures": the screens and measurements show the running average from the
        // next capture on; the statistics start over.
        averaging.SetCount(name.mid(QString(AVERAGE_MENU_PREFIX).size()).toInt());
        if (measure_) measure_->ShowAveraging();
        RefreshScreens();
    } else if (name == "mnu_export_csv") {
        ExportCsv();
    } else if (name == "mnu_record") {
        record_->StartOrStop();
    } else if (name == "mnu_record_trend") {
        ShowMeasureWindow();
    } else if (name == "mnu_export_sr" || name == "mnu_export_wav") {
        ExportCaptureAs(name == "mnu_export_sr" ? CaptureFormat::Sigrok : CaptureFormat::Wav);
    } else if (name == "mnu_export_png") {
        ExportPng(*main_);
    } else if (name == "mnu_save" || name == "mnu_load") {
        if (name == "mnu_save")
            SaveWaveformFile();
        else
            LoadWaveformFile(*this);
        ApplySettingsToControls();
        RefreshScreens();
        ClearCursors();
    }
}

void ScopeApplication::ToggleSafeWindow() {
    SafeWindow* window = SafeWindow::Loaded();
    if (!ToggleFailSafe()) {
        if (window) window->hide();
        return;
    }
    if (window) {
        window->show();
        return;
    }
    // Loading the window runs LOAD, which asks for the reference file.
    window = new SafeWindow(*this, main_.get());
    window->Load();
    window->show();
}

void ScopeApplication::LoadWaveformFromCommandLine(const QString& path) {
    LoadWaveformFromPath(*this, path.toStdString());
    ApplySettingsToControls();
    RefreshScreens();
    ClearCursors();
}

bool ScopeApplication::StartRemoteControl(const QString& address, quint16 port, QString& error) {
    remoteHost_ = std::make_unique<ScopeRemoteHost>(*this);
    remote_ = std::make_unique<RemoteServer>(*remoteHost_);
    connect(remote_.get(), &RemoteServer::MarkChanged, main_.get(), &MainWindow::SetStatusMark);
    return remote_->Listen(QHostAddress(address), port, error);
}

void ScopeApplication::ShowHelp() {
    if (!help_) {
        help_ = new QTextBrowser(main_.get());
        help_->setObjectName("HelpWindow");
        help_->setWindowFlags(Qt::Window);
        help_->setWindowTitle("Vireo Help");
        help_->resize(640, 520);
        help_->setAttribute(Qt::WA_DeleteOnClose);
        // The help document is shipped beside the program (or in its share folder when installed).
        const QString base = QCoreApplication::applicationDirPath();
        for (const QString& candidate : {base + "/" + HELP_FILE, base + "/../share/vireo/" + HELP_FILE}) {
            if (QFileInfo::exists(candidate)) {
                help_->setSource(QUrl::fromLocalFile(QFileInfo(candidate).absoluteFilePath()));
                break;
            }
        }
        if (help_->source().isEmpty())
            help_->setHtml(
                QString("<p>The help document %1 was not found beside the program.</p>").arg(HELP_FILE));
    }
    help_->show();
    help_->raise();
}

MeasureWindow* ScopeApplication::measureWindow() {
    return measure_;
}

void ScopeApplication::ShowMeasureWindow() {
    // Closed, the window only hides; opened again it comes back where the user put it.
    if (!measure_) {
        measure_ = new MeasureWindow([this] { return Now(); }, panel_.get());
        new BesidePanelPlacer(measure_, panel_.get(), main_.get());
        record_->ShowTrendIn(measure_->trendPlot());
    }
    measure_->findChild<BesidePanelPlacer*>()->Show();
}

void ScopeApplication::OnTimeVoltsList(int listIndex, int value) {
    SelectTimeVoltsList(listIndex, value);
    ApplySettingsToControls();
    main_->SetStatusText(QString::fromStdString(SampleTimeText()));
}

void ScopeApplication::OnTriggerList(int listIndex, int value) {
    switch (listIndex) {
        case 0: SelectTriggerMode(value); break;
        case 1: SelectTriggerSource(value); break;
        case 2: SelectTriggerSlope(value); break;
        default: SelectTriggerCouple(value); break;
    }
    ApplySettingsToControls();
}

void ScopeApplication::OnChannelCheck(int checkIndex, bool checked) {
    ClickChannelCheck(checkIndex, checked);
    ApplySettingsToControls();
}

void ScopeApplication::OnCoupling(int channel, int option) {
    SelectCoupling(channel, option);
    ApplySettingsToControls();
}

void ScopeApplication::OnRunStop() {
    ToggleRunStop(Now());
    ShowRunState();
    SetCaptureTimer(true);
    ClearCursors();
    ApplySettingsToControls();
    state.settingsChanged = 0;
}

void ScopeApplication::OnAutoSet() {
    // A second automatic setup, or one during a calibration, is refused.
    if (ProcedureRunning()) return;
    PrepareAcquisition(*this);
    RunAutoSetup(*this, *main_, [this] { return ending_; });
}

void ScopeApplication::OnKnobStep(int knob, int steps) {
    if (!StepKnob(static_cast<Knob>(knob), steps)) return;
    ApplySettingsToControls();
    RefreshScreens();
    main_->SetStatusText(QString::fromStdString(SampleTimeText()));
}

void ScopeApplication::OnKnob(int knob, float x, float y) {
    if (state.stopped == 1) return;  // the knobs are frozen while acquisition is held
    ScreenSurface& surface = panel_->knob(knob)->Surface();
    KnobFromPoint(static_cast<Knob>(knob), x, y, surface.Width(), surface.Height());
    ApplySettingsToControls();
    RefreshScreens();
    main_->SetStatusText(QString::fromStdString(SampleTimeText()));
}

void ScopeApplication::OnSlider(int index, int value) {
    MoveSlider(index, value);
}

void ScopeApplication::OnMainScreenPress(float x, float y, bool leftOnly) {
    if (!leftOnly) return;
    cursors.cursorDragging = 0;
    std::string status;
    if (MoveMainCursors(x, y, main_->picture1()->width(), main_->picture1()->height(), status))
        main_->SetStatusText(QString::fromStdString(status));
    main_->picture1()->update();
}

void ScopeApplication::OnMainScreenMove(float x, float y, bool leftOnly) {
    const double width = main_->picture1()->width(), height = main_->picture1()->height();
    std::string status;
    if (state.fftView == 1 && ShowSpectrumPoint(x, y, width, height, status))
        main_->SetStatusText(QString::fromStdString(status));
    if (leftOnly) {
        cursors.cursorDragging = 1;
        if (MoveMainCursors(x, y, width, height, status))
            main_->SetStatusText(QString::fromStdString(status));
        main_->picture1()->update();
    }
}

void ScopeApplication::OnSingleScreenPress(float x, float y, bool leftOnly) {
    if (!leftOnly) return;
    cursors.cursorDragging = 0;
    std::string status;
    if (MoveSecondCursors(x, y, main_->picture3()->width(), main_->picture3()->height(), status))
        main_->SetStatusText(QString::fromStdString(status));
    main_->picture3()->update();
}

void ScopeApplication::OnSingleScreenMove(float x, float y, bool leftOnly) {
    if (!leftOnly) return;
    cursors.cursorDragging = 1;
    std::string status;
    if (MoveSecondCursors(x, y, main_->picture3()->width(), main_->picture3()->height(), status))
        main_->SetStatusText(QString::fromStdString(status));
    main_->picture3()->update();
}

void ScopeApplication::OnStripPoint(float x, bool leftOnly) {
    if (!leftOnly) return;
    ZoomFrameRect frame;
    if (ZoomFrameFromPoint(x, screens.picture2.Width(), screens.picture2.Height(), frame))
        main_->picture2()->SetZoomFrame(frame, main_->picture2()->ZoomFrameVisible());
}

void ScopeApplication::OnWindowClosing() {
    if (ending_) return;
    ending_ = true;
    panel_->captureTimer()->stop();
    main_->firstStartTimer()->stop();
    // A recording ends complete, every row on the disk, before the program does.
    record_->Stop();
    CloseDeviceOnce();
    QCoreApplication::exit(0);
}

}  // namespace vireo

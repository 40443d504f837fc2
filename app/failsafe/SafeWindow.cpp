/*
 * Builds the small check window and ties it to the single-screen refresh. One file-level pointer
 * names the loaded window; the overlay looks it up on each refresh, passes the label texts and the
 * typed tolerance to the check, and puts the results back. Loading a reference either refreshes
 * the screens or switches the check off and leaves the closing to a timer. InstallOverlay must
 * have run for refreshes to reach the window, and Load follows construction to place it and ask
 * for the file.
 */
#include "SafeWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "acquisition/InstrumentState.h"
#include "acquisition/ProgramHost.h"
#include "acquisition/Rounding.h"
#include "display/ScreenRefresh.h"
#include "ui/WindowLayout.h"

namespace vireo {

namespace {

constexpr int CLOSE_TIMER_MS = 10;
// Sizes are in twips, 15 to the pixel: 3840 by 2460 becomes 256 by 164 pixels.
constexpr int WINDOW_WIDTH_TWIPS = 3840;
constexpr int WINDOW_HEIGHT_TWIPS = 2460;
constexpr double FONT_POINTS = 12;
constexpr double VERDICT_FONT_POINTS = 24;
constexpr double TOLERANCE_FONT_POINTS = 9.75;
constexpr double PIXELS_PER_POINT = 96.0 / 72.0;
// The window's boxes were made for a narrow bitmap face; the desktop's sans-serif faces run about a
// fifth wider at the same size, so the captions are set a fifth smaller to stay inside their boxes.
constexpr double FACE_WIDTH_SCALE = 0.8;

// Set by the constructor and cleared on close or destruction; it does not own the window.
SafeWindow* loadedWindow = nullptr;

QRect Twips(int left, int top, int width, int height) {
    return QRect(left / TWIPS_PER_PIXEL, top / TWIPS_PER_PIXEL, width / TWIPS_PER_PIXEL,
                 height / TWIPS_PER_PIXEL);
}

QFont FontOfPoints(const QFont& base, double points) {
    QFont font = base;
    // For example, 12 points give 12 * 1.333 * 0.8 = 12.8, set as 13 pixels, and 24 points give
    // 26.
    font.setPixelSize(RoundToInt(points * PIXELS_PER_POINT * FACE_WIDTH_SCALE));
    return font;
}

QLabel* Label(QWidget* parent, const char* name, const char* text, const QRect& box) {
    QLabel* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(box);
    return label;
}

}  // namespace

SafeWindow::SafeWindow(ProgramHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setObjectName("safeform");
    setWindowTitle(SAFE_CAPTION);
    // A fixed single border without maximise or minimise box; not modal.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // An accepted close deletes the window, and the references and typed tolerance go with it;
    // hiding does not.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(WINDOW_WIDTH_TWIPS / TWIPS_PER_PIXEL, WINDOW_HEIGHT_TWIPS / TWIPS_PER_PIXEL);
    setFont(FontOfPoints(font(), FONT_POINTS));
    const QFont verdictFont = FontOfPoints(font(), VERDICT_FONT_POINTS);

    Label(this, "Label2", "RESULT", Twips(360, 240, 1455, 255));
    label1_ = Label(this, "Label1", "", Twips(1800, 120, 1935, 495));
    Label(this, "Label4", "ERROR", Twips(360, 960, 1095, 375));
    label5_ = Label(this, "Label5", "", Twips(1800, 840, 1935, 495));
    for (QLabel* large : {label1_, label5_}) {
        large->setAlignment(Qt::AlignCenter);
        large->setFont(verdictFont);
    }
    Label(this, "Label3", "ERROR SETTING", Twips(120, 1560, 2175, 255));
    text1_ = new QLineEdit(INITIAL_TOLERANCE, this);
    text1_->setObjectName("Text1");
    text1_->setGeometry(Twips(2640, 1560, 615, 375));
    text1_->setFont(FontOfPoints(font(), TOLERANCE_FONT_POINTS));
    Label(this, "Label6", "Default Data File Load", Twips(120, 2040, 2535, 375));
    command1_ = new QPushButton("LOAD", this);
    command1_->setObjectName("Command1");
    command1_->setGeometry(Twips(2640, 2040, 975, 375));
    connect(command1_, &QPushButton::clicked, this, &SafeWindow::LoadReferenceAction);

    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setInterval(CLOSE_TIMER_MS);
    connect(timer1_, &QTimer::timeout, this, &SafeWindow::OnTimer);

    loadedWindow = this;
}

SafeWindow::~SafeWindow() {
    // A closed window may be deleted after a new one has registered itself; the comparison keeps
    // the new pointer intact.
    if (loadedWindow == this) loadedWindow = nullptr;
}

SafeWindow* SafeWindow::Loaded() {
    return loadedWindow;
}

void SafeWindow::InstallOverlay() {
    // The static initialiser runs the registration once, however often this is called. The overlay
    // captures no window, so it also serves windows created later.
    static const bool installed = [] {
        AddSingleScreenOverlay([] {
            if (SafeWindow* window = SafeWindow::Loaded()) window->safe_mode_graph_draw();
        });
        return true;
    }();
    (void)installed;
}

void SafeWindow::Load() {
    closePending_ = 0;
    timer1_->stop();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // Comes last because it may set closePending_ and start the timer, which the resets above
    // would otherwise undo.
    LoadReferenceAction();
}

void SafeWindow::LoadReferenceAction() {
    if (LoadReference(references_) != ReferenceLoad::Loaded) {
        // Cancelled and refused loads end alike. The flag is cleared first so that the controls
        // show the check as off, and the timer closes the window from the event loop, after the
        // caller has returned.
        state.failSafeActive = 0;
        host_.ApplySettingsToControls();
        closePending_ = 1;
        timer1_->start();
        return;
    }
    host_.ApplySettingsToControls();
    host_.RefreshScreens();
}

void SafeWindow::safe_mode_graph_draw() {
    // Starts from the shown texts because a deviation equal to the tolerance leaves the verdict
    // untouched; empty labels would blank it on a tie.
    FailSafeLabels labels{label1_->text().toStdString(), label5_->text().toStdString()};
    vireo::safe_mode_graph_draw(references_, text1_->text().toStdString(), labels);
    label1_->setText(QString::fromStdString(labels.verdict));
    label5_->setText(QString::fromStdString(labels.deviation));
}

void SafeWindow::OnTimer() {
    // The timer repeats, and it is closeEvent that stops it.
    if (closePending_ == 1) close();
}

void SafeWindow::closeEvent(QCloseEvent* event) {
    timer1_->stop();
    // Unloaded from here on, although Qt deletes the object only later: the next "safe" loads anew.
    if (loadedWindow == this) loadedWindow = nullptr;
    // Cleared, like the pointer above, before the refresh, so the screens are redrawn without the
    // references and the overlay finds no window.
    state.failSafeActive = 0;
    host_.ApplySettingsToControls();
    host_.RefreshScreens();
    event->accept();
}

}  // namespace vireo

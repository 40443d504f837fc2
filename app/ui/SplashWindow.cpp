/*
 * Shows a start-up dialog with a picture painted in code and an optional sound, counting down in
 * its title until it closes itself. The constructor starts a timer that drives Tick, which
 * rewrites the caption and ends the dialog at the tenth tick, after about five seconds. A key, a
 * mouse press, a rejection or closing the window ends it sooner. All these paths meet in Finish,
 * where a flag lets the first one act and turns later ones into no-ops.
 */
#include "SplashWindow.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSoundEffect>
#include <QUrl>
#include <cmath>

#include "ui/Splash.h"

namespace vireo {

namespace {

// At 15 twips to a pixel, 7710 / 15 = 514 and 6165 / 15 = 411.
constexpr int PICTURE_WIDTH = 514;   // 7710 twips
constexpr int PICTURE_HEIGHT = 411;  // 6165 twips
constexpr const char* SOUND_FILE = "start.WAV";

// The sound is looked for in the working directory, then beside the program, then in the share
// folder of an installed program.
QString SoundPath() {
    const QString base = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {QString(SOUND_FILE), base + "/" + SOUND_FILE, base + "/../share/vireo/" + SOUND_FILE})
        if (QFileInfo::exists(candidate)) return QFileInfo(candidate).absoluteFilePath();
    // An empty path tells the constructor to create no sound at all, so a missing file just means
    // a silent splash.
    return QString();
}

}  // namespace

// Paints back to front, so the order of the calls decides what covers what. A QPixmap needs the
// GUI application object to exist first.
QPixmap SplashWindow::ProductPicture() {
    QPixmap pixmap(PICTURE_WIDTH, PICTURE_HEIGHT);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, PICTURE_HEIGHT);
    background.setColorAt(0, QColor(18, 32, 48));
    background.setColorAt(1, QColor(4, 8, 14));
    painter.fillRect(pixmap.rect(), background);

    // A scope screen with a grid and two traces.
    const QRectF screen(40, 40, PICTURE_WIDTH - 80, 220);
    painter.fillRect(screen, Qt::black);
    painter.setPen(QPen(QColor(70, 80, 90), 1, Qt::DotLine));
    // Nine inner lines split the 434-pixel width into ten columns of 43.4 pixels; the outer edges
    // come from the frame drawn later.
    for (int i = 1; i < 10; ++i)
        painter.drawLine(QPointF(screen.left() + i * screen.width() / 10, screen.top()),
                         QPointF(screen.left() + i * screen.width() / 10, screen.bottom()));
    for (int i = 1; i < 8; ++i)
        painter.drawLine(QPointF(screen.left(), screen.top() + i * screen.height() / 8),
                         QPointF(screen.right(), screen.top() + i * screen.height() / 8));
    QPainterPath sine, square;
    for (int x = 0; x <= static_cast<int>(screen.width()); ++x) {
        // Three full turns across the screen: the sine shows three periods and the square wave,
        // which uses twice the phase, six.
        const double phase = x * 2 * M_PI * 3 / screen.width();
        const QPointF a(screen.left() + x, screen.center().y() - 60 * std::sin(phase));
        // The screen's centre is at y = 150, so the square wave switches between 165 and 215 while
        // the sine swings from 90 to 210; both stay inside 40 to 260.
        const QPointF b(screen.left() + x, screen.center().y() + 40 + (std::sin(phase * 2) >= 0 ? -25 : 25));
        // The first point has to be a move, or the path would begin with a line from the origin.
        x == 0 ? sine.moveTo(a) : sine.lineTo(a);
        x == 0 ? square.moveTo(b) : square.lineTo(b);
    }
    painter.setPen(QPen(Qt::white, 2));
    painter.drawPath(sine);
    painter.setPen(QPen(QColor(255, 0, 255), 2));
    painter.drawPath(square);
    painter.setPen(QPen(QColor(0, 255, 0), 1));
    painter.drawRect(screen);

    QFont title("Sans Serif", 40, QFont::Bold);
    painter.setFont(title);
    painter.setPen(QColor(0, 255, 255));
    painter.drawText(QRect(0, 280, PICTURE_WIDTH, 60), Qt::AlignCenter, "VIREO");
    QFont subtitle("Sans Serif", 12);
    painter.setFont(subtitle);
    painter.setPen(QColor(200, 210, 220));
    painter.drawText(QRect(0, 340, PICTURE_WIDTH, 30), Qt::AlignCenter,
                     "PC based digital storage oscilloscope");
    painter.drawText(QRect(0, 365, PICTURE_WIDTH, 30), Qt::AlignCenter, "two channels on the parallel port");
    return pixmap;
}

SplashWindow::SplashWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("title_form");
    setWindowTitle(SPLASH_CAPTION);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QFont font = this->font();
    font.setBold(true);
    setFont(font);

    picture1_ = new QLabel(this);
    picture1_->setObjectName("Picture1");
    picture1_->setPixmap(ProductPicture());
    picture1_->setGeometry(0, 0, PICTURE_WIDTH, PICTURE_HEIGHT);
    // The label takes the keyboard focus but does not handle keys or clicks itself, so they pass
    // up to the dialog and end the splash.
    picture1_->setFocusPolicy(Qt::StrongFocus);

    // Window: picture + 100 x 400 twips, centred on the screen.
    const int windowWidth = PICTURE_WIDTH + 100 / 15;
    // Integer division drops the remainders: 100 / 15 is 6 and 400 / 15 is 26, giving a window of
    // 520 by 417 pixels.
    const int windowHeight = PICTURE_HEIGHT + 400 / 15 - 20;
    setFixedSize(windowWidth, windowHeight);
    // With no primary screen the position is left to the window system.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - windowWidth / 2, area.height() / 2 - windowHeight / 2);
    }

    timer1_ = new QTimer(this);
    timer1_->setInterval(SPLASH_TICK_MS);
    connect(timer1_, &QTimer::timeout, this, &SplashWindow::Tick);
    // Ticks are delivered only while an event loop runs, so the countdown stands still if the
    // caller blocks.
    timer1_->start();

    const QString soundPath = SoundPath();
    if (!soundPath.isEmpty()) {
        sound_ = new QSoundEffect(this);
        sound_->setSource(QUrl::fromLocalFile(soundPath));
        sound_->play();
    }
    picture1_->setFocus();
}

SplashWindow::~SplashWindow() = default;

void SplashWindow::Tick() {
    splashTicks_ += 1;
    // The caption is set before the end check, so the tenth tick still puts "-0" in the title.
    setWindowTitle(QString::fromStdString(SplashCaption(splashTicks_)));
    if (splashTicks_ >= SPLASH_TICKS) Finish();
}

void SplashWindow::Finish() {
    if (finished_) return;
    // Set before done() is called, so a close or reject raised while the dialog is going away
    // returns at once.
    finished_ = true;
    timer1_->stop();
    if (sound_) sound_->stop();
    // The result is Accepted however the splash ended, so callers cannot tell a timeout from a key
    // press.
    QDialog::done(QDialog::Accepted);
}

void SplashWindow::keyPressEvent(QKeyEvent*) {
    Finish();
}
void SplashWindow::mousePressEvent(QMouseEvent*) {
    Finish();
}
// Replaces the base behaviour, which would close with Rejected and leave the timer and sound
// running.
void SplashWindow::reject() {
    Finish();
}

void SplashWindow::closeEvent(QCloseEvent* event) {
    // Runs first so that the timer and sound have stopped before the base class handles the event.
    Finish();
    QDialog::closeEvent(event);
}

}  // namespace vireo

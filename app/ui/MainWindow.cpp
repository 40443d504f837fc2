#include "MainWindow.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWindow>
#include <algorithm>

#include "acquisition/Rounding.h"
#include "ui/Accessibility.h"
#include "ui/RecordTexts.h"
#include "ui/StatusTexts.h"
#include "ui/WindowFonts.h"

namespace vireo {

namespace {

constexpr int TOOLBAR_HEIGHT = 27;     // pixels
constexpr int STATUS_HEIGHT = 19;      // pixels
constexpr int SCREEN_LEFT = 32;        // 480 twips
constexpr int SLIDER_WIDTH = 18;       // 270 twips
constexpr int SLIDER_B_LEFT = 16;      // 240 twips
constexpr int STATUS_TEXT_INDENT = 2;  // pixels between the status bar's edges and its text
constexpr int MARK_SPACING = 10;      // pixels between the status bar's marks and the text beside them
const QColor MAIN_CURSOR_COLOUR(0, 255, 0);
const QColor SINGLE_CURSOR_COLOUR(255, 255, 0);
const QColor PLATE_COLOUR(20, 20, 20);
const char* const SLIDER_NAMES[3] = {"CH.A position", "CH.B position", "Trigger level"};

// A toolbar picture: the button's caption on a dark plate edged in its colour.
QIcon ToolbarIcon(const ToolbarButton& button, const QFont& captionFont) {
    const QColor colour = QColor::fromRgb(button.colour);
    QPixmap pixmap(TOOLBAR_ICON_SIZE, TOOLBAR_ICON_SIZE);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(PLATE_COLOUR);
    painter.setPen(QPen(colour, 1.5));
    painter.drawRoundedRect(QRectF(1, 1, TOOLBAR_ICON_SIZE - 2, TOOLBAR_ICON_SIZE - 2), 3, 3);
    painter.setFont(captionFont);
    painter.drawText(QRect(0, 0, TOOLBAR_ICON_SIZE, TOOLBAR_ICON_SIZE), Qt::AlignCenter, button.caption);
    return QIcon(pixmap);
}

// The captions of the toolbar's pictures at the window's own font size, as narrow as they need.
QFont FittedCaptionFont() {
    std::vector<QString> captions;
    for (const ToolbarButton& button : TOOLBAR_BUTTONS) captions.push_back(button.caption);
    return NarrowedToFit(PartFont(DIALOG_FONT_POINTS, true), [&](const QFont& font) {
        return WidestText(font, captions) <= TOOLBAR_CAPTION_ROOM;
    });
}

// The buttons whose pressed look shows a setting.
bool PressedStateButton(const char* key) {
    for (const char* pressed :
         {"fft", "dual", "scroll", "gride", "line", "linear", "safe", "probe1", "probe2"})
        if (qstrcmp(pressed, key) == 0) return true;
    return false;
}

int Pixels(double value) {
    return RoundToInt(value);
}

QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

}  // namespace

MainWindow::MainWindow() {
    // Before any child exists, so that an assistive technology already listening meets each widget
    // through the program's own description of it.
    InstallAccessibleInterfaces();
    setObjectName("mainform");
    setWindowTitle(MAIN_CAPTION);
    setFont(PartFont(DIALOG_FONT_POINTS));
    setAttribute(Qt::WA_DeleteOnClose, false);

    toolbar1_ = new QToolBar(this);
    toolbar1_->setObjectName("Toolbar1");
    toolbar1_->setIconSize(QSize(TOOLBAR_ICON_SIZE, TOOLBAR_ICON_SIZE));
    captionFont_ = FittedCaptionFont();
    toolbar1_->setMovable(false);
    // Seventeen buttons share the window's width: keep them tight.
    toolbar1_->setStyleSheet(
        "QToolBar { spacing: 0px; padding: 0px; } QToolButton { padding: 0px; margin: 0px; }");
    for (const ToolbarButton& button : TOOLBAR_BUTTONS) {
        QAction* action = toolbar1_->addAction(ToolbarIcon(button, captionFont_), button.tooltip);
        action->setObjectName(button.key);
        action->setToolTip(button.tooltip);
        const QString key = button.key;
        // A pressed-state button acts on the change of its state, however it came; the program's
        // own writes are made with the action's signals blocked.
        action->setCheckable(PressedStateButton(button.key));
        if (action->isCheckable())
            connect(action, &QAction::toggled, this, [this, key] { emit ToolbarClicked(key); });
        else
            connect(action, &QAction::triggered, this, [this, key] { emit ToolbarClicked(key); });
        actions_[key] = action;
        // Reachable with Tab like every control.
        toolbar1_->widgetForAction(action)->setFocusPolicy(Qt::TabFocus);
    }

    picture1_ = new ScreenWidget(screens.picture1, MAIN_CURSOR_COLOUR, this);
    picture1_->setObjectName("Picture1");
    picture2_ = new ScreenWidget(screens.picture2, MAIN_CURSOR_COLOUR, this);
    picture2_->setObjectName("Picture2");
    picture3_ = new ScreenWidget(screens.picture3, SINGLE_CURSOR_COLOUR, this);
    picture3_->setObjectName("Picture3");
    picture1_->setAccessibleName("Main screen");
    picture2_->setAccessibleName("Overview strip");
    picture3_->setAccessibleName("Single screen");
    picture3_->hide();
    picture1_->move(SCREEN_LEFT, SCREENS_TOP);
    picture2_->move(SCREEN_LEFT, 240);
    picture3_->move(SCREEN_LEFT, SCREENS_TOP);
    picture1_->SetPictureSize(249, 209);
    picture2_->SetPictureSize(249, 49);
    picture3_->SetPictureSize(161, 97);

    picture4_ = new QLabel(this);
    picture4_->setObjectName("Picture4");
    picture4_->setGeometry(128, 320, 169, 49);
    picture4_->hide();

    const int sliderLefts[3] = {0, SLIDER_B_LEFT, 432};
    for (int i = 0; i < 3; ++i) {
        QSlider* slider = new QSlider(Qt::Vertical, this);
        slider->setObjectName(QString("Slider1(%1)").arg(i));
        slider->setAccessibleName(SLIDER_NAMES[i]);
        slider->setRange(0, 254);
        slider->setPageStep(5);
        slider->setSingleStep(1);
        slider->setInvertedAppearance(true);  // 0 at the top, 254 at the bottom
        slider->setInvertedControls(true);
        slider->setGeometry(sliderLefts[i], SCREENS_TOP, SLIDER_WIDTH, 337);
        connect(slider, &QSlider::valueChanged, this, [this, i](int value) { emit SliderMoved(i, value); });
        sliders_[static_cast<size_t>(i)] = slider;
    }
    sliders_[2]->hide();

    statusBar1_ = new QStatusBar(this);
    statusBar1_->setObjectName("StatusBar1");
    statusBar1_->setSizeGripEnabled(false);
    // The text is placed by the window (resizeEvent), so that its width is known before it shows.
    statusText_ = new QLabel(" ", statusBar1_);
    statusText_->setObjectName("StatusText");

    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setInterval(100);

    settling_ = new QTimer(this);
    settling_->setSingleShot(true);
    // A window manager answers a new size or state with a resize and, a moment later, the move
    // that places the window; the layout follows both.
    settling_->setInterval(WINDOW_MANAGER_SETTLE_MS);

    setMinimumSize(1, 1);
    SetBox(WindowBox{1380, 1560, 6870, 6345});
}

void MainWindow::FitFont() {
    const QMargins frame = FrameMargins(this);
    if (frame == fittedFrame_) return;
    fittedFrame_ = frame;
    const int width = Pixels(MAIN_ARRANGED_WIDTH / TWIPS_PER_PIXEL) - frame.left() - frame.right();
    const int height = Pixels(double(PANEL_HEIGHT_TWIPS) / TWIPS_PER_PIXEL) - frame.top() - frame.bottom();
    const ScreensLayout arranged = LayoutScreens(width, height);
    std::vector<QString> readouts;
    for (const auto& [screenWidth, screenHeight] :
         {std::pair(arranged.picture1Width, arranged.picture1Height),
          std::pair(arranged.picture3Width, arranged.picture3Height)})
        for (const std::string& readout : CursorReadoutShapes(Pixels(screenWidth), Pixels(screenHeight)))
            readouts.push_back(QString::fromStdString(readout));
    const int room = width - 2 * STATUS_TEXT_INDENT - 2 * statusText_->margin();
    setFont(NarrowedToFit(PartFont(DIALOG_FONT_POINTS),
                          [&](const QFont& font) { return WidestText(font, readouts) <= room; }));
}

void MainWindow::SetStatusText(const QString& text) {
    statusText_->setText(text);
    PlaceStatusMark();
}
QString MainWindow::StatusText() const {
    return statusText_->text();
}

void MainWindow::SetStatusMark(const QString& text, const QString& tooltip) {
    if (!statusMark_) {
        statusMark_ = new QLabel(statusBar1_);
        statusMark_->setObjectName("StatusMark");
        statusMark_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        statusMark_->show();
    }
    statusMark_->setText(text);
    statusMark_->setToolTip(tooltip);
    statusMark_->setAccessibleDescription(tooltip);
    PlaceStatusMark();
}

void MainWindow::SetRecordMark(const QString& text, const QString& brief, const QString& tooltip) {
    if (!recordMark_) {
        recordMark_ = new QLabel(statusBar1_);
        recordMark_->setObjectName("RecordMark");
        recordMark_->setTextFormat(Qt::RichText);
        recordMark_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    recordText_ = text;
    recordBrief_ = brief.isEmpty() ? text : brief;
    recordMark_->setToolTip(tooltip);
    recordMark_->setAccessibleName(text.isEmpty() ? QString() : "Recording");
    recordMark_->setAccessibleDescription(tooltip);
    recordMark_->setVisible(!text.isEmpty());
    PlaceStatusMark();
}

void MainWindow::PlaceStatusMark() {
    if (!statusMark_ && !recordMark_) return;
    const int statusWidth = statusText_->fontMetrics().horizontalAdvance(statusText_->text());
    // Right to left: the remote mark, then the recording's; the status text keeps what is left,
    // and the recording's mark takes its brief form when the full one would crowd the text out.
    auto place = [&](bool brief) {
        int right = width() - STATUS_TEXT_INDENT;
        for (QLabel* mark : {statusMark_, recordMark_}) {
            if (!mark || mark->isHidden()) continue;
            if (mark == recordMark_)
                mark->setText(QString::fromStdString(
                    RecordMarkHtml((brief ? recordBrief_ : recordText_).toStdString())));
            const int markWidth = mark->sizeHint().width();
            mark->setGeometry(right - markWidth, 0, markWidth, STATUS_HEIGHT);
            right -= markWidth + MARK_SPACING;
        }
        return right;
    };
    int right = place(false);
    if (right - STATUS_TEXT_INDENT < statusWidth && recordMark_ && !recordMark_->isHidden()) right = place(true);
    statusText_->setGeometry(STATUS_TEXT_INDENT, 0, std::max(right - STATUS_TEXT_INDENT, 0), STATUS_HEIGHT);
}

void MainWindow::ApplyScreensLayout(const ScreensLayout& layout) {
    picture1_->SetPictureSize(std::max(Pixels(layout.picture1Width), 1),
                              std::max(Pixels(layout.picture1Height), 1));
    picture2_->move(SCREEN_LEFT, Pixels(layout.picture2Top));
    picture2_->SetPictureSize(std::max(Pixels(layout.picture2Width), 1),
                              std::max(Pixels(layout.picture2Height), 1));
    picture3_->SetPictureSize(std::max(Pixels(layout.picture3Width), 1),
                              std::max(Pixels(layout.picture3Height), 1));
    const int sliderHeight = std::max(Pixels(layout.sliderHeight), 1);
    sliders_[0]->resize(SLIDER_WIDTH, sliderHeight);
    sliders_[1]->resize(SLIDER_WIDTH, sliderHeight);
    sliders_[2]->setGeometry(Pixels(layout.triggerSliderLeft), SCREENS_TOP, SLIDER_WIDTH, sliderHeight);
}

void MainWindow::ApplyView(const ControlsView& view) {
    for (int i = 0; i < 3; ++i) {
        QSignalBlocker blocker(sliders_[static_cast<size_t>(i)]);
        sliders_[static_cast<size_t>(i)]->setValue(view.sliderValues[static_cast<size_t>(i)]);
    }
    const std::pair<const char*, bool> pressed[] = {
        {"gride", view.gride}, {"line", view.line},     {"linear", view.linear},
        {"dual", view.dual},   {"scroll", view.scroll}, {"fft", view.fft},
        {"safe", view.safe},   {"probe1", view.probe1}, {"probe2", view.probe2}};
    for (const auto& [key, on] : pressed) {
        QAction* action = actions_.at(key);
        QSignalBlocker blocker(action);
        action->setChecked(on);
    }
    picture1_->setVisible(view.picture1Visible);
    picture2_->setVisible(view.picture2Visible);
    picture3_->setVisible(view.picture3Visible);
    picture2_->SetZoomFrame(view.zoomFrame, view.zoomFrameVisible);
}

WindowBox MainWindow::Box() const {
    QRect frame = frameGeometry();
    // A window system that moves and resizes the window at once reports the new size before the
    // new place: while the layout runs on the size, the window's handle knows the place already.
    if (isVisible() && windowState() == Qt::WindowNoState && windowHandle())
        frame.moveTopLeft(frame.topLeft() + windowHandle()->geometry().topLeft() - geometry().topLeft());
    return WindowBox{double(frame.x() * TWIPS_PER_PIXEL), double(frame.y() * TWIPS_PER_PIXEL),
                     double(frame.width() * TWIPS_PER_PIXEL), double(frame.height() * TWIPS_PER_PIXEL)};
}

void MainWindow::SetBox(const WindowBox& box) {
    // The box includes the window frame; the inner area is what remains inside it. move() places
    // the frame's corner.
    const QMargins frame = FrameMargins(this);
    setBox_ = box;
    setFrame_ = frame;
    setSize_ = QSize(std::max(Pixels(box.width / TWIPS_PER_PIXEL) - frame.left() - frame.right(), 1),
                     std::max(Pixels(box.height / TWIPS_PER_PIXEL) - frame.top() - frame.bottom(), 1));
    settling_->start();
    move(Pixels(box.left / TWIPS_PER_PIXEL), Pixels(box.top / TWIPS_PER_PIXEL));
    resize(setSize_);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    toolbar1_->setGeometry(0, 0, width(), TOOLBAR_HEIGHT);
    statusBar1_->setGeometry(0, height() - STATUS_HEIGHT, width(), STATUS_HEIGHT);
    statusText_->setGeometry(STATUS_TEXT_INDENT, 0, width() - 2 * STATUS_TEXT_INDENT, STATUS_HEIGHT);
    PlaceStatusMark();
    emit LayoutNeeded();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The window manager has just framed the window: the box set earlier counted no frame.
    if (windowState() == Qt::WindowNoState && size() == setSize_ && FrameMargins(this) != setFrame_) {
        SetBox(setBox_);
        if (fittedFrame_ != QMargins(-1, -1, -1, -1)) FitFont();
        return;
    }
    if (settling_->isActive()) emit LayoutNeeded();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        settling_->start();
        emit LayoutNeeded();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Closing();
}

}  // namespace vireo

#include "BesidePanelPlacer.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "ui/BesidePanel.h"
#include "ui/WindowLayout.h"

namespace vireo {

namespace {

// After the window is shown its place is looked at every PLACE_CHECK_MS for as long as a window
// manager may take to frame and place it; one that keeps moving it elsewhere is left to it after a
// few tries.
constexpr int PLACE_CHECK_MS = 25;
constexpr int PLACE_CHECKS = WINDOW_MANAGER_SETTLE_MS / PLACE_CHECK_MS;
constexpr int MAX_PLACE_CORRECTIONS = 3;

PixelRect Pixels(const QRect& r) {
    return PixelRect{r.x(), r.y(), r.width(), r.height()};
}

bool WholeOnAScreen(const QRect& frame) {
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    return screen && screen->availableGeometry().contains(frame);
}

}  // namespace

BesidePanelPlacer::BesidePanelPlacer(QWidget* window, QWidget* panel, QWidget* main)
    : QObject(window), window_(window), panel_(panel), main_(main), settling_(new QTimer(this)) {
    settling_->setInterval(PLACE_CHECK_MS);
    connect(settling_, &QTimer::timeout, this, &BesidePanelPlacer::CheckPlace);
    window_->installEventFilter(this);
}

bool BesidePanelPlacer::Settling() const {
    return settling_->isActive();
}

bool BesidePanelPlacer::eventFilter(QObject* watched, QEvent* event) {
    // While settling, CheckPlace follows a new size itself.
    if (watched == window_ && event->type() == QEvent::Resize && window_->isVisible() &&
        !settling_->isActive() && !WholeOnAScreen(window_->frameGeometry())) {
        const QSize frame = FrameSize();
        QPoint corner = BesidePanel(frame);
        if (!beside_ || window_->pos() != placedAt_) {
            // Where the user put it: only moved as far as it takes to be whole on the screen again.
            const QScreen* screen = window_->screen();
            const QRect area = screen ? screen->availableGeometry() : QRect(window_->pos(), frame);
            corner = window_->pos();
            corner.setX(std::max(area.left(), std::min(corner.x(), area.right() + 1 - frame.width())));
            corner.setY(std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - frame.height())));
        }
        window_->move(corner);
        placedAt_ = corner;
    }
    return QObject::eventFilter(watched, event);
}

void BesidePanelPlacer::Show() {
    if (!window_->isVisible()) {
        // The window's own size, before it is shown for the first time.
        if (QLayout* layout = window_->layout()) layout->activate();
        const bool movedByUser = placed_ && window_->pos() != placedAt_;
        beside_ = !movedByUser || !WholeOnAScreen(window_->frameGeometry());
        frameUsed_ = FrameSize();
        target_ = beside_ ? BesidePanel(frameUsed_) : window_->pos();
        window_->move(target_);
        placed_ = true;
        placedAt_ = target_;
        checks_ = 0;
        corrections_ = 0;
        settling_->start();
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

QPoint BesidePanelPlacer::BesidePanel(QSize frameSize) const {
    QWidget* anchor = panel_ ? panel_.data() : window_;
    const QScreen* screen = anchor->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), frameSize);
    const PixelRect panel = panel_ && panel_->isVisible() ? Pixels(panel_->frameGeometry()) : PixelRect{};
    const bool mainShown = main_ && main_->isVisible() && !main_->isMinimized();
    const PixelRect main = mainShown ? Pixels(main_->frameGeometry()) : PixelRect{};
    const PixelRect placed =
        PlaceBesidePanel(frameSize.width(), frameSize.height(), panel, main, Pixels(area));
    return QPoint(placed.left, placed.top);
}

QSize BesidePanelPlacer::FrameSize() const {
    const QSize frame = window_->frameGeometry().size();
    if (frame != window_->size() || !panel_) return frame;
    // Not framed yet: a window manager gives it borders like the panel's.
    return frame + panel_->frameGeometry().size() - panel_->geometry().size();
}

// A window manager frames a new window and may place it by its inner corner; the frame it gave,
// or a new size of the window, may differ from what the place was worked out for. The time a window
// manager may take counts from when the window is on the screen, however long it took to get there.
void BesidePanelPlacer::CheckPlace() {
    if (!window_->isVisible()) {
        settling_->stop();
        placedAt_ = window_->pos();
        return;
    }
    const QWindow* handle = window_->windowHandle();
    if (!handle || !handle->isExposed()) return;
    const QSize frame = FrameSize();
    if (beside_ && frame != frameUsed_) {
        frameUsed_ = frame;
        target_ = BesidePanel(frame);
    }
    if (window_->pos() != target_ && corrections_ < MAX_PLACE_CORRECTIONS) {
        ++corrections_;
        window_->move(target_);
    }
    if (++checks_ >= PLACE_CHECKS) {
        settling_->stop();
        placedAt_ = window_->pos();
    } else {
        placedAt_ = target_;
    }
}

}  // namespace vireo

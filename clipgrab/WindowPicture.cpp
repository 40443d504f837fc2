#include "WindowPicture.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <limits>
#include <optional>
#include <vector>

#include "WindowStacking.h"

namespace clipgrab {

namespace {

// What shows where neither the screen nor one of our windows can be read.
const QColor DESKTOP_COLOUR(0, 128, 128);

const QColor FRAME_FACE(192, 192, 192);
const QColor FRAME_LIGHT(255, 255, 255);
const QColor FRAME_SHADOW(128, 128, 128);
const QColor FRAME_DARK(64, 64, 64);
const QColor CAPTION_START(0, 0, 128);
const QColor CAPTION_END(16, 132, 208);
const QColor CAPTION_TEXT(255, 255, 255);
const QColor GLYPH_COLOUR(0, 0, 0);

// The caption bar sits inside the outer edge lines of the frame, one face-coloured row above the
// client area.
constexpr int FRAME_EDGE = 3;
constexpr int CAPTION_BUTTON_WIDTH = 16;
constexpr int CAPTION_BUTTON_HEIGHT = 14;
constexpr int CAPTION_BUTTON_GAP = 2;
constexpr int CAPTION_TEXT_INSET = 4;
constexpr int CAPTION_FONT_PIXELS = 11;

QRect ClientRect(const QWidget& window) {
    return QRect(window.mapToGlobal(QPoint(0, 0)), window.size());
}

// True when the window system draws a frame of its own around the window.
bool HasSystemFrame(const QWidget& window) {
    return window.isWindow() && window.frameGeometry() != window.geometry();
}

// The window systems whose screen a program may read, with the frames their window managers draw:
// Wayland keeps the screen to itself, and the offscreen and minimal platforms have no real screen.
bool ScreenReadable() {
    const QString platform = QGuiApplication::platformName();
    return platform == "xcb" || platform == "windows" || platform == "cocoa";
}

// The part of the captured area that lies on the screen, as the screen shows it: the desktop, other
// programs' windows and the frames the window system draws.
struct ScreenShot {
    QRect area;  // global coordinates; empty when the screen cannot be read
    QPixmap pixels;
};

ScreenShot ReadScreen(const QRect& area) {
    if (!ScreenReadable()) return {};
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect screenRect = screen->geometry();
    const QRect visible = area & screenRect;
    if (visible.isEmpty()) return {};
    QPixmap pixels = screen->grabWindow(0, visible.x() - screenRect.x(), visible.y() - screenRect.y(),
                                        visible.width(), visible.height());
    if (pixels.isNull()) return {};
    return {visible, pixels};
}

// The frame the window system draws around `window`, as the screen shows it.
void DrawSystemFrame(QPainter& painter, const QWidget& window, const ScreenShot& shot) {
    painter.save();
    painter.setClipRegion(QRegion(window.frameGeometry()) - QRegion(ClientRect(window)));
    painter.drawPixmap(shot.area, shot.pixels);
    painter.restore();
}

// The program's windows that show, the main window first.
std::vector<QWidget*> ShownWindows(QWidget& main) {
    std::vector<QWidget*> windows{&main};
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == &main || !widget->isVisible() || widget->isMinimized()) continue;
        const Qt::WindowType type = widget->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        windows.push_back(widget);
    }
    return windows;
}

// The windows to paint, bottom first, so that a window covers another in the picture only where it
// does on the screen (a Help window behind the main window stays behind it). Where the window
// system keeps its stacking order to itself, a window that reaches into the main window's client
// area may lie behind it or in front: it is left out, and the main window lies below the others.
std::vector<QWidget*> WindowsBottomToTop(QWidget& main) {
    const std::vector<QWidget*> shown = ShownWindows(main);
    if (std::optional<std::vector<QWidget*>> stacked = StackedBottomToTop(shown)) return *stacked;
    std::vector<QWidget*> windows{&main};
    for (QWidget* widget : shown)
        if (widget != &main && !ClientRect(*widget).intersects(ClientRect(main))) windows.push_back(widget);
    return windows;
}

// A raised box: light edges top and left, shadow and dark edges bottom and right.
void DrawRaised(QPainter& painter, const QRect& box) {
    painter.fillRect(box, FRAME_FACE);
    painter.setPen(FRAME_LIGHT);
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(FRAME_DARK);
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
    painter.setPen(FRAME_SHADOW);
    painter.drawLine(box.bottomLeft() + QPoint(1, -1), box.bottomRight() + QPoint(-1, -1));
    painter.drawLine(box.topRight() + QPoint(-1, 1), box.bottomRight() + QPoint(-1, -1));
}

enum class CaptionButton { Minimise, Maximise, Close };

void DrawCaptionButton(QPainter& painter, const QRect& box, CaptionButton button) {
    DrawRaised(painter, box);
    painter.setPen(GLYPH_COLOUR);
    const QRect glyph = box.adjusted(4, 3, -5, -4);
    switch (button) {
        case CaptionButton::Minimise:
            painter.fillRect(QRect(glyph.left(), glyph.bottom() - 1, glyph.width() - 2, 2), GLYPH_COLOUR);
            break;
        case CaptionButton::Maximise:
            painter.drawRect(glyph);
            painter.drawLine(glyph.topLeft() + QPoint(0, 1), glyph.topRight() + QPoint(0, 1));
            break;
        case CaptionButton::Close:
            painter.drawLine(glyph.topLeft(), glyph.bottomRight());
            painter.drawLine(glyph.bottomLeft(), glyph.topRight());
            break;
    }
}

}  // namespace

void DrawWindowFrame(QPainter& painter, const QWidget& window) {
    const QRect client = ClientRect(window);
    const QRect outer =
        client.adjusted(-FRAME_BORDER, -(FRAME_BORDER + CAPTION_HEIGHT), FRAME_BORDER, FRAME_BORDER);
    painter.save();
    DrawRaised(painter, outer);

    const QRect caption(outer.left() + FRAME_EDGE, outer.top() + FRAME_EDGE, outer.width() - 2 * FRAME_EDGE,
                        CAPTION_HEIGHT);
    QLinearGradient shade(caption.topLeft(), caption.topRight());
    shade.setColorAt(0, CAPTION_START);
    shade.setColorAt(1, CAPTION_END);
    painter.fillRect(caption, shade);

    int buttonsLeft = caption.right() - CAPTION_BUTTON_GAP;
    const int buttonTop = caption.top() + (CAPTION_HEIGHT - CAPTION_BUTTON_HEIGHT) / 2;
    for (CaptionButton button : {CaptionButton::Close, CaptionButton::Maximise, CaptionButton::Minimise}) {
        buttonsLeft -= CAPTION_BUTTON_WIDTH;
        DrawCaptionButton(painter, QRect(buttonsLeft, buttonTop, CAPTION_BUTTON_WIDTH, CAPTION_BUTTON_HEIGHT),
                          button);
        // The close button stands apart from the other two.
        if (button == CaptionButton::Close) buttonsLeft -= CAPTION_BUTTON_GAP;
    }

    QFont font = window.font();
    font.setPixelSize(CAPTION_FONT_PIXELS);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(CAPTION_TEXT);
    const QRect textBox(caption.left() + CAPTION_TEXT_INSET, caption.top(),
                        buttonsLeft - caption.left() - 2 * CAPTION_TEXT_INSET, caption.height());
    const QString title =
        QFontMetrics(font).elidedText(window.windowTitle(), Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.restore();
}

QImage WindowPicture(QWidget& window, const CaptureArea& area) {
    if (area.width <= 0 || area.height <= 0) return QImage();
    const QRect client = ClientRect(window);
    // The area must lie within the coordinate range of the window system.
    const qint64 left = qint64(client.left()) - area.marginLeft;
    const qint64 top = qint64(client.top()) - area.marginTop;
    constexpr qint64 LOWEST = std::numeric_limits<int>::min(), HIGHEST = std::numeric_limits<int>::max();
    if (left < LOWEST || top < LOWEST || left + area.width - 1 > HIGHEST || top + area.height - 1 > HIGHEST)
        return QImage();

    QImage picture(area.width, area.height, QImage::Format_RGB32);
    if (picture.isNull()) return picture;
    picture.fill(DESKTOP_COLOUR);
    const QRect captured(int(left), int(top), area.width, area.height);
    QPainter painter(&picture);
    painter.translate(-captured.topLeft());
    const ScreenShot shot = ReadScreen(captured);
    const bool screenRead = !shot.area.isEmpty();
    if (screenRead) painter.drawPixmap(shot.area, shot.pixels);
    for (QWidget* each : WindowsBottomToTop(window)) {
        // Frames come from the screen where the window system draws them, again in each window's
        // turn, so that a lower window painted from its widget does not cover them. Without a
        // window manager, under Wayland or offscreen we draw the main window's frame.
        if (screenRead && HasSystemFrame(*each))
            DrawSystemFrame(painter, *each, shot);
        else if (each == &window)
            DrawWindowFrame(painter, window);
        const QRect rect = ClientRect(*each);
        // The widgets paint themselves, so a window covered by another program still shows.
        if (rect.intersects(captured)) painter.drawPixmap(rect, each->grab());
    }
    return picture;
}

}  // namespace clipgrab

/*
 * Builds a small fixed-size tool window with two centred lines of text, which share one font so
 * that they look alike, and positions it from the primary screen's size.
 */
#include "BusyWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "ui/WindowFonts.h"

namespace vireo {

namespace {
constexpr double LABEL_POINTS = 13.5;
}  // namespace

BusyWindow::BusyWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("busy");
    setWindowTitle("Vireo");
    // CustomizeWindowHint drops the default title bar buttons, so the title shows without a close
    // button.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    const int width = 4140 / 15, height = 1455 / 15;
    setFixedSize(width, height);
    const char* const texts[2] = {"AUTO SETUP  BUSY !!!", "Wait a few minute"};
    const int labelWidth = 3375 / 15;
    // "MS Sans Serif" 13.5, as narrow as the texts need to show whole.
    const QFont font = NarrowedToFit(PartFont(LABEL_POINTS), [&](const QFont& candidate) {
        return WidestText(candidate, {texts[0], texts[1]}) <= labelWidth;
    });
    for (int i = 0; i < 2; ++i) {
        QLabel* label = new QLabel(texts[i], this);
        label->setObjectName(QString("Label1(%1)").arg(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(font);
        // The labels span 16 to 49 and 56 to 89 pixels down, so they neither overlap nor pass the
        // height of 97.
        label->setGeometry(480 / 15, (i == 0 ? 240 : 840) / 15, labelWidth, 495 / 15);
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - width / 2, area.height() / 2 - height / 2);
    }
}

}  // namespace vireo

#include "BusyWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace vireo {

BusyWindow::BusyWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("busy");
    setWindowTitle("Vireo");
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    const int width = 4140 / 15, height = 1455 / 15;
    setFixedSize(width, height);
    const char* const texts[2] = {"AUTO SETUP  BUSY !!!", "Wait a few minute"};
    for (int i = 0; i < 2; ++i) {
        QLabel* label = new QLabel(texts[i], this);
        label->setObjectName(QString("Label1(%1)").arg(i));
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        font.setPointSizeF(13.5);
        label->setFont(font);
        label->setGeometry(480 / 15, (i == 0 ? 240 : 840) / 15, 3375 / 15, 495 / 15);
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - width / 2, area.height() / 2 - height / 2);
    }
}

}  // namespace vireo

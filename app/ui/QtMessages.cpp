#include "QtMessages.h"

#include <QApplication>
#include <QMessageBox>

#include "common/Messages.h"

namespace vireo {

void InstallQtMessageHandler() {
    SetMessageHandler([](const MessageRequest& request) {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(QString::fromStdString(request.title));
        box.setText(QString::fromStdString(request.text));
        if (request.buttons == MessageButtons::OkCancel) {
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
        } else {
            box.setStandardButtons(QMessageBox::Ok);
        }
        return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    });
}

}  // namespace vireo

#include "QtMessages.h"

#include <QApplication>
#include <QFileDialog>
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
    SetFileDialogHandler([](const FileDialogRequest& request) {
        QWidget* parent = QApplication::activeWindow();
        const QString title = QString::fromStdString(request.title);
        const QString filter = QString::fromStdString(request.filter);
        const QString initial = QString::fromStdString(request.initialName);
        const QString path = request.kind == FileDialogKind::Open
                                 ? QFileDialog::getOpenFileName(parent, title, initial, filter)
                                 : QFileDialog::getSaveFileName(parent, title, initial, filter);
        return path.toStdString();
    });
}

}  // namespace vireo

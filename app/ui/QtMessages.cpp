/*
 * Shows the program's messages and file questions as modal Qt dialogs and hands the answers back
 * to the code that asked. InstallQtMessageHandler registers one callback for each kind, and both
 * ask DialogOwnerWindow for a parent when the dialog is built, not at installation. That choice
 * draws on a list that DialogOwner objects join and leave, and on the main window set separately.
 * Both are plain statics without a lock, so they belong to the GUI thread.
 */
#include "QtMessages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/Messages.h"
#include "ui/DialogFolders.h"

namespace vireo {

namespace {

// The QPointer turns null when its widget is destroyed, so an entry that outlives its window is
// passed over instead of dangling.
struct Owner {
    uint64_t id;
    QPointer<QWidget> window;
};

std::vector<Owner>& Owners() {
    static std::vector<Owner> owners;
    return owners;
}

QPointer<QWidget>& MainOwner() {
    static QPointer<QWidget> main;
    return main;
}

bool Shown(const QWidget* window) {
    return window && window->isVisible() && !window->isMinimized();
}

// A file dialog in the folder last used for its kind of file; the folder of the file chosen is kept
// for the next one, in this run or a later one.
std::string AskWithFileDialog(const FileDialogRequest& request) {
    const std::string kind = DialogFileKind(request.filter);
    const std::filesystem::path store = DialogFoldersFile(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    // An empty store path means there is nowhere to keep folders: the dialog still opens, and the
    // write below is skipped.
    const DialogFolders kept = store.empty() ? DialogFolders() : ReadDialogFolders(store);
    const std::string folder = DialogStartFolder(kept, kind, QDir::currentPath().toStdString());

    QFileDialog dialog(DialogOwnerWindow(), QString::fromStdString(request.title),
                       QString::fromStdString(folder), QString::fromStdString(request.filter));
    if (request.kind == FileDialogKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (!request.initialName.empty()) dialog.selectFile(QString::fromStdString(request.initialName));
    // Cancelling returns an empty path and leaves the kept folders as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    const std::string path = dialog.selectedFiles().constFirst().toStdString();

    if (!store.empty()) {
        // Read again: another run of the program may have kept a folder meanwhile.
        DialogFolders folders = ReadDialogFolders(store);
        KeepDialogFolder(folders, kind, path);
        std::string error;
        // A failed write is reported once per run, and the chosen path is returned all the same.
        static bool told = false;
        if (!WriteDialogFolders(store, folders, error) && !told) {
            told = true;
            std::fprintf(stderr, "Vireo: the file dialogs' folders cannot be kept in %s: %s\n", store.c_str(),
                         error.c_str());
        }
    }
    return path;
}

}  // namespace

DialogOwner::DialogOwner(QWidget* window) {
    static uint64_t lastId = 0;
    id_ = ++lastId;
    Owners().push_back(Owner{id_, window});
}

DialogOwner::~DialogOwner() {
    std::vector<Owner>& owners = Owners();
    for (auto owner = owners.begin(); owner != owners.end(); ++owner) {
        // Matched by id because one window may have several owners at once, and they need not end
        // in reverse order.
        if (owner->id == id_) {
            owners.erase(owner);
            break;
        }
    }
}

void SetMainDialogOwner(QWidget* window) {
    MainOwner() = window;
}

QWidget* DialogOwnerWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    const std::vector<Owner>& owners = Owners();
    // Newest first: with A shown and then B minimised, B is skipped and A is returned.
    for (auto owner = owners.rbegin(); owner != owners.rend(); ++owner)
        if (Shown(owner->window)) return owner->window->window();
    if (QWidget* active = QApplication::activeWindow(); Shown(active)) return active;
    if (Shown(MainOwner())) return MainOwner();
    return nullptr;
}

void InstallQtMessageHandler() {
    SetMessageHandler([](const MessageRequest& request) {
        QMessageBox box(DialogOwnerWindow());
        box.setWindowTitle(QString::fromStdString(request.title));
        box.setText(QString::fromStdString(request.text));
        if (request.buttons == MessageButtons::OkCancel) {
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
        } else {
            box.setStandardButtons(QMessageBox::Ok);
        }
        // Escape counts as Cancel when both buttons are there; with OK alone, Qt makes it the
        // escape button, so closing the box answers Ok.
        return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    });
    SetFileDialogHandler(AskWithFileDialog);
}

}  // namespace vireo

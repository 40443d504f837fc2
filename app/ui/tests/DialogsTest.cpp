// The program's dialogs on Qt's offscreen platform: the menus' mnemonics, which window a message box
// belongs to, and the folder a real file dialog opens in, from this run and from an earlier one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "WindowTestMain.h"
#include "common/Messages.h"
#include "ui/ControlPanel.h"
#include "ui/DialogFolders.h"
#include "ui/QtMessages.h"

namespace vireo::test {

namespace {

namespace fs = std::filesystem;

constexpr int WAIT_BOUND_MS = 30000;

// The letter after a single '&' ("&&" shows an ampersand), lower case; 0 when there is none.
QChar Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return text[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// Every title of the menu bar, and every item of each menu, with a letter of its own there.
void ExpectDistinctMnemonics(const QList<QAction*>& actions, const std::string& where) {
    std::map<QChar, QString> taken;
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        const QChar letter = Mnemonic(action->text());
        EXPECT_FALSE(letter.isNull()) << where << ": \"" << action->text().toStdString() << "\" has none";
        if (letter.isNull()) continue;
        const auto [other, added] = taken.emplace(letter, action->text());
        EXPECT_TRUE(added) << where << ": \"" << action->text().toStdString() << "\" and \""
                           << other->second.toStdString() << "\" share " << QString(letter).toStdString();
    }
}

}  // namespace

TEST(MenusTest, EveryMenuAndItemHasAMnemonicOfItsOwn) {
    ControlPanel panel;
    const QList<QAction*> titles = panel.menuBar()->actions();
    std::set<std::string> menus;
    for (QAction* title : titles) {
        ASSERT_NE(title->menu(), nullptr);
        menus.insert(title->menu()->objectName().toStdString());
        ExpectDistinctMnemonics(title->menu()->actions(), title->text().toStdString());
        EXPECT_GE(title->menu()->actions().size(), 1) << title->text().toStdString();
    }
    ExpectDistinctMnemonics(titles, "the menu bar");
    EXPECT_EQ(menus, (std::set<std::string>{"mnu_file", "mnu_run", "mnu_measure", "mnu_hemp"}));
}

// Message boxes and file dialogs belong to the window whose action asked them.
TEST(DialogOwnerTest, TheWindowWhoseActionAskedIt) {
    QWidget main, panel, other;
    for (QWidget* window : {&main, &panel, &other}) {
        window->resize(200, 100);
        window->show();
    }
    SetMainDialogOwner(&main);
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    EXPECT_EQ(DialogOwnerWindow(), &other) << "nobody's action: the active window";
    {
        const DialogOwner owner(&panel);
        EXPECT_EQ(DialogOwnerWindow(), &panel) << "the panel's action, another window active";
        {
            const DialogOwner inner(&main);
            EXPECT_EQ(DialogOwnerWindow(), &main) << "an action inside it";
        }
        EXPECT_EQ(DialogOwnerWindow(), &panel) << "back to the outer action";
        panel.hide();
        EXPECT_EQ(DialogOwnerWindow(), &other) << "an owner that is not shown";
        panel.show();
    }
    // A box asked from a modal window belongs to it, whoever's action opened that window.
    const DialogOwner owner(&panel);
    QDialog modal(&main);
    QWidget* seen = nullptr;
    QTimer::singleShot(0, &modal, [&] {
        seen = DialogOwnerWindow();
        modal.reject();
    });
    modal.exec();
    EXPECT_EQ(seen, &modal);
    SetMainDialogOwner(nullptr);
}

// The real handlers: the message box is made the owner's child, so the toolkit centres it there.
TEST(DialogOwnerTest, MessageBoxIsTheOwnersChild) {
    InstallQtMessageHandler();
    QWidget main, panel;
    main.show();
    panel.show();
    const DialogOwner owner(&panel);
    QWidget* parent = nullptr;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        parent = box->parentWidget();
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(ShowMessage("Program Exit ?", "Exit", MessageButtons::OkCancel), MessageAnswer::Cancel);
    EXPECT_EQ(parent, &panel);
    SetMessageHandler(nullptr);
    SetFileDialogHandler(nullptr);
}

// The real file dialog, its folders kept in a state folder of the test's own and a working folder
// of its own that nothing is written into.
class FileDialogFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vireo-dialogs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* folder : {"state", "home", "work", "runs/run1", "runs/run2", "pictures"})
            fs::create_directories(root / folder);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        if (const char* home = std::getenv("HOME")) previousHome = home;
        setenv("HOME", (root / "home").c_str(), 1);
        previousFolder = fs::current_path();
        fs::current_path(root / "work");
        InstallQtMessageHandler();
    }
    void TearDown() override {
        SetMessageHandler(nullptr);
        SetFileDialogHandler(nullptr);
        fs::current_path(previousFolder);
        unsetenv("XDG_STATE_HOME");
        setenv("HOME", previousHome.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Asks for a file as the program does; the dialog's folder is noted, then `choose` is chosen in
    // it ("" cancels).
    std::string Ask(FileDialogKind kind, const char* filter, const fs::path& choose, std::string& opened) {
        opened.clear();
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            opened = dialog->directory().absolutePath().toStdString();
            if (choose.empty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(choose.string()));
            static_cast<QDialog*>(dialog)->accept();
        });
        return AskFileName(FileDialogRequest{kind, "Graph and Config Save", filter, ""});
    }

    fs::path root, previousFolder;
    std::string previousHome;
};

constexpr const char* WAVEFORMS = "vro file(*.vro);;all(*.*)";
constexpr const char* PICTURES = "PNG picture(*.png);;all(*.*)";

TEST_F(FileDialogFolderTest, OpensInTheFolderLastUsedForItsKind) {
    const fs::path run1 = root / "runs/run1", run2 = root / "runs/run2", pictures = root / "pictures";
    std::string opened;

    // Nothing kept yet: the working folder, as before.
    EXPECT_EQ(Ask(FileDialogKind::Save, WAVEFORMS, run1 / "a.vro", opened), (run1 / "a.vro").string());
    EXPECT_EQ(opened, (root / "work").string());
    // Data Load opens where Data Save wrote.
    std::ofstream(run2 / "b.vro") << "x";
    EXPECT_EQ(Ask(FileDialogKind::Open, WAVEFORMS, run2 / "b.vro", opened), (run2 / "b.vro").string());
    EXPECT_EQ(opened, run1.string());
    // A picture, for the first time: where the last file went; then pictures keep their own folder.
    Ask(FileDialogKind::Save, PICTURES, pictures / "screen.png", opened);
    EXPECT_EQ(opened, run2.string());
    Ask(FileDialogKind::Save, WAVEFORMS, "", opened);
    EXPECT_EQ(opened, run2.string()) << "the waveforms' folder, not the pictures'";
    Ask(FileDialogKind::Save, PICTURES, "", opened);
    EXPECT_EQ(opened, pictures.string());

    // A cancelled dialog keeps nothing; a folder that has gone gives way to its parent.
    fs::remove_all(run2);
    Ask(FileDialogKind::Open, WAVEFORMS, "", opened);
    EXPECT_EQ(opened, (root / "runs").string());

    // Kept in the program's own file under the state folder; nothing in the working folder.
    EXPECT_TRUE(fs::is_empty(root / "work"));
    const DialogFolders kept = ReadDialogFolders(root / "state/vireo/dialog-folders");
    EXPECT_EQ(kept,
              (DialogFolders{{"vro", run2.string()}, {"png", pictures.string()}, {"*", pictures.string()}}));
}

// A later run finds the folders an earlier one kept, under ~/.local/state when XDG_STATE_HOME is unset.
TEST_F(FileDialogFolderTest, FoldersFromAnEarlierRun) {
    unsetenv("XDG_STATE_HOME");
    const fs::path file = root / "home/.local/state/vireo/dialog-folders";
    std::string error;
    ASSERT_TRUE(WriteDialogFolders(file, {{"vro", (root / "runs/run1").string()}}, error)) << error;
    std::string opened;
    Ask(FileDialogKind::Open, WAVEFORMS, "", opened);
    EXPECT_EQ(opened, (root / "runs/run1").string());
    Ask(FileDialogKind::Save, PICTURES, root / "pictures/p.png", opened);
    EXPECT_EQ(ReadDialogFolders(file).at("png"), (root / "pictures").string());
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    // The toolkit's file dialog keeps its own settings under the configuration folder: this run's own.
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "vireo-dialog-config-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    const int result = vireo::test::RunWindowTests(argc, argv);
    fs::remove_all(pattern);
    return result;
}

// Picture, print and clipboard output through the real windows (offscreen), the real capture
// library and the real bitmap and PDF writers.
#include <QLabel>
#include <QToolBar>
#include <fstream>
#include <iterator>
#include <regex>

#include "OutputFixture.h"
#include "output/OutputProcedures.h"

namespace vireo::test {

namespace {

// An unopenable file gives an empty string, so a caller's check of the leading bytes fails instead
// of reading something undefined.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The first "/Key number number ..." of a PDF, as numbers.
std::vector<double> PdfNumbers(const std::string& pdf, const std::string& pattern) {
    std::smatch match;
    std::vector<double> numbers;
    // Without a match the result is empty, which is why callers assert the size before they index
    // it.
    if (!std::regex_search(pdf, match, std::regex(pattern))) return numbers;
    // match[0] is the whole matched text, so the numbers start at group 1: "/MediaBox [0 0 842
    // 595]" with four groups gives {0, 0, 842, 595}.
    for (size_t i = 1; i < match.size(); ++i) numbers.push_back(std::stod(match[i].str()));
    return numbers;
}

}  // namespace

class OutputWidgetTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        scope->SetFirstStartTimer(false);
    }
};

// Cancel is the answer queued for messages, so a print stops at its first question and what was
// recorded shows which procedure the action started.
TEST_F(OutputWidgetTest, EveryOutputButtonAndMenuItemStartsItsProcedure) {
    struct Case {
        const char* action;
        bool toolbar;
        std::string firstQuestion;  // a message text, or the title of the file dialog
    } cases[] = {
        {"pic", true, PICTURE_DIALOG_TITLE},
        {"mnu_save_picture", false, PICTURE_DIALOG_TITLE},
        {"print", true, "Print ?"},
        {"mnu_graph_print", false, "Print ?"},
        {"clipboard", true, "Print Data Copy To Clipboard"},
        {"mnu_copy_clipboard", false, "Print Data Copy To Clipboard"},
    };
    for (const Case& c : cases) {
        ClearQuestions();
        answers = {MessageAnswer::Cancel};
        QAction* action = c.toolbar ? main->toolbarAction(c.action) : panel->menuAction(c.action);
        EXPECT_TRUE(action->isEnabled()) << c.action;
        if (c.toolbar)
            Toolbar(c.action);
        else
            action->trigger();
        // A dialog's title takes precedence over a message. An action that asked nothing gives an
        // empty string, which matches no case, so a dead button fails here.
        const std::string first = !dialogs.empty()    ? dialogs.front().title
                                  : !messages.empty() ? messages.front()
                                                      : std::string();
        EXPECT_EQ(first, c.firstQuestion) << c.action;
        ExpectPlacementRestored();
    }
}

// The arranged geometry exists only while the message is up, so the picture is compared with what
// the fixture recorded at that moment, not with the windows as they stand afterwards.
TEST_F(OutputWidgetTest, CopyLeavesAPictureOfBothWindowsOnTheClipboard) {
    Toolbar("clipboard");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Print Data Copy To Clipboard");
    EXPECT_EQ(requests[0].buttons, MessageButtons::Ok);

    // Arranged side by side while the message was up: the main window 7000 x 6015 twips, the panel
    // against its right edge from the same top, taller by its menu bar; the picture holds both.
    const Arranged& pair = arranged.at(0);
    EXPECT_EQ(pair.panel.top(), pair.main.top());
    EXPECT_GE(pair.panel.height(), pair.main.height());
    // QRect::right() is the last column inside the rectangle, hence the + 1: a main window at x =
    // 100 and 400 wide has right() = 499, and without a frame the panel starts at 500. The bracket
    // adds the width of the frame's borders.
    EXPECT_EQ(pair.panel.left(), pair.main.right() + 1 + (main->frameGeometry().width() - main->width()));

    const QImage picture = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    // Inner sizes of 460 x 400 and 200 x 420 would give 460 + 200 + 14 = 674 by 420 + 25 = 445.
    // This is an ASSERT because the pixel positions read below rely on the size.
    ASSERT_EQ(picture.size(), CaptureSize(pair));
    const GraphRecord& rect = state.captureRect;
    EXPECT_EQ(QSize(rect.width, rect.height), picture.size());
    EXPECT_EQ(rect.marginLeft, 4);
    EXPECT_EQ(rect.marginTop, 22);

    // The main window's client area starts at (4, 22) with the black main screen inside it, and the
    // control panel stands beside it, pixel for pixel as it draws itself.
    const QPoint screen = QPoint(4, 22) + main->picture1()->pos();
    EXPECT_EQ(picture.pixelColor(screen + QPoint(20, 3)), QColor(0, 0, 0));
    // One pixel up and left of the main screen must not be black, which pins its corner in the
    // picture rather than just finding black somewhere.
    EXPECT_NE(picture.pixelColor(screen - QPoint(1, 1)), QColor(0, 0, 0));
    // The panel's offset from the main window, moved by the margins: a panel 460 to the right at
    // the same top starts at (464, 22).
    const QRect panelArea(QPoint(4, 22) + pair.panel.topLeft() - pair.main.topLeft(), pair.panel.size());
    // QImage equality also needs equal formats; both sides were converted to RGB32.
    EXPECT_TRUE(picture.copy(panelArea) == pair.panelPicture);
    ExpectPlacementRestored();
}

// A click on an output button while an output runs, inside its message or in the event passes
// before its capture, starts nothing.
TEST_F(OutputWidgetTest, ClickDuringAnOutputIsIgnored) {
    struct Case {
        const char* name;
        bool queued;  // delivered by the event passes rather than from inside the message
    } cases[] = {{"inside its message", false}, {"in its event passes", true}};
    for (const Case& c : cases) {
        for (const char* second : {"pic", "print", "clipboard"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + second);
            ClearQuestions();
            bool clicked = false;
            // This handler takes the place of the recording one, so it logs the messages itself.
            // The first message triggers the second click; a further one, which only a wrongly
            // started output could bring, is cancelled.
            SetMessageHandler([&](const MessageRequest& request) {
                messages.push_back(request.text);
                if (messages.size() > 1) return MessageAnswer::Cancel;
                QAction* action = main->toolbarAction(second);
                // The action is captured by value because a queued click runs after the handler,
                // and its local variable, are gone; `clicked` outlives both.
                auto click = [&clicked, action] {
                    clicked = true;
                    action->trigger();
                };
                if (c.queued)
                    QMetaObject::invokeMethod(main, click, Qt::QueuedConnection);
                else
                    click();
                return MessageAnswer::Ok;
            });
            Toolbar("clipboard");
            // Without this check a queued click that was never delivered would let the test pass
            // with nothing tried.
            EXPECT_TRUE(clicked);
            EXPECT_EQ(messages, std::vector<std::string>{COPY_DONE});
            EXPECT_TRUE(dialogs.empty());
            EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull()) << "the first output did not finish";
            ExpectPlacementRestored();
            // Puts text in place of the picture, so the next round's clipboard check can't be met
            // by this round's copy.
            QGuiApplication::clipboard()->setText("kept");
        }
    }
}

TEST_F(OutputWidgetTest, SavePictureWritesABitmapUnderTheNameAsTyped) {
    const std::filesystem::path name = outputs / "screens";
    {
        // The inner scope closes the stream, so the old text is on disk before the output replaces
        // it.
        std::ofstream old(name);
        old << "an earlier file of that name";
    }
    fileNames = {name.string()};
    Toolbar("pic");

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, FileDialogKind::Save);
    EXPECT_EQ(dialogs[0].title, "Graph data to BMP file save");
    EXPECT_EQ(dialogs[0].filter, "bmp file(*.bmp);;all(*.*)");
    EXPECT_EQ(dialogs[0].initialName, "");
    EXPECT_TRUE(messages.empty()) << "replaced without a question";

    EXPECT_FALSE(std::filesystem::exists(outputs / "screens.bmp"));
    const std::string bytes = ReadBytes(name);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    QImage saved;
    // Naming the format makes the load fail if the file holds any other kind of picture.
    ASSERT_TRUE(saved.load(QString::fromStdString(name.string()), "BMP"));
    const QSize size = CaptureSize(arranged.at(0));
    EXPECT_EQ(saved.size(), size);
    // The file, the clipboard and Picture4 hold the same picture.
    const QImage clipboard = QGuiApplication::clipboard()->image();
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), clipboard.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(main->picture4()->size(), size);
    EXPECT_FALSE(main->picture4()->isVisible());
    ExpectPlacementRestored();
}

// An empty file name stands for a cancelled dialog. The declined PDF offer still has a name
// queued, so a dialog opened despite the refusal would be given a usable name, and the file would
// show in the folder check.
TEST_F(OutputWidgetTest, CancelledOrRefusedOutputWritesNothingAndRestoresTheWindows) {
    struct Case {
        const char* name;
        const char* action;
        std::deque<MessageAnswer> answers;
        std::deque<std::string> fileNames;
        std::vector<std::string> messages;
    } cases[] = {
        {"picture dialog cancelled", "pic", {}, {""}, {}},
        {"print question cancelled", "print", {MessageAnswer::Cancel}, {}, {"Print ?"}},
        {"PDF offer declined",
         "print",
         {MessageAnswer::Ok, MessageAnswer::Cancel},
         {"page.pdf"},
         {"Print ?", NO_PRINTER_QUESTION}},
        {"PDF dialog cancelled",
         "print",
         {MessageAnswer::Ok, MessageAnswer::Ok},
         {""},
         {"Print ?", NO_PRINTER_QUESTION}},
    };
    for (Case& c : cases) {
        ClearQuestions();
        answers = c.answers;
        fileNames = c.fileNames;
        Toolbar(c.action);
        EXPECT_EQ(messages, c.messages) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(outputs)) << c.name;
        // Still the text from SetUp, since no case here gets as far as replacing the clipboard's
        // content.
        ExpectClipboardUntouched();
        ExpectPlacementRestored();
    }
}

TEST_F(OutputWidgetTest, WithoutAPrinterThePageGoesToALandscapePdf) {
    answers = {MessageAnswer::Ok, MessageAnswer::Ok};
    fileNames = {(outputs / "page").string()};
    panel->menuAction("mnu_graph_print")->trigger();

    EXPECT_EQ(messages, (std::vector<std::string>{"Print ?", NO_PRINTER_QUESTION, "Print Data Print"}));
    EXPECT_EQ(requests.at(0).title, "Print");
    EXPECT_EQ(requests.at(0).buttons, MessageButtons::OkCancel);
    EXPECT_EQ(requests.at(1).buttons, MessageButtons::OkCancel);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, PDF_DIALOG_TITLE);

    const std::string pdf = ReadBytes(outputs / "page");
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    const std::vector<double> box =
        PdfNumbers(pdf, R"(/MediaBox\s*\[\s*([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+))");
    ASSERT_EQ(box.size(), 4u);
    // MediaBox lists left, bottom, right, top, so this compares width with height: 842 - 0 > 595 -
    // 0 is landscape.
    EXPECT_GT(box[2] - box[0], box[3] - box[1]) << "not landscape";
    // The page carries the captured picture, pixel for pixel, stretched by the page's transform.
    const QSize size = CaptureSize(arranged.at(1));
    // [^>]*? can't cross a ">", so the width is taken from the same dictionary as the image's
    // subtype and not from a later object.
    const std::vector<double> width = PdfNumbers(pdf, R"(/Subtype\s*/Image[^>]*?/Width\s+(\d+))");
    const std::vector<double> height = PdfNumbers(pdf, R"(/Subtype\s*/Image[^>]*?/Height\s+(\d+))");
    ASSERT_EQ(width.size(), 1u);
    ASSERT_EQ(height.size(), 1u);
    EXPECT_EQ(width[0], size.width());
    EXPECT_EQ(height[0], size.height());
    ExpectPlacementRestored();
}

TEST_F(OutputWidgetTest, FailedWriteIsSaidAndLeavesNoFile) {
    // The parent folder doesn't exist, so the file can't be created.
    const std::string name = (outputs / "no-such-folder" / "screens").string();
    fileNames = {name};
    Toolbar("pic");
    ASSERT_EQ(messages.size(), 1u);
    // rfind from position 0 tests only for a prefix; the reason after the colon is left open.
    EXPECT_EQ(messages[0].rfind("The picture could not be written to " + name + ":", 0), 0u) << messages[0];
    // Shows that the missing folder was not created either.
    EXPECT_TRUE(std::filesystem::is_empty(outputs));
    ExpectPlacementRestored();
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}

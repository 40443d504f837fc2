// The real program in a real X server (Xvfb, no window manager) on the simulated instrument,
// driven as a user would drive it: the toolbar clicked, the dialogs answered from the keyboard, and
// the clipboard read back by this process as any other program would read it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ProgramFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace vireo::harness;

constexpr double START_SECONDS = 30.0;
constexpr double WINDOW_WAIT_SECONDS = 15.0;
constexpr double END_SECONDS = 10.0;
constexpr double POLL_SECONDS = 0.1;
constexpr int64_t FIRST_BLOCKS = 3;
const std::string MAIN_TITLE = "PC BASED DIGITAL STORAGE OSCILLOSCOPE VIREO";
const std::string PANEL_TITLE = "Control";
const std::string PICTURE_DIALOG = "Graph data to BMP file save";
const std::string PDF_DIALOG = "Print to PDF file";
const std::string PRINT_BOX = "Print";
const std::string PROGRAM_BOX = "Vireo";
const std::string HELP_WINDOW = "Vireo Help";
enum OutputButton { PIC_BUTTON, CLIPBOARD_BUTTON, PRINT_BUTTON, OUTPUT_BUTTONS };
constexpr int TOOLBAR_HEIGHT = 27;
constexpr QRgb PLATE = qRgb(20, 20, 20);  // the fill of the toolbar's button pictures
constexpr QRgb GRID = qRgb(100, 100, 100);
constexpr QRgb TRACE_A = qRgb(255, 255, 255);
constexpr QRgb PAGE = qRgb(255, 255, 255);  // the Help window's page
constexpr uint32_t KEYSYM_H = 'h';

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

QImage Screenshot() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

template <typename Condition>
bool WaitUntil(Condition condition, double seconds = WINDOW_WAIT_SECONDS) {
    const double end = MonotonicSeconds() + seconds;
    while (MonotonicSeconds() < end) {
        if (condition()) return true;
        SleepSeconds(POLL_SECONDS);
    }
    return condition();
}

// The centres of the three output buttons ("pic", "clipboard", "print", left to right), found by
// their pictures in the toolbar band: a dark plate with the green outline only these three have.
std::vector<QPoint> OutputButtons(const Geometry& main) {
    const QImage shot = Screenshot();
    auto isGreen = [](QRgb pixel) { return qGreen(pixel) > 150 && qRed(pixel) < 150 && qBlue(pixel) < 150; };
    std::vector<QPoint> buttons;
    int runStart = -1, rowSum = 0, rowCount = 0;
    bool green = false;
    for (int x = main.x; x <= main.x + main.width; ++x) {
        int plateRows = 0, plateRowSum = 0;
        bool greenHere = false;
        for (int y = main.y; y < main.y + TOOLBAR_HEIGHT && x < main.x + main.width; ++y) {
            const QRgb pixel = shot.pixel(x, y);
            greenHere |= isGreen(pixel);
            if ((pixel & 0xFFFFFF) == (PLATE & 0xFFFFFF)) {
                plateRows += 1;
                plateRowSum += y;
            }
        }
        if (plateRows >= 3) {
            if (runStart < 0) runStart = x;
            rowSum += plateRowSum;
            rowCount += plateRows;
            green |= greenHere;
        } else if (runStart >= 0) {
            if (green) buttons.emplace_back((runStart + x - 1) / 2, rowSum / rowCount);
            runStart = -1;
            rowSum = rowCount = 0;
            green = false;
        }
    }
    return buttons;
}

int CountColour(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

// The share of equal pixels of two pictures of the same size.
double Likeness(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 0;
    long equal = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) equal += (a.pixel(x, y) & 0xFFFFFF) == (b.pixel(x, y) & 0xFFFFFF);
    return double(equal) / (double(a.width()) * a.height());
}

fs::path OutputFolder() {
    const char* folder = std::getenv("VIREO_TEST_OUTPUT");
    return folder ? fs::path(folder) : fs::temp_directory_path();
}

// All tests on the one server the test program's Qt application reads the screen and the clipboard
// of.
class OutputOnXvfbTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        // No printer, whatever the machine has installed.
        program->SetEnvironment("CUPS_SERVER", (program->Folder() / "no-cups.sock").string());
        ASSERT_TRUE(program->Start("a=square,a.freq=10000,a.amp=5,ideal"));
        ASSERT_TRUE(program->WaitForBlocks(FIRST_BLOCKS, START_SECONDS)) << "no captures arrived";
        ASSERT_TRUE(WaitUntil([&] {
            return x->Viewable(MAIN_TITLE).size() == 1 && x->Viewable(PANEL_TITLE).size() == 1;
        })) << "the windows did not appear";
        mainId = x->FindViewable(MAIN_TITLE).id;
        panelId = x->FindViewable(PANEL_TITLE).id;
        // The windows away from the arranged pair: moved and resized, and the program has put the
        // panel against the main window's new right edge.
        const Geometry placed{20, 40, 520, 430};
        ASSERT_TRUE(x->Place(mainId, placed.x, placed.y, placed.width, placed.height));
        const auto laidOut = [&] {
            const Geometry panel = WindowGeometry(panelId);
            return WindowGeometry(mainId) == placed && panel.x == placed.x + placed.width &&
                   panel.y == placed.y;
        };
        ASSERT_TRUE(WaitUntil(laidOut))
            << "main window " << WindowGeometry(mainId) << ", panel " << WindowGeometry(panelId);
        mainBefore = WindowGeometry(mainId);
        panelBefore = WindowGeometry(panelId);
        filesBefore = Files();
    }

    void TearDown() override {
        if (program) {
            EXPECT_EQ(program->Terminate(END_SECONDS), 0);
        }
        ProgramTest::TearDown();
    }

    Geometry WindowGeometry(uint32_t id) {
        const TopLevel window = x->Window(id);
        return Geometry{window.x, window.y, window.width, window.height};
    }

    // `windows` in the order the server stacks them, bottom first.
    std::vector<uint32_t> StackingOf(const std::vector<uint32_t>& windows) {
        std::vector<uint32_t> stacked;
        for (const TopLevel& window : x->TopLevels())
            if (std::find(windows.begin(), windows.end(), window.id) != windows.end())
                stacked.push_back(window.id);
        return stacked;
    }

    // The Help window as the screen shows it once the program has drawn it: its white page, the same
    // in two looks in a row. Uncovered or resized a moment ago, it shows what stood there before
    // until the program redraws it.
    QImage DrawnHelp(uint32_t helpId) {
        QImage previous, now;
        const bool drawn = WaitUntil([&] {
            previous = now;
            now = QGuiApplication::primaryScreen()->grabWindow(helpId).toImage().convertToFormat(
                QImage::Format_RGB32);
            return now == previous && CountColour(now, now.rect(), PAGE) > now.width() * now.height() / 2;
        });
        EXPECT_TRUE(drawn) << "the Help window was not drawn";
        return now;
    }

    // A menu of the panel is open: a pop-up window with the program's title, its corner on the panel.
    bool PanelMenuOpen() {
        const Geometry panel = WindowGeometry(panelId);
        for (const TopLevel& window : x->Viewable(PROGRAM_BOX))
            if (!window.dialog && window.x >= panel.x && window.x < panel.x + panel.width &&
                window.y >= panel.y && window.y < panel.y + panel.height)
                return true;
        return false;
    }

    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(program->Folder()))
            names.insert(entry.path().filename().string());
        return names;
    }

    void Click(OutputButton button) {
        const Geometry main = WindowGeometry(mainId);
        // Found on the screen once the program has drawn them: a window that stood over the toolbar
        // a moment ago leaves its picture there until then.
        std::vector<QPoint> buttons;
        const auto drawn = [&] { return (buttons = OutputButtons(main)).size() == size_t(OUTPUT_BUTTONS); };
        ASSERT_TRUE(WaitUntil(drawn)) << buttons.size() << " output buttons on the screen";
        const QPoint at = buttons[size_t(button)];
        ASSERT_TRUE(x->Click(mainId, at.x() - main.x, at.y() - main.y));
    }

    // Waits for a dialog of that title that was not seen before.
    uint32_t Await(const std::string& title) {
        uint32_t found = 0;
        WaitUntil([&] {
            for (const TopLevel& window : x->Viewable(title))
                if (window.dialog && !seen.count(window.id)) found = window.id;
            return found != 0;
        });
        if (found == 0) return found;
        seen.insert(found);
        // While a question is up, the windows stand arranged for the output.
        arrangedMain = WindowGeometry(mainId);
        arrangedPanel = WindowGeometry(panelId);
        // Keys reach the dialog once the program has given it the input focus, a moment after it
        // appears; until then they go to the window that had it, which the dialog blocks.
        EXPECT_TRUE(WaitUntil([&] { return x->InputFocus() == found; }))
            << title << " never took the input focus (it is on " << x->InputFocus() << ")";
        return found;
    }

    void Answer(const std::string& title, uint32_t keysym, const std::string& typed = "") {
        const uint32_t id = Await(title);
        ASSERT_NE(id, 0u) << "no window " << title;
        if (!typed.empty()) {
            ASSERT_TRUE(x->Type(id, typed));
        }
        ASSERT_TRUE(x->PressKey(id, keysym));
        ASSERT_TRUE(WaitUntil([&] { return !x->Window(id).viewable; })) << title << " stayed open";
    }

    void ExpectPlacementRestored() {
        const auto restored = [&] {
            return WindowGeometry(mainId) == mainBefore && WindowGeometry(panelId) == panelBefore;
        };
        EXPECT_TRUE(WaitUntil(restored))
            << "main window " << WindowGeometry(mainId) << " instead of " << mainBefore << ", panel "
            << WindowGeometry(panelId) << " instead of " << panelBefore;
    }

    // The picture's size from the arranged windows: both inner widths + 14, the taller inner
    // height + 25.
    QSize CaptureSize() const {
        return QSize(arrangedPanel.width + arrangedMain.width + 14,
                     std::max(arrangedMain.height, arrangedPanel.height) + 25);
    }

    uint32_t mainId = 0, panelId = 0;
    Geometry mainBefore, panelBefore, arrangedMain, arrangedPanel;
    std::set<std::string> filesBefore;
    std::set<uint32_t> seen;
};

TEST_F(OutputOnXvfbTest, ClipboardHoldsThePictureOfBothWindows) {
    Click(CLIPBOARD_BUTTON);
    Answer(PROGRAM_BOX, KEYSYM_RETURN);
    ExpectPlacementRestored();

    QImage picture;
    ASSERT_TRUE(WaitUntil([&] { return !(picture = QGuiApplication::clipboard()->image()).isNull(); }))
        << "no picture on the X clipboard";
    picture = picture.convertToFormat(QImage::Format_RGB32);
    picture.save(QString::fromStdString((OutputFolder() / "output-clipboard.png").string()));
    ASSERT_EQ(picture.size(), CaptureSize());
    EXPECT_NE(arrangedMain, mainBefore) << "the windows were not arranged for the output";
    // Side by side from one top; the panel stands taller by its menu bar, and the picture holds both.
    EXPECT_EQ(arrangedPanel.y, arrangedMain.y);
    EXPECT_GE(arrangedPanel.height, arrangedMain.height);
    EXPECT_EQ(arrangedPanel.x, arrangedMain.x + arrangedMain.width);

    // The live main screen: the grid and the trace of channel A on black.
    const QRect mainClient(4, 22, arrangedMain.width, arrangedMain.height);
    EXPECT_GT(CountColour(picture, mainClient, GRID), 1000);
    EXPECT_GT(CountColour(picture, mainClient, TRACE_A), 200);
    // The caption bar above it, drawn for want of a window manager's frame.
    int captionDark = 0;
    for (int y = 4; y < 20; ++y)
        for (int column = 4; column < 4 + arrangedMain.width; ++column)
            captionDark += qBlue(picture.pixel(column, y)) > 100 && qRed(picture.pixel(column, y)) < 60;
    EXPECT_GT(captionDark, arrangedMain.width * 8);
    // The control panel beside it, as the panel shows itself.
    const QImage panel =
        QGuiApplication::primaryScreen()->grabWindow(panelId).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect panelClient(4 + arrangedMain.width, 22, arrangedPanel.width, arrangedPanel.height);
    EXPECT_GT(Likeness(picture.copy(panelClient), panel), 0.97);
}

// A Help window over the place of the arranged main window: the picture shows it where it stands in
// front of the scope, and the scope where it stands behind.
TEST_F(OutputOnXvfbTest, PictureShowsAnotherWindowOnlyWhereItStandsInFront) {
    // Once without it, to learn where the main window stands arranged.
    Click(CLIPBOARD_BUTTON);
    Answer(PROGRAM_BOX, KEYSYM_RETURN);
    ExpectPlacementRestored();

    // Help from the control panel's Help menu, by its keys: the menu is open before its item's key
    // is pressed.
    ASSERT_TRUE(x->Focus(panelId));
    ASSERT_TRUE(WaitUntil([&] { return x->InputFocus() == panelId; }));
    ASSERT_TRUE(x->PressKey(panelId, KEYSYM_H, MODIFIER_ALT));
    ASSERT_TRUE(WaitUntil([&] { return PanelMenuOpen(); })) << "the Help menu did not open";
    ASSERT_TRUE(x->PressKey(panelId, KEYSYM_H));
    ASSERT_TRUE(WaitUntil([&] { return x->Viewable(HELP_WINDOW).size() == 1; })) << "no Help window";
    const uint32_t helpId = x->FindViewable(HELP_WINDOW).id;
    // Over the lower half of the arranged main screen, clear of the toolbar the clicks go to.
    const int helpTop = std::max(arrangedMain.y + arrangedMain.height / 2, mainBefore.y + 3 * TOOLBAR_HEIGHT);
    const Geometry helpAt{arrangedMain.x + arrangedMain.width / 4, helpTop, arrangedMain.width / 2,
                          arrangedMain.y + arrangedMain.height - 20 - helpTop};
    ASSERT_TRUE(x->Place(helpId, helpAt.x, helpAt.y, helpAt.width, helpAt.height));
    ASSERT_TRUE(WaitUntil([&] { return WindowGeometry(helpId) == helpAt; })) << WindowGeometry(helpId);

    struct Case {
        const char* name;
        std::vector<uint32_t> raised;  // bottom to top
        bool helpShows;
    };
    const Case cases[] = {
        {"behind the main window", {helpId, mainId, panelId}, false},
        {"in front of the main window", {mainId, panelId, helpId}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t id : c.raised) ASSERT_TRUE(x->Raise(id));
        ASSERT_TRUE(WaitUntil([&] { return StackingOf(c.raised) == c.raised; })) << "not stacked as raised";
        const QImage help = DrawnHelp(helpId);
        Click(CLIPBOARD_BUTTON);
        Answer(PROGRAM_BOX, KEYSYM_RETURN);
        ExpectPlacementRestored();
        QImage picture;
        ASSERT_TRUE(WaitUntil([&] { return !(picture = QGuiApplication::clipboard()->image()).isNull(); }));
        picture = picture.convertToFormat(QImage::Format_RGB32);
        picture.save(QString::fromStdString(
            (OutputFolder() / (std::string("output-help-") + (c.helpShows ? "front" : "behind") + ".png"))
                .string()));
        ASSERT_EQ(picture.size(), CaptureSize());

        // Where the Help window lies in the picture, whose corner is the main window's frame corner.
        const QRect inPicture(helpAt.x - arrangedMain.x + 4, helpAt.y - arrangedMain.y + 22, helpAt.width,
                              helpAt.height);
        const double likeHelp = Likeness(picture.copy(inPicture), help);
        if (c.helpShows) {
            EXPECT_GT(likeHelp, 0.97);
        } else {
            EXPECT_LT(likeHelp, 0.5);
            EXPECT_GT(CountColour(picture, inPicture, GRID), 100)
                << "the scope is not shown where it stands over the Help window";
        }
    }
}

TEST_F(OutputOnXvfbTest, PictureIsWrittenUnderTheTypedName) {
    Click(PIC_BUTTON);
    Answer(PICTURE_DIALOG, KEYSYM_RETURN, "screens");
    ExpectPlacementRestored();

    const fs::path file = program->Folder() / "screens";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(file); })) << "no file under the typed name";
    EXPECT_FALSE(fs::exists(program->Folder() / "screens.bmp"));
    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(file.string()), "BMP"));
    EXPECT_EQ(saved.size(), CaptureSize());
    // The clipboard holds the same picture after the save.
    const QImage clipboard = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(Likeness(saved.convertToFormat(QImage::Format_RGB32), clipboard), 1.0);
    EXPECT_GT(CountColour(saved, QRect(4, 22, arrangedMain.width, arrangedMain.height), GRID), 1000);
}

TEST_F(OutputOnXvfbTest, WithoutAPrinterALandscapePdfIsWritten) {
    Click(PRINT_BUTTON);
    Answer(PRINT_BOX, KEYSYM_RETURN);  // "Print ?"
    Answer(PRINT_BOX, KEYSYM_RETURN);  // no printer: write a PDF instead?
    Answer(PDF_DIALOG, KEYSYM_RETURN, "page");
    Answer(PROGRAM_BOX, KEYSYM_RETURN);  // "Print Data Print"
    ExpectPlacementRestored();

    std::ifstream file(program->Folder() / "page", std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    std::smatch box;
    ASSERT_TRUE(std::regex_search(
        pdf, box, std::regex(R"(/MediaBox\s*\[\s*([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+))")));
    EXPECT_GT(std::stod(box[3]) - std::stod(box[1]), std::stod(box[4]) - std::stod(box[2]))
        << "not landscape";
}

TEST_F(OutputOnXvfbTest, CancellingEachDialogLeavesNoFileAndTheWindowsInPlace) {
    Click(PIC_BUTTON);
    Answer(PICTURE_DIALOG, KEYSYM_ESCAPE);
    ExpectPlacementRestored();

    Click(PRINT_BUTTON);
    Answer(PRINT_BOX, KEYSYM_ESCAPE);
    ExpectPlacementRestored();

    Click(PRINT_BUTTON);
    Answer(PRINT_BOX, KEYSYM_RETURN);
    Answer(PRINT_BOX, KEYSYM_ESCAPE);
    ExpectPlacementRestored();

    Click(PRINT_BUTTON);
    Answer(PRINT_BOX, KEYSYM_RETURN);
    Answer(PRINT_BOX, KEYSYM_RETURN);
    Answer(PDF_DIALOG, KEYSYM_ESCAPE);
    ExpectPlacementRestored();

    SleepSeconds(0.5);
    EXPECT_EQ(Files(), filesBefore);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!StartSharedXvfb()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    QGuiApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Qt draws and converts images on its thread pool; its threads are joined here, while the
    // application stands, and not in a race with the end of the process and its leak check.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}

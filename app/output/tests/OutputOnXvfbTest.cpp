// The real program in a real X server (Xvfb, no window manager) on the simulated instrument,
// driven as a user would drive it: the toolbar clicked, the dialogs answered from the keyboard
// (xdotool), and the clipboard read back by this process as any other program would read it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "acquisition/InstrumentState.h"
#include "common/LibraryBinding.h"
#include "files/ConfigFile.h"

namespace {

namespace fs = std::filesystem;

constexpr int FIRST_DISPLAY = 150;  // clear of the displays other end-to-end tests take
constexpr double WINDOW_WAIT_SECONDS = 15;
const std::string MAIN_TITLE = "^PC BASED DIGITAL STORAGE OSCILLOSCOPE VIREO";
const std::string PANEL_TITLE = "^Control";
const std::string PICTURE_DIALOG = "^Graph data to BMP file save";
const std::string PDF_DIALOG = "^Print to PDF file";
const std::string PRINT_BOX = "^Print";
const std::string PROGRAM_BOX = "^Vireo";
const std::string HELP_WINDOW = "^Vireo Help";
enum OutputButton { PIC_BUTTON, CLIPBOARD_BUTTON, PRINT_BUTTON, OUTPUT_BUTTONS };
constexpr int TOOLBAR_HEIGHT = 27;
constexpr QRgb PLATE = qRgb(20, 20, 20);  // the fill of the toolbar's button pictures
constexpr QRgb GRID = qRgb(100, 100, 100);
constexpr QRgb TRACE_A = qRgb(255, 255, 255);

pid_t xvfb = -1;
std::string display;

bool StartXvfb() {
    for (int number = FIRST_DISPLAY; number < FIRST_DISPLAY + 50; ++number) {
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (fs::exists(lock) || fs::exists(socket)) continue;
        display = ":" + std::to_string(number);
        xvfb = fork();
        if (xvfb == 0) {
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int wait = 0; wait < 100; ++wait) {
            if (fs::exists(socket)) return true;
            if (waitpid(xvfb, nullptr, WNOHANG) == xvfb) break;  // lost the race for this number
            QThread::msleep(50);
        }
    }
    return false;
}

void StopXvfb() {
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
}

// Runs a command of the shell and returns what it printed.
std::string Shell(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

std::vector<std::string> VisibleWindows(const std::string& title) {
    std::vector<std::string> ids;
    const std::string found = Shell("xdotool search --onlyvisible --name " + Quoted(title) + " 2>/dev/null");
    size_t start = 0;
    while (start < found.size()) {
        size_t end = found.find('\n', start);
        if (end == std::string::npos) end = found.size();
        if (end > start) ids.push_back(found.substr(start, end - start));
        start = end + 1;
    }
    return ids;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

Geometry WindowGeometry(const std::string& id) {
    Geometry g;
    const std::string shell = Shell("xdotool getwindowgeometry --shell " + id);
    std::smatch m;
    auto value = [&](const char* key) {
        return std::regex_search(shell, m, std::regex(std::string(key) + "=(-?\\d+)")) ? std::stoi(m[1]) : -1;
    };
    g.x = value("X");
    g.y = value("Y");
    g.width = value("WIDTH");
    g.height = value("HEIGHT");
    return g;
}

QImage Screenshot() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

template <typename Condition>
bool WaitUntil(Condition condition, double seconds = WINDOW_WAIT_SECONDS) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        QThread::msleep(100);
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

class OutputOnXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        buildFolder = fs::path(vireo::LibrarySearchFolders().at(1)).parent_path();
        work = fs::temp_directory_path() / ("vireo-output-xvfb-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        // A stored calibration, so that the first start does not calibrate over the test.
        vireo::ResetState();
        vireo::InitTables();
        std::string error;
        ASSERT_TRUE(vireo::SaveConfig(error, (work / "Vireo.ini").string())) << error;
        StartProgram();
        ASSERT_TRUE(WaitUntil([&] {
            return VisibleWindows(MAIN_TITLE).size() == 1 && VisibleWindows(PANEL_TITLE).size() == 1;
        })) << "the windows did not appear";
        mainId = VisibleWindows(MAIN_TITLE).front();
        panelId = VisibleWindows(PANEL_TITLE).front();
        // Some captures, and the windows away from the arranged pair: moved and resized.
        QThread::msleep(1500);
        Shell("xdotool windowmove " + mainId + " 20 40 windowsize " + mainId + " 520 430");
        ASSERT_TRUE(WaitUntil([&] { return WindowGeometry(mainId).width == 520; }));
        QThread::msleep(500);
        mainBefore = WindowGeometry(mainId);
        panelBefore = WindowGeometry(panelId);
        filesBefore = Files();
    }

    void TearDown() override {
        if (program > 0) {
            kill(program, SIGTERM);
            if (!WaitUntil([&] { return waitpid(program, nullptr, WNOHANG) == program; }, 10)) {
                kill(program, SIGKILL);
                waitpid(program, nullptr, 0);
            }
        }
        fs::remove_all(work);
    }

    void StartProgram() {
        const std::string vireo = (buildFolder / "bin" / "vireo").string();
        program = fork();
        if (program == 0) {
            fs::current_path(work);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            // No printer, whatever the machine has installed.
            setenv("CUPS_SERVER", (work / "no-cups.sock").c_str(), 1);
            execl(vireo.c_str(), vireo.c_str(), "--device", "sim:a=square,a.freq=10000,a.amp=5,ideal",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(work)) names.insert(entry.path().filename().string());
        return names;
    }

    void Click(OutputButton button) {
        const std::vector<QPoint> buttons = OutputButtons(WindowGeometry(mainId));
        ASSERT_EQ(buttons.size(), size_t(OUTPUT_BUTTONS));
        const QPoint at = buttons[size_t(button)];
        // Not "--sync": a pointer already there would never report the move.
        Shell("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
              " sleep 0.1 click 1");
    }

    // Waits for a window of that title that was not seen before, and gives it the keyboard.
    std::string Await(const std::string& title) {
        std::string found;
        WaitUntil([&] {
            for (const std::string& id : VisibleWindows(title))
                if (!seen.count(id)) found = id;
            return !found.empty();
        });
        if (found.empty()) return found;
        seen.insert(found);
        // While a question is up, the windows stand arranged for the output.
        arrangedMain = WindowGeometry(mainId);
        arrangedPanel = WindowGeometry(panelId);
        QThread::msleep(300);
        Shell("xdotool windowfocus " + found);
        QThread::msleep(200);
        return found;
    }

    void Answer(const std::string& title, const std::string& keys, const std::string& typed = "") {
        const std::string id = Await(title);
        ASSERT_FALSE(id.empty()) << "no window " << title;
        if (!typed.empty()) Shell("xdotool type --delay 30 " + Quoted(typed));
        Shell("xdotool key " + keys);
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<std::string> open = VisibleWindows(title);
            return std::find(open.begin(), open.end(), id) == open.end();
        })) << title
            << " stayed open";
    }

    void ExpectPlacementRestored() {
        EXPECT_TRUE(WaitUntil([&] { return WindowGeometry(mainId) == mainBefore; }, 5))
            << WindowGeometry(mainId) << " instead of " << mainBefore;
        EXPECT_EQ(WindowGeometry(panelId), panelBefore);
    }

    // The picture's size from the arranged windows: both inner widths + 14, main inner height + 25.
    QSize CaptureSize() const {
        return QSize(arrangedPanel.width + arrangedMain.width + 14, arrangedMain.height + 25);
    }

    fs::path buildFolder, work;
    pid_t program = -1;
    std::string mainId, panelId;
    Geometry mainBefore, panelBefore, arrangedMain, arrangedPanel;
    std::set<std::string> filesBefore, seen;
};

TEST_F(OutputOnXvfbTest, ClipboardHoldsThePictureOfBothWindows) {
    Click(CLIPBOARD_BUTTON);
    Answer(PROGRAM_BOX, "Return");
    ExpectPlacementRestored();

    QImage picture;
    ASSERT_TRUE(WaitUntil([&] { return !(picture = QGuiApplication::clipboard()->image()).isNull(); }, 5))
        << "no picture on the X clipboard";
    picture = picture.convertToFormat(QImage::Format_RGB32);
    picture.save(QString::fromStdString((OutputFolder() / "output-clipboard.png").string()));
    ASSERT_EQ(picture.size(), CaptureSize());
    EXPECT_NE(arrangedMain, mainBefore) << "the windows were not arranged for the output";
    EXPECT_EQ(arrangedMain.height, arrangedPanel.height);
    EXPECT_EQ(arrangedPanel.x, arrangedMain.x + arrangedMain.width);

    // The live main screen: the grid and the trace of channel A on black.
    const QRect mainClient(4, 22, arrangedMain.width, arrangedMain.height);
    EXPECT_GT(CountColour(picture, mainClient, GRID), 1000);
    EXPECT_GT(CountColour(picture, mainClient, TRACE_A), 200);
    // The caption bar above it, drawn for want of a window manager's frame.
    int captionDark = 0;
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 4 + arrangedMain.width; ++x)
            captionDark += qBlue(picture.pixel(x, y)) > 100 && qRed(picture.pixel(x, y)) < 60;
    EXPECT_GT(captionDark, arrangedMain.width * 8);
    // The control panel beside it, as the panel shows itself.
    const QImage panel = QGuiApplication::primaryScreen()
                             ->grabWindow(std::stoul(panelId))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QRect panelClient(4 + arrangedMain.width, 22, arrangedPanel.width, arrangedPanel.height);
    EXPECT_GT(Likeness(picture.copy(panelClient), panel), 0.97);
}

// A Help window over the place of the arranged main window: the picture shows it where it stands in
// front of the scope, and the scope where it stands behind.
TEST_F(OutputOnXvfbTest, PictureShowsAnotherWindowOnlyWhereItStandsInFront) {
    // Once without it, to learn where the main window stands arranged.
    Click(CLIPBOARD_BUTTON);
    Answer(PROGRAM_BOX, "Return");
    ExpectPlacementRestored();

    Shell("xdotool windowfocus --sync " + panelId + " key alt+h sleep 0.3 key h");
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(HELP_WINDOW).size() == 1; })) << "no Help window";
    const std::string helpId = VisibleWindows(HELP_WINDOW).front();
    seen.insert(helpId);
    // Over the lower half of the arranged main screen, clear of the toolbar the clicks go to.
    const int helpTop = std::max(arrangedMain.y + arrangedMain.height / 2, mainBefore.y + 3 * TOOLBAR_HEIGHT);
    const Geometry helpAt{arrangedMain.x + arrangedMain.width / 4, helpTop, arrangedMain.width / 2,
                          arrangedMain.y + arrangedMain.height - 20 - helpTop};
    Shell("xdotool windowsize " + helpId + " " + std::to_string(helpAt.width) + " " +
          std::to_string(helpAt.height) + " windowmove " + helpId + " " + std::to_string(helpAt.x) + " " +
          std::to_string(helpAt.y));
    ASSERT_TRUE(WaitUntil([&] { return WindowGeometry(helpId) == helpAt; }, 5)) << WindowGeometry(helpId);

    struct Case {
        const char* name;
        std::vector<std::string> raised;  // bottom to top
        bool helpShows;
    };
    const Case cases[] = {
        {"behind the main window", {helpId, mainId, panelId}, false},
        {"in front of the main window", {mainId, panelId, helpId}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& id : c.raised) Shell("xdotool windowraise " + id);
        QThread::msleep(300);
        const QImage help = QGuiApplication::primaryScreen()
                                ->grabWindow(std::stoul(helpId))
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        Click(CLIPBOARD_BUTTON);
        Answer(PROGRAM_BOX, "Return");
        ExpectPlacementRestored();
        QImage picture;
        ASSERT_TRUE(
            WaitUntil([&] { return !(picture = QGuiApplication::clipboard()->image()).isNull(); }, 5));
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
    Answer(PICTURE_DIALOG, "Return", "screens");
    ExpectPlacementRestored();

    const fs::path file = work / "screens";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(file); }, 5)) << "no file under the typed name";
    EXPECT_FALSE(fs::exists(work / "screens.bmp"));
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
    Answer(PRINT_BOX, "Return");  // "Print ?"
    Answer(PRINT_BOX, "Return");  // no printer: write a PDF instead?
    Answer(PDF_DIALOG, "Return", "page");
    Answer(PROGRAM_BOX, "Return");  // "Print Data Print"
    ExpectPlacementRestored();

    std::ifstream file(work / "page", std::ios::binary);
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
    Answer(PICTURE_DIALOG, "Escape");
    ExpectPlacementRestored();

    Click(PRINT_BUTTON);
    Answer(PRINT_BOX, "Escape");
    ExpectPlacementRestored();

    Click(PRINT_BUTTON);
    Answer(PRINT_BOX, "Return");
    Answer(PRINT_BOX, "Escape");
    ExpectPlacementRestored();

    Click(PRINT_BUTTON);
    Answer(PRINT_BOX, "Return");
    Answer(PRINT_BOX, "Return");
    Answer(PDF_DIALOG, "Escape");
    ExpectPlacementRestored();

    QThread::msleep(500);
    EXPECT_EQ(Files(), filesBefore);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (Shell("command -v xdotool").empty()) {
        std::fprintf(stderr, "xdotool is missing: scripts/install-deps.sh installs it\n");
        return 1;
    }
    if (!StartXvfb()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 1;
    {
        QGuiApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    StopXvfb();
    return result;
}

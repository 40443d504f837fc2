// The real vireo program in a real X window (Xvfb) on the simulated instrument: after start-up the
// screens show the signal where its level and timebase put it, and ending the program closes the
// device.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/LibraryBinding.h"

namespace {

namespace fs = std::filesystem;

pid_t xvfb = -1;
std::string display;

// Starts Xvfb on the first free display number from 90 on and waits for its socket.
bool StartXvfb() {
    for (int number = 90; number < 140; ++number) {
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
            int status = 0;
            if (waitpid(xvfb, &status, WNOHANG) == xvfb) break;  // lost the race for this number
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

// Waits for a child for at most `seconds`; returns its exit status, or -1 when it did not end.
int WaitFor(pid_t child, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        QThread::msleep(50);
    }
    return -1;
}

constexpr QRgb GRID = qRgb(100, 100, 100);
constexpr QRgb WHITE = qRgb(255, 255, 255);

struct Box {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    int pixels = 0;
    bool Empty() const { return right < 0; }
};

bool IsBlack(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && (image.pixel(x, y) & 0xFFFFFF) == 0;
}

// The bounding box of the grey grid pixels on the black screens (the dotted grid has black
// neighbours; grey elsewhere on the desktop does not): the main screen over the overview strip.
Box GridBox(const QImage& image) {
    Box box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (GRID & 0xFFFFFF) &&
                (IsBlack(image, x - 1, y) || IsBlack(image, x + 1, y))) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                box.pixels += 1;
            }
    return box;
}

QImage Screenshot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::string> folders = vireo::LibrarySearchFolders();
        buildFolder = fs::path(folders.at(1)).parent_path();
        work = fs::temp_directory_path() / ("vireo-e2e-" + std::to_string(getpid()));
        fs::create_directories(work);
        marker = work / "device-closed";
        // A stored calibration, so that the first start does not calibrate the unit first.
        std::ofstream config(work / "Vireo.ini", std::ios::binary);
        for (int line = 0; line < 8; ++line) config << " 127 \r\n";
        config << " 1 \r\n";
    }
    void TearDown() override {
        if (program > 0 && WaitFor(program, 0) == -1) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
        fs::remove_all(work);
    }

    void StartProgram(const std::string& simulatorOptions) {
        const fs::path probe = buildFolder / "tests" / "libvireo_closeprobe.so";
        const std::string device = probe.string() + ":" + simulatorOptions;
        const std::string vireo = (buildFolder / "bin" / "vireo").string();
        const std::string target = (buildFolder / "lib" / "libvireosim.so").string();
        program = fork();
        if (program == 0) {
            fs::current_path(work);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("VIREO_CLOSEPROBE_TARGET", target.c_str(), 1);
            setenv("VIREO_CLOSEPROBE_MARKER", marker.c_str(), 1);
            execl(vireo.c_str(), vireo.c_str(), "--device", device.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // Waits for the screens (past the splash) and returns a screenshot with the grid found.
    QImage WaitForScreens(Box& grid) {
        QImage image;
        for (int attempt = 0; attempt < 60; ++attempt) {
            QThread::msleep(500);
            image = Screenshot();
            grid = GridBox(image);
            // The scope screens' dotted grids have thousands of grey pixels.
            if (grid.pixels > 2000 && grid.right - grid.left > 200) {
                QThread::msleep(1000);  // a few captures more
                image = Screenshot();
                grid = GridBox(image);
                return image;
            }
        }
        return image;
    }

    fs::path buildFolder, work, marker;
    pid_t program = -1;
};

TEST_F(EndToEndTest, ScreensShowTheSignalAndEndingClosesTheDevice) {
    // A 10 kHz square wave of 5 V: at 5 V/div it swings one division either side of the centre,
    // and at 10 us/div the overview strip holds exactly one period.
    StartProgram("a=square,a.freq=10000,a.amp=5,ideal");
    Box grid;
    QImage image = WaitForScreens(grid);
    image.save(QString::fromStdString((fs::path(std::getenv("VIREO_TEST_OUTPUT") ? std::getenv("VIREO_TEST_OUTPUT") : "/tmp") / "e2e-screens.png").string()));
    ASSERT_FALSE(grid.Empty()) << "no scope screen appeared";
    // Grey pixels per row: the main screen's solid centre axis is the fullest row of its upper
    // part; its grid spans four divisions above the axis. The strip lies below the main screen.
    std::vector<int> greyPerRow(static_cast<size_t>(grid.bottom + 1), 0);
    for (int y = grid.top; y <= grid.bottom; ++y)
        for (int x = grid.left; x <= grid.right; ++x)
            greyPerRow[static_cast<size_t>(y)] += (image.pixel(x, y) & 0xFFFFFF) == (GRID & 0xFFFFFF);
    auto fullestRow = [&](int from, int to) {
        int best = from;
        for (int y = from; y <= to; ++y)
            if (greyPerRow[static_cast<size_t>(y)] > greyPerRow[static_cast<size_t>(best)]) best = y;
        return best;
    };
    const int height = grid.bottom - grid.top;
    const int mainAxis = fullestRow(grid.top, grid.top + height * 3 / 4);
    const double division = (mainAxis - grid.top) / 4.0;
    const int mainBottom = mainAxis + static_cast<int>(4 * division);
    const int stripTop = mainBottom + 4;
    ASSERT_LT(stripTop, grid.bottom);
    const int stripCentre = fullestRow(stripTop, grid.bottom);

    // The main screen shows the first 5 us after the trigger: the high level, one division above
    // the centre line.
    std::vector<int> rows;
    for (int x = grid.left + 20; x <= grid.right - 20; ++x)
        for (int y = grid.top; y < mainBottom; ++y)
            if ((image.pixel(x, y) & 0xFFFFFF) == (WHITE & 0xFFFFFF)) rows.push_back(y);
    ASSERT_GT(rows.size(), 100u) << "no trace on the main screen";
    std::nth_element(rows.begin(), rows.begin() + static_cast<long>(rows.size() / 2), rows.end());
    const double level = (mainAxis - rows[rows.size() / 2]) / division;
    EXPECT_GT(level, 0.8);
    EXPECT_LT(level, 1.2);

    // The strip holds one period: high for about half of it, then low. Columns where the trace is
    // only above or only below the centre line are counted; a change between them is an edge.
    int high = 0, low = 0, edges = 0, previous = 0;
    for (int x = grid.left + 2; x <= grid.right - 2; ++x) {
        bool up = false, down = false;
        for (int y = stripTop; y <= grid.bottom; ++y) {
            if ((image.pixel(x, y) & 0xFFFFFF) != (WHITE & 0xFFFFFF)) continue;
            up |= y < stripCentre - 2;
            down |= y > stripCentre + 2;
        }
        if (up == down) continue;
        const int now = up ? 1 : -1;
        (up ? high : low) += 1;
        if (previous != 0 && now != previous) edges += 1;
        previous = now;
    }
    const int width = grid.right - grid.left;
    EXPECT_GT(high, width / 3);
    EXPECT_GT(low, width / 3);
    EXPECT_EQ(edges, 1) << "one period of 10 kHz at 10 us/div falls once inside the strip";

    kill(program, SIGTERM);
    EXPECT_EQ(WaitFor(program, 10), 0);
    program = -1;
    EXPECT_TRUE(fs::exists(marker)) << "the device was not closed";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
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

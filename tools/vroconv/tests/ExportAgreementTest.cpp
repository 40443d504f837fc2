// The program's "Export PNG..." after loading a waveform file against vroconv's --png on the same
// file: the picture names the window size it was laid out for, and vroconv given that size draws
// the same picture, byte for byte, whatever the program showed before the load.
#include <QImage>
#include <QTest>
#include <cmath>
#include <cstdio>

#include "FileTestSupport.h"
#include "VroconvRun.h"
#include "WidgetFixture.h"
#include "files/ScreensPng.h"
#include "files/WaveformFile.h"

namespace vireo::test {

namespace {

QImage Decoded(const std::string& png) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
    return image;
}

// Where two pictures differ, for a failure message: their sizes, or how many pixels and the first.
std::string PictureDifference(const std::string& first, const std::string& second) {
    const QImage a = Decoded(first), b = Decoded(second);
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    int count = 0;
    std::string where;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF) && count++ == 0)
                where = std::to_string(x) + "," + std::to_string(y);
    if (count == 0) return "the same pixels, other bytes";
    return std::to_string(count) + " pixels differ, the first at " + where;
}

// A file's settings beside the defaults: what the program shows after loading it.
struct Shown {
    const char* name;
    int32_t timebase, showB, dualWindow, xyMode, mathAdd, fftView, windowPosition;
};
const Shown FILES[] = {
    {"dual window, both channels, frame moved", 16, 1, 1, 0, 0, 0, 40},
    {"single window, CH.A alone", 16, 0, 0, 0, 0, 0, 0},
    {"rolling at 2 s/div", 26, 1, 0, 0, 0, 0, 0},
    {"X-Y", 16, 1, 1, 1, 0, 0, 0},
    {"sum of the channels", 16, 1, 1, 0, 1, 0, 70},
    {"spectrum", 14, 0, 1, 0, 0, 1, 0},
};

}  // namespace

class ExportAgreementTest : public ScopeWindowsTest {
protected:
    // A record of its own for each file, unlike the one shown before the load.
    void Record(int seed) {
        for (int i = 0; i < FILE_RAW_ENTRIES; ++i) {
            s.rawSamplesA[i] = 128 + static_cast<int>(std::lround(100 * std::sin(i * 0.013 * (seed + 2))));
            s.rawSamplesB[i] = 60 + (i / (20 + 7 * seed)) % 2 * 90;
        }
        for (int i = 0; i < FILE_DISPLAY_ENTRIES; ++i)
            s.rollSamplesA[i] = 40 + (i * (seed + 3)) % 170, s.rollSamplesB[i] = 210 - i % 9;
    }
    std::string WriteFile(const Shown& file, int seed) {
        s.timebaseIndex = file.timebase, s.timebaseB = file.timebase - 4;
        s.showA = 1, s.showB = file.showB, s.xyMode = file.xyMode, s.mathAdd = file.mathAdd, s.mathSub = 0;
        s.dualWindow = file.dualWindow, s.fftView = file.fftView, s.windowPosition = file.windowPosition;
        s.positionA = 110 + seed, s.positionB = 150;
        scope->ApplySettingsToControls();
        Record(seed);
        const std::string path = workFolder / ("file" + std::to_string(seed) + ".vro");
        std::string error;
        EXPECT_TRUE(WriteWaveformFile(path, error)) << error;
        return path;
    }
    // The program as a user leaves it before loading: another view and other traces on the screens.
    void ShowSomethingElse() {
        for (const char* key : {"line", "linear", "gride", "probe2"}) Toolbar(key);
        s.timebaseIndex = 12, s.showB = 1, s.mathSub = 1, s.positionA = 40;
        for (int i = 0; i < SAMPLES_PER_BLOCK; ++i) s.rawSamplesA[i] = 255 - i % 200, s.rawSamplesB[i] = 3;
        scope->ApplySettingsToControls();
        scope->RefreshScreens();
    }
    void ResizeMain(int width, int height) {
        main->resize(width, height);
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->size() == QSize(width, height); }))
            << "the main window stayed at " << main->width() << "x" << main->height();
    }
};

// Inner sizes: the window as it opens where no window manager frames it, as it opens inside a
// frame of one pixel and a title bar, and enlarged by the user.
TEST_F(ExportAgreementTest, LoadedFileExportsWhatVroconvDrawsAtTheNamedSize) {
    const QSize sizes[] = {main->size(), QSize(465, 376), QSize(612, 503)};
    int seed = 0;
    for (const QSize& size : sizes) {
        ResizeMain(size.width(), size.height());
        for (const Shown& file : FILES) {
            SCOPED_TRACE(std::string(file.name) + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            const std::string loaded = WriteFile(file, ++seed);
            fileName = loaded;
            ShowSomethingElse();
            Toolbar("load");
            ASSERT_TRUE(messages.empty()) << messages.front();

            const std::string exported = workFolder / "exported.png";
            fileName = exported;
            Menu("mnu_export_png");
            ASSERT_TRUE(messages.empty()) << messages.front();
            const std::string program = ReadBytes(exported);
            const QString named = Decoded(program).text(WINDOW_SIZE_KEY);
            EXPECT_EQ(named, QString("%1x%2").arg(size.width()).arg(size.height()));

            const std::string drawn = workFolder / "vroconv.png";
            const ToolRun run =
                Vroconv(Quoted(loaded) + " --png " + Quoted(drawn) + " --size " + named.toStdString());
            ASSERT_EQ(run.status, 0) << run.output;
            const std::string tool = ReadBytes(drawn);
            EXPECT_TRUE(program == tool) << PictureDifference(program, tool);
            ClearQuestions();
        }
    }
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}

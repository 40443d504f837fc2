// vroconv on files written by the program: its verdicts, its CSV, and its pictures against the
// program's own windows.
#include <QImage>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "FileTestSupport.h"
#include "VroconvRun.h"
#include "WidgetFixture.h"
#include "files/WaveformFile.h"

namespace vireo::test {

namespace {

// Splits on bare commas with no handling of quotes, so a cell holding a comma would come apart. A
// newline at the end of the text adds no row, a blank line gives a row with no cells, and an empty
// last cell is dropped, because getline finds nothing left to read after the final comma.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// Text that does not start with a number comes back as 0, so a wrong cell shows up as a wrong
// value rather than as an error.
double Number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// The widget's picture as the user sees it, against a region of the PNG; the first differing
// pixel, or an empty string.
std::string Difference(const QImage& shown, const QImage& png, int top) {
    // The PNG may be larger than the screen, since one picture can hold two screens, but it must
    // cover the compared region: pixel() has no valid answer outside an image.
    if (png.width() < shown.width() || png.height() < top + shown.height())
        return "the PNG is too small for the screen";
    // The mask drops the alpha byte, so a grabbed widget and a decoded PNG are compared by colour
    // alone.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) != (png.pixel(x, top + y) & 0xFFFFFF))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// Where two PNG files' pictures differ, for a failure message.
std::string PictureDifference(const std::string& first, const std::string& second) {
    QImage a, b;
    a.loadFromData(reinterpret_cast<const uchar*>(first.data()), static_cast<int>(first.size()), "PNG");
    b.loadFromData(reinterpret_cast<const uchar*>(second.data()), static_cast<int>(second.size()), "PNG");
    // Sizes are compared first because Difference accepts a second picture larger than the first.
    // A size of 0x0 in the message means that those bytes did not decode as a PNG.
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    const std::string pixels = Difference(a, b, 0);
    // Equal pixels can still come with unequal bytes, for instance from other compression or text
    // entries in the PNG, and the message tells that case apart.
    return pixels.empty() ? "the same pixels, other bytes" : pixels;
}

}  // namespace

// The tests set the fixture's settings and samples in s, save them with Write and run the built
// vroconv on the result. The file holds the state at the moment of the Write call, so whatever a
// case needs must be set before it.
class VroconvTest : public ScopeWindowsTest {
protected:
    std::string Write(const std::string& name) {
        const std::string path = workFolder / name;
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion can stand only in a function
        // returning void. A failed write is recorded and the test runs on with the path.
        EXPECT_TRUE(WriteWaveformFile(path, error)) << error;
        return path;
    }
    // Channel A becomes a sine between 37 and 217 with a period of about 126 samples. Channel B is
    // a square wave that changes every 45 samples: 70 for samples 0 to 44, 130 for 45 to 89, then
    // 70 again. The roll samples are left alone.
    void Capture() {
        for (int i = 0; i < SAMPLES_PER_BLOCK; ++i) {
            s.rawSamplesA[i] = 127 + static_cast<int>(std::lround(90 * std::sin(i * 0.05)));
            s.rawSamplesB[i] = 70 + (i / 45) % 2 * 60;
        }
    }
};

TEST_F(VroconvTest, CheckSaysWhetherAndWhy) {
    const std::string good = Write("good.vro");
    ToolRun run = Vroconv(Quoted(good) + " --check");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, good + ": valid waveform file\n");

    std::string text = ReadBytes(good);
    // The first " 10 " in the file has to be the timebase, which rests on the fixture's starting
    // settings. If they change so that no " 10 " is found, replace throws std::out_of_range. The
    // new text is as long as the old, so nothing else in the file moves.
    text.replace(text.find(" 10 "), 4, " 41 ");  // line 2, the timebase
    WriteBytes(workFolder / "bad.vro", text);
    // Asking for a CSV along with the check shows that a rejected file yields no output, not
    // merely a bad status.
    run = Vroconv(Quoted(workFolder / "bad.vro") + " --check --csv " + Quoted(workFolder / "bad.csv"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("line 2: 41 is outside 0..35 (timebaseIndex)"), std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(workFolder / "bad.csv"));

    // Status 2 stands for a command line that cannot be used: no file, no action, an option
    // without its value, a refused size or an unknown option. Status 1 above is for a file that
    // fails the check.
    for (const char* arguments :
         {"", "--check", "x.vro", "x.vro --png", "x.vro --png a.png --size 5x5", "x.vro --nope"})
        EXPECT_EQ(Vroconv(arguments).status, 2) << arguments;
    run = Vroconv("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--check", "--csv", "--png", "--size"})
        EXPECT_NE(run.output.find(option), std::string::npos) << option;
}

// Without --size the screens are laid out for the main window as the program opens it, frame and
// all where no window manager adds one, and the help names that size.
TEST_F(VroconvTest, DefaultSizeIsTheMainWindowsOwn) {
    const QSize box = main->frameGeometry().size();
    const std::string opened = std::to_string(box.width()) + "x" + std::to_string(box.height());
    const ToolRun help = Vroconv("--help");
    EXPECT_NE(help.output.find("(default " + opened + ","), std::string::npos) << help.output;

    Capture();
    const std::string file = Write("opened.vro");
    // The first run leaves --size out and the second names the opened size; the two pictures must
    // then agree byte for byte.
    ASSERT_EQ(Vroconv(Quoted(file) + " --png " + Quoted(workFolder / "default.png")).status, 0);
    ASSERT_EQ(
        Vroconv(Quoted(file) + " --png " + Quoted(workFolder / "opened.png") + " --size " + opened).status,
        0);
    const std::string byDefault = ReadBytes(workFolder / "default.png"),
                      bySize = ReadBytes(workFolder / "opened.png");
    EXPECT_TRUE(byDefault == bySize) << PictureDifference(byDefault, bySize);
}

TEST_F(VroconvTest, CsvHoldsTheRecordInSecondsAndVolts) {
    struct Case {
        const char* name;
        int32_t timebase, showA, showB, mathAdd;
        const char* header;
        double step;  // seconds between rows
    };
    // A row is normally a fiftieth of a division, so 1 ms/div gives 20 µs. At 5 ns/div that would
    // be 0.1 ns, finer than the sampling, and the step stays at the 10 ns between samples. In the
    // sum case showB is 0, yet CH.B is expected, because the sum needs both channels.
    const Case cases[] = {
        {"A alone at 1 ms/div", 16, 1, 0, 0, "time (s),CH.A (V)", 1e-3 / 50},
        {"B alone at 5 ns/div", 0, 0, 1, 0, "time (s),CH.B (V)", 1e-8},  // 100 MS/s
        {"both for the sum", 16, 1, 0, 1, "time (s),CH.A (V),CH.B (V)", 1e-3 / 50},
        {"roll at 2 s/div", 26, 1, 1, 0, "time (s),CH.A (V),CH.B (V)", 2.0 / 50},
    };
    // Channel A unscaled at position 0, 1 V/div behind a 10:1 probe; B grounded at 5 V/div.
    s.positionA = 0, s.voltsDivA = 6, s.probeFactor = 10;
    s.positionB = 100, s.couplingB = COUPLING_GND, s.voltsDivB = 8;
    // Channel A's ramp gives neighbouring rows different values, so a shift by one row is noticed.
    // Channel B's 255 must not reach the CSV in block mode, where a grounded channel reads 0 V.
    for (int i = 0; i < FILE_RAW_ENTRIES; ++i) s.rawSamplesA[i] = i % 64, s.rawSamplesB[i] = 255;
    for (int i = 0; i < FILE_DISPLAY_ENTRIES; ++i) s.rollSamplesA[i] = 100 - i % 50, s.rollSamplesB[i] = 132;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These must be set before Write below, which saves the state as it is then.
        s.timebaseIndex = c.timebase, s.showA = c.showA, s.showB = c.showB, s.mathAdd = c.mathAdd;
        const std::string csv = workFolder / "record.csv";
        const ToolRun run = Vroconv(Quoted(Write("record.vro")) + " --csv " + Quoted(csv));
        ASSERT_EQ(run.status, 0) << run.output;
        const auto rows = CsvRows(ReadBytes(csv));
        // One header row and 500 samples.
        ASSERT_EQ(rows.size(), 501u);
        std::string header;
        for (const std::string& cell : rows[0]) header += (header.empty() ? "" : ",") + cell;
        EXPECT_EQ(header, c.header);
        const bool roll = c.timebase >= FIRST_ROLL_TIMEBASE;
        // The first and last rows, the second, and one in between. The index is that of the
        // sample, so the header shifts the row by one.
        for (int i : {0, 1, 37, 499}) {
            const auto& row = rows[static_cast<size_t>(i) + 1];
            // The fixed part of the tolerance serves row 0, where the relative part is zero.
            EXPECT_NEAR(Number(row[0]), i * c.step, 1e-12 + i * c.step * 1e-8) << i;
            // Volts from 0 V on the position marker, a converter count worth 1.0254 / 32 of a division
            // (the calibration's gain at the centre; at position 0 a block is not rescaled). The
            // grounded block is flat at 0 V; grounded roll samples lie the calibration's offset
            // margin of 5 corrected counts below 0 V.
            const double k = 1 + 2 * 127 / 10000.0;
            // In block mode, row 37 holds 37 counts: 37 * 1.0254 * 10 / 32 = 11.856 V. Rolling, it
            // holds 63 counts, which gives 20.188 V.
            const double voltsA = (roll ? 100 - i % 50 : i % 64) * k * 1.0 * 10 / 32;
            // Rolling, B is the same in each row: 32 counts above its position of 100 give (32 *
            // 1.0254 + 5) * 50 / 32 = 59.08 V. The probe factor of 10 applies to this channel too.
            const double voltsB = roll ? ((132 - 100) * k + 5) * 5.0 * 10 / 32 : 0.0;
            // Six significant digits.
            auto digits = [](double volts) { return 1e-5 + std::abs(volts) * 5e-6; };
            // Column 0 is the time. The index moves on only past a channel that is present, so B
            // is found in column 1 when alone and in column 2 after A.
            size_t column = 1;
            if (c.showA || c.mathAdd) {
                EXPECT_NEAR(Number(row[column++]), voltsA, digits(voltsA)) << i;
            }
            if (c.showB || c.mathAdd) {
                EXPECT_NEAR(Number(row[column++]), voltsB, digits(voltsB)) << i;
            }
        }
    }
}

TEST_F(VroconvTest, PngIsWhatTheProgramShowsAfterLoadingTheFile) {
    struct Case {
        const char* name;
        int32_t dualWindow, showB, windowPosition;
    };
    const Case cases[] = {
        {"dual window with its frame", 1, 1, 40},
        {"single window", 0, 0, 0},
    };
    Capture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.dualWindow = c.dualWindow, s.showB = c.showB, s.windowPosition = c.windowPosition;
        s.timebaseIndex = 16, s.timebaseB = 12;
        scope->ApplySettingsToControls();
        // fileName is the answer the file dialog will get, so it must be set before the load is
        // triggered.
        fileName = Write("shown.vro");
        Toolbar("load");
        ASSERT_TRUE(messages.empty());

        const std::string png = workFolder / "shown.png";
        // This is the window's inner size, without any frame, taken after the load.
        const std::string size = std::to_string(main->width()) + "x" + std::to_string(main->height());
        const ToolRun run = Vroconv(Quoted(fileName) + " --png " + Quoted(png) + " --size " + size);
        ASSERT_EQ(run.status, 0) << run.output;
        const QImage image(QString::fromStdString(png));
        ASSERT_FALSE(image.isNull());
        if (c.dualWindow) {
            ASSERT_TRUE(main->picture1()->isVisible());
            // In the dual window one PNG holds both screens, the second as far below the first as
            // it stands in the main window. Rows between the two screens are not compared.
            EXPECT_EQ(Difference(main->picture1()->grab().toImage(), image, 0), "");
            EXPECT_EQ(Difference(main->picture2()->grab().toImage(), image,
                                 main->picture2()->y() - main->picture1()->y()),
                      "");
        } else {
            ASSERT_TRUE(main->picture3()->isVisible());
            EXPECT_EQ(Difference(main->picture3()->grab().toImage(), image, 0), "");
            // Difference would accept a taller PNG, so the height is checked on its own.
            EXPECT_EQ(image.height(), main->picture3()->height());
        }
    }
}

TEST_F(VroconvTest, ProgramExportsWhatVroconvWritesForTheSameFile) {
    struct Case {
        const char* name;
        int32_t timebase, dualWindow, showB, windowPosition;
    };
    const Case cases[] = {
        {"dual window with its frame", 16, 1, 1, 40},
        {"single window", 16, 0, 0, 0},
        {"rolling at 2 s/div", 26, 0, 1, 0},
    };
    Capture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.timebaseIndex = c.timebase, s.timebaseB = 12;
        s.dualWindow = c.dualWindow, s.showB = c.showB, s.windowPosition = c.windowPosition;
        scope->ApplySettingsToControls();
        for (int i = 0; i < ROLL_LENGTH; ++i)
            s.rollSamplesA[i] = 30 + i % 190, s.rollSamplesB[i] = 200 - i % 7;
        s.rollEmptyA = s.rollEmptyB = 0;  // a roll trace recorded to its end
        // The samples were written straight into s, so the screens are redrawn before the live
        // export.
        scope->RefreshScreens();
        const std::string file = Write("shown.vro");

        // What the screens show now, live and after loading the file, against vroconv on the file.
        auto exportBoth = [&](const std::string& stem) {
            // Overwrites fileName, so the load between the two exports has to set it again.
            fileName = workFolder / (stem + ".csv");
            Menu("mnu_export_csv");
            EXPECT_EQ(dialogs.back().title, "Export CSV");
            fileName = workFolder / (stem + ".png");
            Menu("mnu_export_png");
            EXPECT_EQ(dialogs.back().title, "Export PNG");
        };
        exportBoth("live");
        fileName = file;
        Toolbar("load");
        exportBoth("loaded");
        ASSERT_TRUE(messages.empty());

        const std::string size = std::to_string(main->width()) + "x" + std::to_string(main->height());
        const ToolRun run = Vroconv(Quoted(file) + " --csv " + Quoted(workFolder / "tool.csv") + " --png " +
                                    Quoted(workFolder / "tool.png") + " --size " + size);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string csv = ReadBytes(workFolder / "tool.csv"), png = ReadBytes(workFolder / "tool.png");
        // Two empty results would compare equal below, so vroconv's output must first be shown to
        // hold something.
        ASSERT_FALSE(csv.empty());
        ASSERT_FALSE(png.empty());
        for (const char* stem : {"live", "loaded"}) {
            EXPECT_TRUE(ReadBytes(workFolder / (std::string(stem) + ".csv")) == csv) << stem;
            const std::string exported = ReadBytes(workFolder / (std::string(stem) + ".png"));
            EXPECT_TRUE(exported == png) << stem << ": " << PictureDifference(exported, png);
        }
    }
}

TEST_F(VroconvTest, FailedExportIsReportedAndWritesNothing) {
    // A folder stands where the file would go: it cannot be replaced.
    const std::string blocked = workFolder / "taken.csv";
    std::filesystem::create_directory(blocked);
    fileName = blocked;
    Menu("mnu_export_csv");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(requests[0].title, "Export CSV");
    EXPECT_NE(messages[0].find(blocked), std::string::npos) << messages[0];
    EXPECT_TRUE(std::filesystem::is_directory(blocked));

    // The parent folder does not exist, and the export must fail without creating it.
    fileName = workFolder / "no such folder/picture.png";
    Menu("mnu_export_png");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(requests[1].title, "Export PNG");
    // Looks for temporary files left beside the targets, without entering subfolders. The search
    // covers the whole path, so the work folder's own path must not contain ".tmp".
    for (const auto& entry : std::filesystem::directory_iterator(workFolder))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
    EXPECT_FALSE(std::filesystem::exists(workFolder / "no such folder"));

    fileName.clear();  // cancelled
    Menu("mnu_export_png");
    // Cancelling is not a failure: the count stays at the two messages from before.
    EXPECT_EQ(messages.size(), 2u);
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}

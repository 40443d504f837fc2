/*
 * Fills the raw sample buffers with known waveforms, runs RefreshScreens against a recording host,
 * and checks three results: the corrected samples in the display buffers, the pixels on the
 * surfaces and the order of the refresh calls. Raw samples are input only; correction writes to
 * displayA and displayB, from which the traces are drawn. The spectrum tests skip the refresh for
 * the most part, filling displayA or the FFT output directly and reading levels from MAIN_SEGMENT
 * onwards in correctedA or correctedB. DeriveSettings must run after a mode flag changes and
 * before the refresh that should show it.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "StateFixture.h"
#include "acquisition/DerivedSettings.h"
#include "common/Messages.h"
#include "display/FftView.h"
#include "display/SampleConversion.h"
#include "display/ScreenRefresh.h"
#include "plotdraw.h"

namespace vireo::test {

namespace {

// The tests look for trace A in white, trace B in magenta and a combined trace in cyan.
constexpr uint32_t WHITE = 0xFFFFFF, MAGENTA = 0xFF00FF, CYAN = 0x00FFFF;

// Keeps the pictures in call order, so a test can check that the overview is refreshed before the
// main screen.
struct RecordingHost : DisplayHost {
    void RefreshPicture(Picture picture) override { refreshed.push_back(picture); }
    void FftViewSwitchedOff() override { ++fftOff; }
    std::vector<Picture> refreshed;
    int fftOff = 0;
};

// Returns a copy, so a picture can still be compared after a later refresh has drawn over the
// surface.
std::vector<uint32_t> PixelsOf(const ScreenSurface& surface) {
    return std::vector<uint32_t>(surface.Pixels(), surface.Pixels() + surface.Width() * surface.Height());
}

int CountColour(const ScreenSurface& surface, uint32_t colour) {
    std::vector<uint32_t> pixels = PixelsOf(surface);
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
}

// Record and surface must agree in size, because the plot functions take the geometry from the
// record and draw on the surface.
void SetScreenSize(GraphRecord& record, ScreenSurface& surface, int width, int height, int margin) {
    record.width = width;
    record.height = height;
    record.marginLeft = record.marginRight = record.marginTop = record.marginBottom = margin;
    surface.Resize(width, height);
}

}  // namespace

class DisplayTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        // An overlay stays registered after its test ends, and one of them captures a local
        // counter by reference, so it has to go before the next refresh.
        ClearSingleScreenOverlays();
        SetScreenSize(s.mainGraph, screens.picture1, 520, 420, 10);
        SetScreenSize(s.overviewGraph, screens.picture2, 520, 80, 5);
        SetScreenSize(s.secondGraph, screens.picture3, 520, 420, 10);
        for (ScreenSurface* surface : {&screens.picture1, &screens.picture2, &screens.picture3}) surface->Clear();
        DeriveSettings();
        // A is a sine of 60 counts around 127 with a period of about 126 samples; B is a square
        // wave that switches between 100 and 150 every 25 samples.
        for (int i = 0; i < SAMPLES_PER_BLOCK; ++i) {
            s.rawSamplesA[i] = 127 + static_cast<int>(std::lround(60 * std::sin(i * 0.05)));
            s.rawSamplesB[i] = 100 + (i / 25) % 2 * 50;
        }
    }
    void Refresh() { RefreshScreens(host); }
    RecordingHost host;
};

TEST(SampleConversionTest, CorrectionOfOneSample) {
    struct Case {
        int32_t raw, position, ground, corrected;
    };
    // The gain grows with the position: 200 stays 200 at 0 and becomes 205 at 127, while 100
    // becomes 105 at 254. Results are limited to 0 to 256, so the top is 256 and not 255. A
    // grounded channel returns its position whatever the raw value is.
    const Case cases[] = {
        {200, 127, 0, 205}, {250, 127, 0, 256}, {255, 127, 0, 256}, {0, 127, 0, 0},
        {200, 0, 0, 200},   {37, 0, 0, 37},     {30, 127, 1, 127},  {200, 40, 1, 40},
        {-20, 127, 0, 0},   {100, 254, 0, 105}, {39, 127, 0, 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorrectSample(c.raw, c.position, c.ground), c.corrected)
            << c.raw << " at " << c.position << " ground " << c.ground;
}

TEST_F(DisplayTest, RefreshNeverChangesTheCapturedSamples) {
    s.stopped = 1;
    RawBuffer capturedA = s.rawSamplesA, capturedB = s.rawSamplesB;
    Refresh();
    std::vector<uint32_t> first = PixelsOf(screens.picture1);
    // If a refresh wrote corrected values back to the raw buffer, the gain would build up (200,
    // 205, 210) and the picture would drift.
    for (int i = 0; i < 5; ++i) Refresh();
    EXPECT_EQ(PixelsOf(screens.picture1), first);
    EXPECT_EQ(s.rawSamplesA, capturedA);
    EXPECT_EQ(s.rawSamplesB, capturedB);

    s.fftView = 1;
    Refresh();
    Refresh();
    EXPECT_EQ(s.rawSamplesA, capturedA);
}

TEST_F(DisplayTest, GroundedChannelIsFlatAtItsPosition) {
    s.groundA = 1;
    s.positionA = 127;
    s.dualWindow = 0;
    Refresh();
    for (int i = 0; i < SAMPLES_PER_SCREEN; ++i) ASSERT_EQ(s.displayA[i], 127) << i;
    EXPECT_EQ(s.rawSamplesA[0], 127 + 0);  // the capture itself keeps its samples
    // Sample 0 of the sine is 127 anyway; sample 40 is about 182, so it shows that grounding did
    // not flatten the capture.
    EXPECT_NE(s.rawSamplesA[40], 127);
}

TEST_F(DisplayTest, DualViewMatchesThePlotdrawCallsItStandsFor) {
    s.showB = 1;
    DeriveSettings();
    Refresh();
    EXPECT_EQ(host.refreshed, (std::vector<Picture>{Picture::Overview, Picture::Main}));

    // The same picture drawn directly.
    ScreenSurface reference;
    reference.Resize(520, 420);
    // A copy is used because the trace colour changes between the calls. The call order matters
    // too: later drawing covers earlier pixels, so the grid comes first and trace B last.
    GraphRecord record = s.mainGraph;
    graph_gride(reference.Surface(), &record);
    graph_gride_1(reference.Surface(), &record, 127, 127, MODE_AB);
    record.traceColor = COLOR_A;
    graph_sin(reference.Surface(), &record, &s.displayA[MAIN_SEGMENT]);
    record.traceColor = COLOR_B;
    graph_sin(reference.Surface(), &record, &s.displayB[MAIN_SEGMENT]);
    EXPECT_EQ(PixelsOf(screens.picture1), PixelsOf(reference));
    EXPECT_GT(CountColour(screens.picture2, WHITE), 0);
    EXPECT_GT(CountColour(screens.picture2, MAGENTA), 0);
}

TEST_F(DisplayTest, DualSumShowsChannelsOnTheStripAndOnlyTheSumOnTheMainScreen) {
    s.mathAdd = 1;
    DeriveSettings();
    ASSERT_EQ(s.channelMode, MODE_ADD);
    Refresh();
    EXPECT_GT(CountColour(screens.picture2, WHITE), 0);
    EXPECT_GT(CountColour(screens.picture2, MAGENTA), 0);
    EXPECT_GT(CountColour(screens.picture1, CYAN), 0);
    // Only the marker triangles are white or magenta on the main screen.
    ScreenSurface markers;
    markers.Resize(520, 420);
    graph_gride_1(markers.Surface(), &s.mainGraph, 127, 127, MODE_ADD);
    EXPECT_EQ(CountColour(screens.picture1, WHITE), CountColour(markers, WHITE));
    EXPECT_EQ(CountColour(screens.picture1, MAGENTA), CountColour(markers, MAGENTA));
}

TEST_F(DisplayTest, SingleViewCombinations) {
    s.dualWindow = 0;
    s.mathAdd = 1;
    DeriveSettings();
    DisplayBuffer before = s.displayB;
    Refresh();
    std::vector<int32_t> correctedB(SAMPLES_PER_SCREEN);
    for (int i = 0; i < SAMPLES_PER_SCREEN; ++i) {
        int32_t a = CorrectSample(s.rawSamplesA[i], s.positionA, 0);
        int32_t b = CorrectSample(s.rawSamplesB[i], s.positionB, 0);
        // Taking off 128 keeps the sum centred: 128 plus 128 gives 128, not 256. The sum replaces
        // A in displayA, while displayB keeps B's own corrected samples.
        ASSERT_EQ(s.displayA[i], a + b - 128) << i;
        ASSERT_EQ(s.displayB[i], b) << i;
    }
    (void)before;
    EXPECT_EQ(host.refreshed, (std::vector<Picture>{Picture::Single}));
    EXPECT_GT(CountColour(screens.picture3, CYAN), 0);
}

TEST_F(DisplayTest, SingleOverlayDrawsAfterTheTraces) {
    s.dualWindow = 0;
    int calls = 0;
    AddSingleScreenOverlay([&] {
        ++calls;
        // Checked inside the callback, since only there can the test see what was already drawn
        // when the overlay ran.
        EXPECT_GT(CountColour(screens.picture3, WHITE), 0);
    });
    Refresh();
    EXPECT_EQ(calls, 1);
    s.dualWindow = 1;
    Refresh();
    EXPECT_EQ(calls, 1);
}

TEST_F(DisplayTest, ViewChoice) {
    // FFT wins over roll.
    s.timebaseIndex = 25;
    s.fftView = 1;
    DeriveSettings();
    Refresh();
    EXPECT_EQ(host.refreshed, (std::vector<Picture>{Picture::Overview, Picture::Main}));
    // The spectrum view sets its own zoom on the main graph in place of the one derived from the
    // time bases.
    EXPECT_EQ(s.mainGraph.zoomTenths, FFT_MAIN_ZOOM_TENTHS);

    // Roll with a combination keeps the previous picture.
    host.refreshed.clear();
    s.fftView = 0;
    s.rollSamplesA.fill(127);
    Refresh();
    EXPECT_EQ(host.refreshed, (std::vector<Picture>{Picture::Single}));
    std::vector<uint32_t> rollPicture = PixelsOf(screens.picture3);
    for (int32_t* flag : {&s.mathAdd, &s.xyMode, &s.mathSub}) {
        // Clearing all three flags first means each pass tests one combination alone.
        s.mathAdd = s.xyMode = s.mathSub = 0;
        *flag = 1;
        DeriveSettings();
        host.refreshed.clear();
        Refresh();
        EXPECT_TRUE(host.refreshed.empty());
        EXPECT_EQ(PixelsOf(screens.picture3), rollPicture);
    }
}

TEST_F(DisplayTest, AutoSetupLeavesTheDualScreensAlone) {
    Refresh();
    std::vector<uint32_t> before = PixelsOf(screens.picture1);
    host.refreshed.clear();
    s.autoSetupBusy = 1;
    s.mainGraph.hidden = s.overviewGraph.hidden = s.secondGraph.hidden = 1;
    // A flat line at a new level would visibly change the picture if the main screen were drawn
    // again.
    s.rawSamplesA.fill(30);
    Refresh();
    EXPECT_TRUE(host.refreshed.empty());
    EXPECT_EQ(PixelsOf(screens.picture1), before);
    EXPECT_EQ(s.displayA[0], CorrectSample(30, s.positionA, 0));  // the buffers are still rewritten
}

TEST_F(DisplayTest, NoGridStillDrawsAxesAndMarkers) {
    s.mainGraph.gridOn = 0;
    s.rawSamplesA.fill(0);
    s.positionA = 0;
    Refresh();
    ScreenSurface axes;
    axes.Resize(520, 420);
    // Marker levels run opposite to the position, so positionA 0 puts marker A at 254. graph_gride
    // is left out here because the grid is off.
    graph_gride_1(axes.Surface(), &s.mainGraph, 254, 127, MODE_A);
    GraphRecord record = s.mainGraph;
    record.traceColor = COLOR_A;
    graph_sin(axes.Surface(), &record, &s.displayA[MAIN_SEGMENT]);
    EXPECT_EQ(PixelsOf(screens.picture1), PixelsOf(axes));
}

class FftTest : public DisplayTest {};

TEST_F(FftTest, SpectrumLevels) {
    struct Case {
        const char* name;
        int32_t constant;
        int32_t firstLevel;
    };
    // A constant input of 255 is 256 x (128/128) in bin 0, folded with the never-written entry 256:
    // level 2 x 256, scaled by 255 / (4 sqrt(2) x 128).
    const Case cases[] = {{"centre line is flat at 0", 127, 0}, {"full scale lands in bin 0", 255, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.displayA.fill(c.constant);
        ASSERT_TRUE(ComputeSpectrumA());
        // 512 x 255 / 724.08 is 180.3, stored as 180. An input of 127 gives 0 because 127 is
        // subtracted before the transform.
        EXPECT_EQ(correctedA[MAIN_SEGMENT], c.firstLevel);
        for (int b = 1; b < SPECTRUM_LEVELS; ++b) ASSERT_EQ(correctedA[MAIN_SEGMENT + b], 0) << b;
    }
}

TEST_F(FftTest, BinsOfTheLevels) {
    EXPECT_EQ(SpectrumBin(0), 0);
    EXPECT_EQ(SpectrumBin(125), 128);
    // 62 x 128 / 125 is 63.49 and reads bin 63, while level 63 gives 64.51 and reads bin 65. Bin
    // 64 therefore has no level of its own.
    EXPECT_EQ(SpectrumBin(1), 1);
    EXPECT_EQ(SpectrumBin(62), 63);
    // b = 125 reads bin 128, which is its own mirror and is not folded.
    fft.fftOutRe.fill(0);
    fft.fftOutIm.fill(0);
    fft.fftOutRe[128] = 10;
    fft.fftOutIm[128] = -3;
    // No transform runs here: the planted output is read as it stands. Absolute values are added,
    // so -3 counts as 3, and 26 x 0.352 gives 9.
    StoreSpectrumB();
    EXPECT_EQ(correctedB[MAIN_SEGMENT + 125], 9);  // 2 x 10 + 2 x 3, scaled
}

// A sine's spectrum stands in the sine's bin and its peak stays on the screen, up to a sine that
// fills the screen, whatever its phase and wherever it falls between bins.
TEST_F(FftTest, PeakOfASineStaysOnTheScreen) {
    constexpr int32_t TIMEBASE_2MS = 17, VOLTS_1V = 6;
    constexpr double FULL_SCREEN = 127.5;  // counts: the sine touches 0 and 255
    const double secondsPerPoint = s.secondsPerDivTable[TIMEBASE_2MS] / SAMPLES_PER_DIVISION;
    const double twoVoltsOn1V = 2.0 / s.voltsPerDivTable[VOLTS_1V] * COUNTS_PER_DIVISION;
    struct Case {
        const char* name;
        double amplitude;        // counts
        double cyclesPerWindow;  // over the 256 points transformed
        double phase;
        int32_t lowestPeak;
    };
    // A level adds the absolute real and imaginary parts, so it depends on phase. A full-screen
    // sine in its bin gives 4 x 127.5 = 510, about 180 after scaling; at 45 degrees it is larger
    // by the square root of 2, about 254, which still fits.
    const Case cases[] = {
        // Two divisions either side: the level 256 of the unscaled levels, over the top line.
        {"1 kHz, 2 V on 1 V/div at 2mS/div", twoVoltsOn1V, 1000.0 * FFT_POINTS * secondsPerPoint, 0.0, 60},
        {"full screen in its bin", FULL_SCREEN, 32, 0.0, 170},
        {"full screen in its bin, worst phase", FULL_SCREEN, 32, M_PI / 4, 240},
        {"full screen between two bins", FULL_SCREEN, 20.5, M_PI / 4, 100},
        {"full screen near the Nyquist bin", FULL_SCREEN, 120, M_PI / 3, 170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < FFT_POINTS; ++k)
            s.displayA[k] = std::clamp(
                static_cast<int32_t>(std::lround(
                    127.5 + c.amplitude * std::sin(2 * M_PI * c.cyclesPerWindow * k / FFT_POINTS + c.phase))),
                0, 255);
        ASSERT_TRUE(ComputeSpectrumA());
        const int32_t* levels = &correctedA[MAIN_SEGMENT];
        const int peak = static_cast<int>(std::max_element(levels, levels + SPECTRUM_LEVELS) - levels);
        // The peak is a level index and has to be turned into a bin. A tolerance of one bin is
        // needed because 20.5 cycles fall between bins and some bins have no level.
        EXPECT_NEAR(SpectrumBin(peak), c.cyclesPerWindow, 1.0);
        EXPECT_LE(levels[peak], SPECTRUM_TOP_LEVEL);
        EXPECT_GE(levels[peak], c.lowestPeak) << "too low to read";
    }
}

TEST_F(FftTest, SineLandsInItsBin) {
    // 16 cycles over 256 points: bin 16, display level b with round(b * 128 / 125) = 16.
    for (int k = 0; k < FFT_POINTS; ++k)
        s.displayA[k] = 127 + static_cast<int>(std::lround(64 * std::sin(2 * M_PI * 16 * k / FFT_POINTS)));
    ASSERT_TRUE(ComputeSpectrumA());
    int peak = static_cast<int>(std::max_element(&correctedA[MAIN_SEGMENT], &correctedA[MAIN_SEGMENT + SPECTRUM_LEVELS]) -
                                &correctedA[MAIN_SEGMENT]);
    EXPECT_EQ(SpectrumBin(peak), 16);
    // The expected level is 4 x 64 x 0.352, about 90, so 80 leaves room for rounding.
    EXPECT_GT(correctedA[MAIN_SEGMENT + peak], 80);  // two divisions either side: a third of the screen
}

TEST_F(FftTest, BothChannelsInOrder) {
    s.showB = 1;
    s.fftView = 1;
    DeriveSettings();
    Refresh();
    EXPECT_GT(CountColour(screens.picture1, WHITE), 0);
    EXPECT_GT(CountColour(screens.picture1, MAGENTA), 0);
    // The host must not have been told that the spectrum view was switched off during the refresh.
    EXPECT_EQ(host.fftOff, 0);
}

}  // namespace vireo::test

/*
 * Tests the comparison, the drawing, the refresh hook and the reference file without any widgets.
 * The fixture gives each test a small drawing surface, no overlays and a handler that collects
 * messages. Tests set the shared state and the references, call the check directly or through
 * RefreshScreens, then read the labels and count cyan pixels. Overlays and handlers are global, so
 * they are removed again after each test.
 */
#include <algorithm>

#include "FileTestSupport.h"
#include "StateFixture.h"
#include "acquisition/DerivedSettings.h"
#include "common/Messages.h"
#include "display/ScreenRefresh.h"
#include "failsafe/FailSafeCheck.h"
#include "files/WaveformFile.h"

namespace vireo::test {

namespace {

constexpr uint32_t CYAN = 0x00FFFF;

// Stands in for the windows: the refresh draws into the surfaces and its notifications go nowhere.
struct NoWindow : DisplayHost {
    void RefreshPicture(Picture) override {}
    void FftViewSwitchedOff() override {}
};

// Makes the live trace differ from the reference (all 100) by `sum` counts over the 500 compared
// entries, spread as evenly as whole counts allow.
void Differ(DisplayBuffer& live, DisplayBuffer& reference, int32_t sum) {
    reference.fill(100);
    live.fill(100);
    // The remainder goes to the first entries: for 6251, 251 entries differ by 13 and 249 by 12,
    // which adds up to 6251 exactly.
    for (int i = 0; i < COMPARED_ENTRIES; ++i)
        live[i] = 100 + sum / COMPARED_ENTRIES + (i < sum % COMPARED_ENTRIES ? 1 : 0);
}

int CountCyan(const ScreenSurface& surface) {
    return static_cast<int>(
        std::count(surface.Pixels(), surface.Pixels() + surface.Width() * surface.Height(), CYAN));
}

}  // namespace

class FailSafeCheckTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        ClearSingleScreenOverlays();
        // The first two values match the size given to picture3 in the next line.
        s.secondGraph = GraphRecord{300, 200, 10, 10, 10, 10, 1, 0, 0, 10, 1, 1, 0};
        screens.picture3.Resize(300, 200);
        screens.picture3.Clear();
        SetMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request.text);
            return MessageAnswer::Ok;
        });
    }
    // The message handler and the overlay in the refresh test capture the fixture, so they must be
    // gone before it is destroyed.
    void TearDown() override {
        ClearSingleScreenOverlays();
        SetMessageHandler(nullptr);
        SetFileDialogHandler(nullptr);
    }

    FailSafeReferences references;
    FailSafeLabels labels;
    std::vector<std::string> messages;
};

TEST_F(FailSafeCheckTest, Verdicts) {
    struct Case {
        const char* name;
        int32_t channelMode;
        int32_t sumA, sumB;
        const char* tolerance;
        const char* before;  // Label1 before the comparison
        const char* verdict;
        const char* deviation;
    };
    // Worked rows: 7000 is a mean of 14, 5.47 and so 5%, a tie that keeps the earlier verdict;
    // 7500 is 15, 5.86 and so 6%. Means of 12 and 13 both show 5% (4.69 and 5.08). With both
    // channels, 12500 is divided by 1000, and 12.5 rounds to the even 12. A text without a number
    // counts as 0, so 1% fails while 0% is a tie.
    const Case cases[] = {
        {"reference equals the trace", MODE_A, 0, 0, "5%", "", " O K ", "0%"},
        {"mean 11 counts", MODE_A, 5500, 0, "5%", " N.G ", " O K ", "4%"},
        {"mean 12 counts is the tie", MODE_A, 6000, 0, "5%", " N.G ", " N.G ", "5%"},
        {"the tie keeps O K too", MODE_A, 7000, 0, "5%", " O K ", " O K ", "5%"},
        {"6250 rounds to 12", MODE_A, 6250, 0, "5%", "", "", "5%"},
        {"6251 rounds to 13", MODE_A, 6251, 0, "5%", " O K ", " O K ", "5%"},
        {"mean 15 counts", MODE_A, 7500, 0, "5%", " O K ", " N.G ", "6%"},
        {"channel B alone", MODE_B, 0, 7500, "5%", " O K ", " N.G ", "6%"},
        {"both channels over 1000", MODE_AB, 0, 12500, "5%", " N.G ", " N.G ", "5%"},
        {"both channels, one over", MODE_AB, 7500, 7500, "5%", " O K ", " N.G ", "6%"},
        {"tolerance without a number", MODE_A, 1000, 0, "none", " O K ", " N.G ", "1%"},
        {"no number at 0 %", MODE_A, 0, 0, "", " O K ", " O K ", "0%"},
        {"fractional tolerance", MODE_A, 7500, 0, " 6.5 %", " N.G ", " O K ", "6%"},
    };
    s.failSafeActive = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.channelMode = c.channelMode;
        Differ(s.displayA, references.referenceA, c.sumA);
        Differ(s.displayB, references.referenceB, c.sumB);
        // The deviation starts empty, so the expected text must have been written by this
        // comparison.
        labels = {c.before, ""};
        safe_mode_graph_draw(references, c.tolerance, labels);
        EXPECT_EQ(labels.verdict, c.verdict);
        EXPECT_EQ(labels.deviation, c.deviation);
    }
}

TEST_F(FailSafeCheckTest, DrawsTheReferenceOnlyWhenActiveAndForSingleChannels) {
    s.displayA.fill(200);
    references.referenceA.fill(60);
    s.channelMode = MODE_A;
    // The dashes are text the check does not produce, so they reveal whether the labels were
    // written at all.
    labels = {"-", "-"};
    safe_mode_graph_draw(references, "5%", labels);
    EXPECT_EQ(CountCyan(screens.picture3), 0);
    EXPECT_EQ(labels.verdict, "-");

    s.failSafeActive = 1;
    // With the check active, these modes must still draw nothing and leave the labels alone.
    for (int32_t mode : {MODE_ADD, MODE_XY, MODE_SUB}) {
        s.channelMode = mode;
        safe_mode_graph_draw(references, "5%", labels);
    }
    EXPECT_EQ(CountCyan(screens.picture3), 0);
    EXPECT_EQ(labels.verdict, "-");

    s.channelMode = MODE_A;
    safe_mode_graph_draw(references, "5%", labels);
    EXPECT_GT(CountCyan(screens.picture3), 0);
    EXPECT_EQ(s.secondGraph.traceColor, COLOR_COMBINED);
    EXPECT_EQ(labels.verdict, " N.G ");
    // From 200 - 60 = 140, 14000 / 256 = 54.69 rounds to 55.
    EXPECT_EQ(labels.deviation, "55%");  // 140 counts
}

TEST_F(FailSafeCheckTest, RunsInTheSingleWindowRefreshButNotInRoll) {
    // Registers the check as SafeWindow::InstallOverlay does, but with the fixture's own
    // references and labels.
    AddSingleScreenOverlay([this] { safe_mode_graph_draw(references, "5%", labels); });
    s.failSafeActive = 1;
    s.dualWindow = 0;
    DeriveSettings();
    NoWindow window;
    RefreshScreens(window);
    EXPECT_EQ(labels.deviation, "0%");  // captured zeros against a reference of zeros

    // Emptied so that a deviation left from the first refresh cannot hide whether the check ran in
    // roll.
    labels = {};
    s.timebaseIndex = FIRST_ROLL_TIMEBASE;
    DeriveSettings();
    RefreshScreens(window);
    EXPECT_EQ(labels.deviation, "");
}

// Writes a reference, loads it through the dialog into a reset state, then damages the file and
// finally cancels the dialog, checking after each step what changed.
TEST_F(FailSafeCheckTest, ReferenceFile) {
    // A reference written by the program: settings and the display sections.
    s.timebaseIndex = 16;
    s.showB = 1;
    // A rises from 0 to 199 and repeats while B falls from 255 to 56, so swapped or shifted
    // channels would not match.
    for (int i = 0; i < FILE_DISPLAY_ENTRIES; ++i) s.displayA[i] = i % 200, s.displayB[i] = 255 - i % 200;
    const WaveformRecord written = CaptureWaveform();
    TempFolder folder;
    const std::string path = folder / "reference.vro";
    std::string error;
    ASSERT_TRUE(WriteWaveformFile(path, error)) << error;

    // Wipes the settings, so the values expected after loading have to come from the file.
    ResetState();
    InitTables();
    // A marker to show that loading a reference leaves the captured samples alone.
    s.rawSamplesA.fill(9);
    std::vector<FileDialogRequest> dialogs;
    SetFileDialogHandler([&](const FileDialogRequest& request) {
        dialogs.push_back(request);
        return path;
    });
    ASSERT_EQ(LoadReference(references), ReferenceLoad::Loaded);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Fail Safe Check default file load");
    EXPECT_EQ(dialogs[0].filter, "vro file(*.vro);;all(*.*)");
    EXPECT_EQ(s.timebaseIndex, 16);
    EXPECT_EQ(s.showB, 1);
    EXPECT_TRUE(std::equal(written.displayA.begin(), written.displayA.end(), references.referenceA.begin()));
    EXPECT_TRUE(std::equal(written.displayB.begin(), written.displayB.end(), references.referenceB.begin()));
    EXPECT_EQ(s.rawSamplesA[0], 9);  // acquisition goes on: buffers and stopped are not touched
    EXPECT_EQ(s.stopped, 0);

    // A broken reference changes nothing and says why.
    const FailSafeReferences loaded = references;
    std::string text(ReadBytes(path));
    text.replace(text.find(" 16 "), 4, " 99 ");
    WriteBytes(path, text);
    // Differs from both 16 and 99, so a setting applied from the refused file would show.
    s.timebaseIndex = 10;
    EXPECT_EQ(LoadReferenceFromPath(path, references), ReferenceLoad::Refused);
    EXPECT_EQ(s.timebaseIndex, 10);
    EXPECT_EQ(references.referenceA, loaded.referenceA);
    // A single message also proves that the successful load before it showed none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find('"' + path + "\" as the reference: line 2:"), std::string::npos)
        << messages[0];

    // An empty path is how the dialog handler reports that no file was chosen.
    SetFileDialogHandler([](const FileDialogRequest&) { return std::string(); });
    EXPECT_EQ(LoadReference(references), ReferenceLoad::Cancelled);
}

}  // namespace vireo::test

// Data Save and Data Load from the toolbar, the File menu and the command line, in the real windows.
#include <algorithm>
#include <cmath>

#include "FileTestSupport.h"
#include "WidgetFixture.h"
#include "files/WaveformFile.h"

namespace vireo::test {

namespace {

std::vector<uint32_t> PixelsOf(const ScreenSurface& surface) {
    return std::vector<uint32_t>(surface.Pixels(), surface.Pixels() + surface.Width() * surface.Height());
}

}  // namespace

class FileWindowsTest : public ScopeWindowsTest {
protected:
    // A capture of both channels at 1 ms/div, on screen.
    void ShowCapture() {
        s.timebaseIndex = 16;
        s.showB = 1;
        for (int i = 0; i < SAMPLES_PER_BLOCK; ++i) {
            s.rawSamplesA[i] = 127 + static_cast<int>(std::lround(80 * std::sin(i * 0.07)));
            s.rawSamplesB[i] = 60 + (i / 40) % 2 * 40;
        }
        scope->ApplySettingsToControls();
        scope->RefreshScreens();
    }
    void Disturb() {
        s.timebaseIndex = 10;
        s.showB = 0;
        s.rawSamplesA.fill(0);
        s.rawSamplesB.fill(0);
        scope->ApplySettingsToControls();
        scope->RefreshScreens();
    }
};

TEST_F(FileWindowsTest, SaveThenLoadShowsTheSameScreensAndHoldsAcquisition) {
    for (const char* key : {"load", "save", "safe"})
        EXPECT_TRUE(main->toolbarAction(key)->isEnabled()) << key;
    for (const char* name : {"mnu_save", "mnu_load"})
        EXPECT_TRUE(panel->menuAction(name)->isEnabled()) << name;

    ShowCapture();
    const std::vector<uint32_t> picture = PixelsOf(screens.picture1);
    fileName = workFolder / "capture.vro";
    Toolbar("save");
    ASSERT_TRUE(std::filesystem::exists(fileName));
    EXPECT_EQ(dialogs.back().title, "Graph and Config Save");
    EXPECT_TRUE(panel->captureTimer()->isActive());  // saving does not interrupt acquisition

    Disturb();
    ASSERT_NE(PixelsOf(screens.picture1), picture);
    Menu("mnu_load");
    EXPECT_EQ(dialogs.back().title, "Graph and Config Load");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(s.timebaseIndex, 16);
    EXPECT_EQ(panel->combo1(1)->currentText(), "1mS");
    EXPECT_TRUE(panel->check1(1)->isChecked());
    EXPECT_EQ(s.stopped, 1);
    EXPECT_EQ(panel->command1(0)->text(), "STOP");
    EXPECT_FALSE(panel->captureTimer()->isActive());
    EXPECT_EQ(PixelsOf(screens.picture1), picture);

    // The same file from the menu's save and the toolbar's load.
    Disturb();
    fileName = workFolder / "again.vro";
    Menu("mnu_save");
    Toolbar("load");
    EXPECT_EQ(dialogs.back().title, "Graph and Config Load");
    EXPECT_EQ(s.timebaseIndex, 10);
    EXPECT_EQ(panel->combo1(1)->currentText(), "10uS");
}

TEST_F(FileWindowsTest, ARefusedFileLeavesAcquisitionRunning) {
    ShowCapture();
    fileName = workFolder / "broken.vro";
    WriteBytes(fileName, " 6 \r\n 99 \r\n");
    Toolbar("load");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("line 2:"), std::string::npos) << messages[0];
    EXPECT_EQ(s.timebaseIndex, 16);
    EXPECT_EQ(s.stopped, 0);
    EXPECT_TRUE(panel->captureTimer()->isActive());
    EXPECT_EQ(panel->command1(0)->text(), "START");
}

TEST_F(FileWindowsTest, CommandLineFileLoadsAsDataLoad) {
    ShowCapture();
    const std::vector<uint32_t> picture = PixelsOf(screens.picture1);
    std::string error;
    ASSERT_TRUE(WriteWaveformFile(workFolder / "start.vro", error)) << error;
    Disturb();

    scope->LoadWaveformFromCommandLine(QString::fromStdString(workFolder / "start.vro"));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(s.timebaseIndex, 16);
    EXPECT_FALSE(panel->captureTimer()->isActive());
    EXPECT_EQ(PixelsOf(screens.picture1), picture);

    scope->LoadWaveformFromCommandLine(QString::fromStdString(workFolder / "missing.vro"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("missing.vro"), std::string::npos);
}

TEST_F(FileWindowsTest, RollRecordingComesBackFromItsFile) {
    // Both channels rolling at 2 s/div, with a recording on the screen.
    s.timebaseIndex = 26;
    s.showB = 1;
    scope->ApplySettingsToControls();
    auto recordedA = [](int i) { return 127 + static_cast<int>(std::lround(90 * std::sin(i * 0.05))); };
    for (int i = 0; i < ROLL_LENGTH; ++i) {
        s.rollSamplesA[i] = recordedA(i);
        s.rollSamplesB[i] = 40 + i % 100;
    }
    scope->RefreshScreens();
    ASSERT_TRUE(main->picture3()->isVisibleTo(main));
    const std::vector<uint32_t> picture = PixelsOf(screens.picture3);
    fileName = workFolder / "roll.vro";
    Menu("mnu_save");
    WaveformRecord saved;
    FileProblem problem;
    ASSERT_TRUE(ReadWaveformFile(fileName, saved, problem)) << DescribeProblem(problem);
    ASSERT_EQ(saved.rollA[25], recordedA(25));

    Disturb();
    Toolbar("load");
    ASSERT_TRUE(messages.empty());
    EXPECT_EQ(s.timebaseIndex, 26);
    EXPECT_TRUE(std::equal(saved.rollA.begin(), saved.rollA.end(), s.rollSamplesA.begin()));
    EXPECT_TRUE(std::equal(saved.rollB.begin(), saved.rollB.end(), s.rollSamplesB.begin()));
    EXPECT_EQ(PixelsOf(screens.picture3), picture);

    // Acquisition started again starts the roll trace over.
    panel->command1(0)->click();
    EXPECT_EQ(s.stopped, 0);
    EXPECT_TRUE(std::all_of(s.rollSamplesA.begin(), s.rollSamplesA.begin() + ROLL_LENGTH,
                            [](int32_t level) { return level == CENTRE_LEVEL; }));
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}

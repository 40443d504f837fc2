// The fail-safe window in the real program: toolbar "safe", LOAD, the close timer, the verdict.
#include <QTest>

#include "FileTestSupport.h"
#include "WidgetFixture.h"
#include "failsafe/SafeWindow.h"
#include "files/WaveformFile.h"

namespace vireo::test {

class SafeWindowTest : public ScopeWindowsTest {
protected:
    // A reference recorded from the single screen as it shows the present samples; at position 0
    // the screen shows the samples unscaled.
    std::string RecordReference() {
        s.dualWindow = 0;
        s.positionA = 0;
        for (int i = 0; i < SAMPLES_PER_BLOCK; ++i) s.rawSamplesA[i] = 60 + (i / 30) % 2 * 60;
        scope->ApplySettingsToControls();
        scope->RefreshScreens();
        const std::string path = workFolder / "reference.vro";
        std::string error;
        EXPECT_TRUE(WriteWaveformFile(path, error)) << error;
        return path;
    }
    SafeWindow* Window() { return SafeWindow::Loaded(); }
    static void WaitUntilGone(const QPointer<SafeWindow>& window) {
        for (int tick = 0; tick < 200 && window; ++tick) QTest::qWait(10);
        EXPECT_TRUE(window.isNull());
    }
};

TEST_F(SafeWindowTest, ShowJudgeHideAndShowAgain) {
    fileName = RecordReference();
    s.dualWindow = 1;
    scope->ApplySettingsToControls();
    Toolbar("safe");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Fail Safe Check default file load");
    SafeWindow* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), "safeform");
    EXPECT_EQ(window->windowTitle(), "Fail Safe  Check Mode");
    EXPECT_EQ(window->size(), QSize(256, 164));
    EXPECT_EQ(s.failSafeActive, 1);
    EXPECT_TRUE(main->toolbarAction("safe")->isChecked());
    EXPECT_TRUE(main->picture3()->isVisibleTo(main));  // the check keeps the single window
    EXPECT_EQ(window->label1()->text(), " O K ");
    EXPECT_EQ(window->label5()->text(), "0%");
    EXPECT_TRUE(panel->captureTimer()->isActive());

    // A live trace 100 counts off for half the screen: 50 counts on average, 20 %.
    for (int i = 0; i < 250; ++i) s.rawSamplesA[i] += 100;
    window->text1()->setText("30 %");
    scope->RefreshScreens();
    EXPECT_EQ(window->label5()->text(), "20%");
    EXPECT_EQ(window->label1()->text(), " O K ");
    window->text1()->setText("15%");
    scope->RefreshScreens();
    EXPECT_EQ(window->label1()->text(), " N.G ");

    Toolbar("safe");
    EXPECT_EQ(s.failSafeActive, 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Window(), window);  // hidden, still loaded
    Toolbar("safe");
    EXPECT_EQ(dialogs.size(), 1u);  // no file asked for again
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->text1()->text(), "15%");
    EXPECT_EQ(window->label1()->text(), " N.G ");
}

TEST_F(SafeWindowTest, NoFileOrABadFileSwitchesTheCheckOff) {
    std::string broken = workFolder / "broken.vro";
    WriteBytes(broken, " 1 \r\n");
    for (const std::string& choice : {std::string(), broken}) {
        SCOPED_TRACE(choice);
        messages.clear();
        fileName = choice;
        const int32_t timebase = s.timebaseIndex;
        Toolbar("safe");
        EXPECT_EQ(s.failSafeActive, 0);
        EXPECT_FALSE(main->toolbarAction("safe")->isChecked());
        EXPECT_EQ(s.timebaseIndex, timebase);
        EXPECT_EQ(messages.size(), choice.empty() ? 0u : 1u);
        QPointer<SafeWindow> window = Window();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->timer1()->interval(), 10);
        EXPECT_TRUE(window->timer1()->isActive());
        WaitUntilGone(window);  // closed and unloaded at the next tick
        EXPECT_EQ(Window(), nullptr);
    }
}

TEST_F(SafeWindowTest, ClosingTheWindowUnloadsIt) {
    fileName = RecordReference();
    Toolbar("safe");
    QPointer<SafeWindow> window = Window();
    ASSERT_TRUE(window);
    window->close();
    EXPECT_EQ(s.failSafeActive, 0);
    EXPECT_FALSE(main->toolbarAction("safe")->isChecked());
    WaitUntilGone(window);
    Toolbar("safe");
    EXPECT_EQ(dialogs.size(), 2u);  // the next activation asks for a file again
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->text1()->text(), "5%");

    // LOAD in the shown window takes another reference.
    Window()->command1()->click();
    EXPECT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(s.failSafeActive, 1);
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}

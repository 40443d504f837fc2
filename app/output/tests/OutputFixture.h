// The real windows of the shared fixture, with what the windows looked like at every question
// recorded, and a folder for the outputs.
#pragma once

#include <QClipboard>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "WidgetFixture.h"

namespace vireo::test {

class OutputTest : public ScopeWindowsTest {
protected:
    // What the windows looked like when a question was asked: arranged for the output.
    struct Arranged {
        QRect main, panel;
        QImage panelPicture;  // the panel as it draws itself
    };

    void SetUp() override {
        ScopeWindowsTest::SetUp();
        if (HasFatalFailure()) return;
        outputs = workFolder / "outputs";
        std::filesystem::create_directories(outputs);
        // Somewhere other than the arranged pair, so that arranging and restoring both show.
        main->SetBox(WindowBox{300, 450, 8010, 6600});
        QApplication::processEvents();
        mainBefore = main->geometry();
        panelBefore = panel->geometry();
        ClearQuestions();
        QGuiApplication::clipboard()->setText("kept");
    }

    void OnQuestion() override { Remember(); }

    void Remember() {
        arranged.push_back(Arranged{main->geometry(), panel->geometry(),
                                    panel->grab().toImage().convertToFormat(QImage::Format_RGB32)});
    }

    // The capture's size from the arranged windows: both inner widths + 14, the taller inner
    // height + 25.
    static QSize CaptureSize(const Arranged& windows) {
        return QSize(windows.panel.width() + windows.main.width() + 14,
                     std::max(windows.main.height(), windows.panel.height()) + 25);
    }

    void ExpectPlacementRestored() {
        EXPECT_EQ(main->geometry(), mainBefore);
        EXPECT_EQ(panel->geometry(), panelBefore);
    }

    void ExpectClipboardUntouched() { EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept"); }

    std::filesystem::path outputs;  // empty until an output writes a file
    QRect mainBefore, panelBefore;
    std::vector<Arranged> arranged;
};

}  // namespace vireo::test

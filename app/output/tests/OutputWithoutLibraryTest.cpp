// The program without its capture library (this test's folder holds every library but
// libclipgrab.so): the missing library is said, and no picture that happens to be on the
// clipboard is saved in place of the capture.
#include <QLabel>

#include "OutputFixture.h"
#include "output/OutputProcedures.h"

namespace vireo::test {

TEST_F(OutputTest, PictureIsNotSavedWhenNoCaptureWasMade) {
    scope->SetFirstStartTimer(false);
    const std::filesystem::path name = outputs / "screens";
    fileNames = {name.string()};
    // Another program's picture on the clipboard, just the size a capture would have.
    SetFileDialogHandler([&](const FileDialogRequest&) {
        Remember();
        QImage other(CaptureSize(arranged.back()), QImage::Format_RGB32);
        other.fill(Qt::yellow);
        QGuiApplication::clipboard()->setImage(other);
        return name.string();
    });
    Toolbar("pic");

    const std::vector<std::string>& texts = messages;
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("libclipgrab.so"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], CAPTURE_FAILED);
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_TRUE(main->picture4()->pixmap().isNull());
    ExpectPlacementRestored();
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}

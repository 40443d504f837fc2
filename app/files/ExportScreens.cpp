#include "ExportScreens.h"

#include "files/ScreensPng.h"
#include "ui/MainWindow.h"

namespace vireo {

ShownScreens ScreensShownIn(MainWindow& main) {
    ShownScreens shown;
    // Shown by the view, whether or not the window itself is on the screen now.
    shown.picture1 = !main.picture1()->isHidden();
    shown.picture2 = !main.picture2()->isHidden();
    shown.picture3 = !main.picture3()->isHidden();
    shown.stripTop = main.picture2()->y() - main.picture1()->y();
    shown.zoomFrameVisible = main.picture2()->ZoomFrameVisible();
    shown.zoomFrame = main.picture2()->ZoomFrame();
    return shown;
}

bool ExportPng(MainWindow& main) {
    return ExportToChosenFile(EXPORT_PNG_TITLE, EXPORT_PNG_FILTER,
                              [&main](std::string& content, std::string& error) {
                                  if (ScreensPng(PlaceScreens(ScreensShownIn(main)), content)) return true;
                                  error = "the picture could not be encoded as PNG";
                                  return false;
                              });
}

}  // namespace vireo

/*
 * Joins the shared export dialog to the PNG encoder, measuring the window only when the content is
 * made, after the file name is chosen.
 */
#include "ExportScreens.h"

#include "files/ScreensPng.h"
#include "ui/MainWindow.h"

namespace vireo {

bool ExportPng(MainWindow& main) {
    return ExportToChosenFile(
        EXPORT_PNG_TITLE, EXPORT_PNG_FILTER, [&main](std::string& content, std::string& error) {
            if (ScreensPng(PlaceScreens(ScreensShownFor(main.width(), main.height())), content)) return true;
            error = "the picture could not be encoded as PNG";
            return false;
        });
}

}  // namespace vireo

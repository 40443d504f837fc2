// The screens as one PNG picture, as the main window shows them: the window's background between
// them, the overview frame drawn dotted over the strip (never into the strip's pixels).
#pragma once

#include <QImage>
#include <string>

#include "files/Export.h"

namespace vireo {

QImage ScreensImage(const ScreenPictures& shown);

// The PNG file's bytes of ScreensImage; false when the encoder fails.
bool ScreensPng(const ScreenPictures& shown, std::string& png);

}  // namespace vireo

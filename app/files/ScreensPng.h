// The screens as one PNG picture, as the main window shows them: the window's background between
// them, the overview frame drawn dotted over the strip (never into the strip's pixels). Where the
// window's inner size is known, the picture names it in its text "Window size" ("465x376"): the
// --size that makes vroconv draw the same picture from the waveform file.
#pragma once

#include <QImage>
#include <string>

#include "files/Export.h"

namespace vireo {

inline constexpr const char* WINDOW_SIZE_KEY = "Window size";

QImage ScreensImage(const ScreenPictures& shown);

// The PNG file's bytes of ScreensImage; false when the encoder fails.
bool ScreensPng(const ScreenPictures& shown, std::string& png);

}  // namespace vireo

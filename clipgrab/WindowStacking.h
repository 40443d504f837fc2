// The order in which the window system stacks the program's windows, so that the picture shows a
// window over another only where it stands over it on the screen.
#pragma once

#include <optional>
#include <vector>

class QWidget;

namespace clipgrab {

// `windows` (top-level widgets) in the window system's stacking order, the lowest first. Nothing
// when the window system does not tell its order (only X11 does) or does not know one of them.
std::optional<std::vector<QWidget*>> StackedBottomToTop(const std::vector<QWidget*>& windows);

}  // namespace clipgrab

#pragma once
// The frame's stored placement: the text of the "WindowPlacement" value and
// the rectangle a new frame takes from it.

#include <optional>
#include <string>

#include "clientbase/qt/window_utilities.h"

namespace mv::dictviewer {

struct WindowPlacement {
    unsigned flags = 0;      // 2: restore to maximized
    unsigned showCommand = 0;
    int minX = 0, minY = 0;  // minimized position
    int maxX = 0, maxY = 0;  // maximized position
    client::ScreenRect normal;
    bool operator==(const WindowPlacement&) const = default;
};

// "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d".
std::string FormatWindowPlacement(const WindowPlacement& placement);
// None for an empty text or one without its ten numbers.
std::optional<WindowPlacement> ParseWindowPlacement(const std::string& text);

// The rectangle of a stored placement inside the work area: the saved size,
// clamped to the work area; the saved top-left corner when it lies inside the
// work area less 20 pixels at the right and at the bottom, else (0, 100).
client::ScreenRect SavedWindowRect(const WindowPlacement& placement, const client::ScreenRect& workArea);

inline constexpr client::ScreenRect kDefaultWindowRect{0, 100, 320, 500};

}  // namespace mv::dictviewer

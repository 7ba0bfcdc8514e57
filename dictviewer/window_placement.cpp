/*
 * Turns a window placement into ten comma-separated numbers and back, and fits a saved rectangle
 * to the current work area. Writer and reader must keep the same field order.
 */
#include "dictviewer/window_placement.h"

#include <algorithm>
#include <cstdio>

namespace mv::dictviewer {

std::string FormatWindowPlacement(const WindowPlacement& p) {
    char text[160];
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCommand, p.minX, p.minY, p.maxX,
                  p.maxY, p.normal.left, p.normal.top, p.normal.right, p.normal.bottom);
    return text;
}

std::optional<WindowPlacement> ParseWindowPlacement(const std::string& text) {
    if (text.empty()) return std::nullopt;
    WindowPlacement p;
    // Fewer than ten numbers reject the whole text; anything after the tenth is ignored.
    if (std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", &p.flags, &p.showCommand, &p.minX, &p.minY,
                    &p.maxX, &p.maxY, &p.normal.left, &p.normal.top, &p.normal.right, &p.normal.bottom) != 10)
        return std::nullopt;
    return p;
}

client::ScreenRect SavedWindowRect(const WindowPlacement& placement, const client::ScreenRect& workArea) {
    const int width = std::min(placement.normal.Width(), workArea.Width());
    const int height = std::min(placement.normal.Height(), workArea.Height());
    int left = placement.normal.left;
    int top = placement.normal.top;
    // The top left corner must lie more than 20 pixels short of the right and bottom edges. With a
    // right edge of 1920, left 1899 stays but 1900 moves the window to 0, 100.
    const bool inside = left >= workArea.left && left < workArea.right - 20 && top >= workArea.top &&
                        top < workArea.bottom - 20;
    if (!inside) {
        left = 0;
        top = 100;
    }
    return client::ScreenRect{left, top, left + width, top + height};
}

}  // namespace mv::dictviewer

/*
 * Chooses the rectangle the main frame opens with, keeps that rectangle in the registry and builds
 * the dictionary menu texts. PlaceFrame touches no registry: it takes the stored rectangle as an
 * argument, and an empty one means none. ReadWindowPos and WriteWindowPos each open the section's
 * key for one call and close it again; when it cannot be opened, the read gives an empty result
 * and the write does nothing.
 */
#include "examples/editor/frame_settings.h"

#include "examples/editor/editor_settings.h"

namespace mv::examples {

namespace {
constexpr char kSection[] = "Settings";
constexpr char kValue[] = "WindowPos";
}  // namespace

FrameRect PlaceFrame(const FrameRect& workArea, DWORD productType, const std::optional<FrameRect>& stored) {
    FrameRect rect;
    if (productType == 1) {
        rect.right = workArea.right;
        rect.left = rect.right - 400;
        rect.top = workArea.top + 100;
        rect.bottom = workArea.top + 700;
    } else if (stored) {
        rect = *stored;
    } else {
        rect.left = workArea.left + 200;
        rect.top = workArea.top + 100;
        rect.right = rect.left + 600;
        rect.bottom = rect.top + 700;
    }
    // Only left and top move here; the clamps below then pull in right and bottom. On an area from
    // 0 to 1024, a stored 1100 to 1700 becomes 0 to 1024.
    if (rect.left >= workArea.right || rect.top >= workArea.bottom) {
        rect.left = workArea.left;
        rect.top = workArea.top + 100;
    }
    if (rect.right > workArea.right) rect.right = workArea.right;
    if (rect.bottom > workArea.bottom) rect.bottom = workArea.bottom;
    return rect;
}

std::optional<FrameRect> ReadWindowPos() {
    HKEY key = OpenEditorSettingsKey(kSection);
    if (!key) return std::nullopt;
    std::optional<FrameRect> rect = applet::ReadWindowPosValue(key, kValue);
    RegCloseKey(key);
    return rect;
}

void WriteWindowPos(const FrameRect& rect) {
    HKEY key = CreateEditorSettingsKey(kSection);
    if (!key) return;
    applet::WriteWindowPosValue(key, kValue, rect);
    RegCloseKey(key);
}

std::string DictionaryMenuText(const std::string& text, LONG shortCut) {
    if (shortCut == 0) return text + "...";
    return text + "(&" + static_cast<char>(shortCut) + ")...";
}

}  // namespace mv::examples

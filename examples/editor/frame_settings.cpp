#include "examples/editor/frame_settings.h"

#include <cstring>

#include "examples/editor/editor_settings.h"

namespace mv::examples {

namespace {
constexpr char kSection[] = "Settings";
constexpr char kValue[] = "WindowPos";
}  // namespace

std::optional<FrameRect> DecodeWindowPos(DWORD type, const std::vector<BYTE>& data) {
    // A shorter value would leave part of the rectangle unset.
    if (type != REG_BINARY || data.size() != 16) return std::nullopt;
    std::int32_t values[4];
    std::memcpy(values, data.data(), sizeof values);
    return FrameRect{values[0], values[1], values[2], values[3]};
}

std::vector<BYTE> EncodeWindowPos(const FrameRect& rect) {
    const std::int32_t values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    std::vector<BYTE> data(sizeof values);
    std::memcpy(data.data(), values, sizeof values);
    return data;
}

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
    DWORD type = 0;
    DWORD size = 0;
    std::optional<FrameRect> rect;
    if (RegQueryValueExA(key, kValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::vector<BYTE> data(size);
        if (size == 0 || RegQueryValueExA(key, kValue, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
            data.resize(size);
            rect = DecodeWindowPos(type, data);
        }
    }
    RegCloseKey(key);
    return rect;
}

void WriteWindowPos(const FrameRect& rect) {
    HKEY key = CreateEditorSettingsKey(kSection);
    if (!key) return;
    const std::vector<BYTE> data = EncodeWindowPos(rect);
    RegSetValueExA(key, kValue, 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
}

std::string DictionaryMenuText(const std::string& text, LONG shortCut) {
    if (shortCut == 0) return text + "...";
    return text + "(&" + static_cast<char>(shortCut) + ")...";
}

}  // namespace mv::examples

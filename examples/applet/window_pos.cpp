/*
 * Converts a window rectangle to and from a 16-byte registry value. Reading fetches the raw bytes
 * and their type and leaves the judgement to DecodeWindowPos; writing stores what EncodeWindowPos
 * lays out, so both directions share one field order.
 */
#include "examples/applet/window_pos.h"

#include <cstdint>
#include <cstring>

#include "platform/win32/registry.h"

namespace mv::applet {

std::optional<FrameRect> DecodeWindowPos(DWORD type, const std::vector<BYTE>& data) {
    // A shorter value would leave part of the rectangle unset.
    if (type != REG_BINARY || data.size() != 16) return std::nullopt;
    std::int32_t values[4];
    std::memcpy(values, data.data(), sizeof values);
    return FrameRect{values[0], values[1], values[2], values[3]};
}

std::vector<BYTE> EncodeWindowPos(const FrameRect& rect) {
    // Fixed 32-bit numbers keep the value at 4 x 4 = 16 bytes, the size the decoder insists on.
    const std::int32_t values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    std::vector<BYTE> data(sizeof values);
    std::memcpy(data.data(), values, sizeof values);
    return data;
}

std::optional<FrameRect> ReadWindowPosValue(HKEY key, const char* name) {
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no buffer and only learns the type and size.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::vector<BYTE> data(size);
    if (size != 0 && RegQueryValueExA(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The second call sets `size` to the bytes it delivered, so a value that shrank in between is
    // not padded with zeros.
    data.resize(size);
    return DecodeWindowPos(type, data);
}

void WriteWindowPosValue(HKEY key, const char* name, const FrameRect& rect) {
    const std::vector<BYTE> data = EncodeWindowPos(rect);
    RegSetValueExA(key, name, 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
}

}  // namespace mv::applet

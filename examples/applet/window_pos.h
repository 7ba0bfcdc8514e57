#pragma once
// A window's restored rectangle as the example programs store it in their
// settings: a REG_BINARY value of four 32-bit signed numbers, left, top,
// right and bottom, in screen coordinates.

#include <optional>
#include <vector>

#include "platform/win32/types.h"

namespace mv::applet {

// Left, top, right and bottom, as the rectangle is stored: right = left + width.
struct FrameRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    bool operator==(const FrameRect&) const = default;
};

// A REG_BINARY value of exactly 16 bytes; anything else is no rectangle.
std::optional<FrameRect> DecodeWindowPos(DWORD type, const std::vector<BYTE>& data);
std::vector<BYTE> EncodeWindowPos(const FrameRect& rect);

// The rectangle stored as `name` under the open key; none when the value is
// missing or no rectangle.
std::optional<FrameRect> ReadWindowPosValue(HKEY key, const char* name);
void WriteWindowPosValue(HKEY key, const char* name, const FrameRect& rect);

}  // namespace mv::applet

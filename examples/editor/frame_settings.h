#pragma once
// What the editor's main frame keeps and computes outside its window: the
// stored rectangle "WindowPos" (HKCU ...\PiloExampleEditor\Settings), where
// the frame opens on a work area, and the texts of the dictionary items.

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace mv::examples {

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

// Where the frame opens on the work area: the school product's fixed place,
// else the stored rectangle or the default, moved back onto the work area.
FrameRect PlaceFrame(const FrameRect& workArea, DWORD productType, const std::optional<FrameRect>& stored);

std::optional<FrameRect> ReadWindowPos();
void WriteWindowPos(const FrameRect& rect);

// "Text(&C)..." with the ShortCut character, or "Text..." without one.
std::string DictionaryMenuText(const std::string& text, LONG shortCut);

}  // namespace mv::examples

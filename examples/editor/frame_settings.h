#pragma once
// What the editor's main frame keeps and computes outside its window: the
// stored rectangle "WindowPos" (HKCU ...\PiloExampleEditor\Settings), where
// the frame opens on a work area, and the texts of the dictionary items.

#include <optional>
#include <string>
#include <vector>

#include "examples/applet/window_pos.h"
#include "platform/win32/types.h"

namespace mv::examples {

using applet::DecodeWindowPos;
using applet::EncodeWindowPos;
using applet::FrameRect;

// Where the frame opens on the work area: the school product's fixed place,
// else the stored rectangle or the default, moved back onto the work area.
FrameRect PlaceFrame(const FrameRect& workArea, DWORD productType, const std::optional<FrameRect>& stored);

std::optional<FrameRect> ReadWindowPos();
void WriteWindowPos(const FrameRect& rect);

// "Text(&C)..." with the ShortCut character, or "Text..." without one.
std::string DictionaryMenuText(const std::string& text, LONG shortCut);

}  // namespace mv::examples

/*
 * Loads and saves the browser frame's layout in the "Settings" registry key and works out where
 * the window goes. The stacked and side-by-side layouts keep their positions and pane sizes under
 * separate names, so changing one leaves the other as it was. Values that cannot be read keep the
 * defaults of BrowserFrameLayout.
 */
#include "examples/browser/program/browser_frame_layout.h"

#include <algorithm>

#include "examples/browser/browser_settings.h"

namespace mv::examples {

namespace {

void ReadDword(HKEY key, const char* name, int& value) {
    DWORD type = 0;
    DWORD number = 0;
    DWORD size = sizeof number;
    // The value is changed only if it exists, is a DWORD and has the full size; otherwise the
    // caller's default stays.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof number)
        value = static_cast<int>(number);
}

void ReadFlag(HKEY key, const char* name, bool& value) {
    // The current flag goes in as the default, so a missing value leaves it unchanged. Any stored
    // number but 0 reads as true.
    int number = value ? 1 : 0;
    ReadDword(key, name, number);
    value = number != 0;
}

void WriteDword(HKEY key, const char* name, int value) {
    const auto number = static_cast<DWORD>(value);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

const char* WindowPosName(bool stacked) { return stacked ? "WindowPosV" : "WindowPosH"; }

}  // namespace

BrowserFrameLayout LoadBrowserFrameLayout(DWORD productType) {
    BrowserFrameLayout layout;
    HKEY key = OpenSettingsKey("Settings");
    if (!key) return layout;
    // For product type 1 the four stored switches are skipped and their defaults hold; the sizes
    // below are read for all types.
    if (productType != 1) {
        ReadFlag(key, "VorH", layout.stacked);
        ReadFlag(key, "EngView", layout.englishPane);
        ReadFlag(key, "MemoView", layout.memoPane);
        ReadFlag(key, "ShowInfo", layout.showInfo);
    }
    ReadDword(key, "MainHeight", layout.mainHeight);
    ReadDword(key, "MainWidth", layout.mainWidth);
    ReadDword(key, "JpnHeightV", layout.japaneseHeightV);
    ReadDword(key, "EngHeightV", layout.englishHeightV);
    ReadDword(key, "JpnHeightH", layout.japaneseHeightH);
    ReadDword(key, "EngHeightH", layout.englishHeightH);
    RegCloseKey(key);
    return layout;
}

std::optional<applet::FrameRect> ReadBrowserWindowPos(bool stacked) {
    HKEY key = OpenSettingsKey("Settings");
    if (!key) return std::nullopt;
    std::optional<applet::FrameRect> rect = applet::ReadWindowPosValue(key, WindowPosName(stacked));
    RegCloseKey(key);
    return rect;
}

applet::FrameRect PlaceBrowserWindow(const applet::FrameRect& workArea, bool stacked,
                                     const std::optional<applet::FrameRect>& stored) {
    applet::FrameRect rect;
    if (stored) {
        rect = *stored;
    } else {
        // On a work area from 0,0 to 1920,1040 this gives 0,100 to 500,800 when stacked and 0,100
        // to 600,600 otherwise.
        rect.left = workArea.left;
        rect.top = workArea.top + 100;
        rect.right = rect.left + (stacked ? 500 : 600);
        rect.bottom = workArea.top + (stacked ? 800 : 600);
    }
    // Moves only the top left corner of a window that starts beyond the right or bottom edge. On
    // that same area, a stored 2000,50 to 2600,650 becomes 0,100 to 1920,650 after the clipping
    // below.
    if (rect.left >= workArea.right || rect.top >= workArea.bottom) {
        rect.left = workArea.left;
        rect.top = workArea.top + 100;
    }
    rect.right = std::min(rect.right, workArea.right);
    rect.bottom = std::min(rect.bottom, workArea.bottom);
    return rect;
}

void SaveBrowserFrameState(const BrowserFrameState& state) {
    HKEY key = CreateSettingsKey("Settings");
    if (!key) return;
    // The position and sizes go under the names of the layout now in use, while the switches
    // written further down hold the choices for the next start.
    applet::WriteWindowPosValue(key, WindowPosName(state.stacked), state.rect);
    WriteDword(key, state.stacked ? "MainHeight" : "MainWidth", state.mainSize);
    WriteDword(key, state.stacked ? "JpnHeightV" : "JpnHeightH", state.japaneseHeight);
    // Without an English height the stored one is left alone, so it is still there when the pane
    // is shown again.
    if (state.englishHeight) WriteDword(key, state.stacked ? "EngHeightV" : "EngHeightH", *state.englishHeight);
    WriteDword(key, "VorH", state.nextStacked ? 1 : 0);
    WriteDword(key, "EngView", state.nextEnglishPane ? 1 : 0);
    WriteDword(key, "MemoView", state.nextMemoPane ? 1 : 0);
    WriteDword(key, "ShowInfo", state.showInfo ? 1 : 0);
    RegCloseKey(key);
}

}  // namespace mv::examples

#pragma once
// The arrangement of the browser's window as the settings keep it
// (HKCU\Software\Merovance\PiloExampleBrowser\Settings): panes stacked or
// side by side, which text panes there are, and their sizes.

#include <optional>

#include "examples/applet/window_pos.h"
#include "platform/win32/types.h"

namespace mv::examples {

struct BrowserFrameLayout {
    bool stacked = true;     // VorH
    bool englishPane = false;  // EngView
    bool memoPane = false;     // MemoView
    bool showInfo = true;      // ShowInfo
    int mainHeight = 300;      // MainHeight
    int mainWidth = 260;       // MainWidth
    int japaneseHeightV = 120;  // JpnHeightV
    int englishHeightV = 80;    // EngHeightV
    int japaneseHeightH = 140;  // JpnHeightH
    int englishHeightH = 140;   // EngHeightH
};

// Missing values, and values that are no DWORD, keep their defaults; the
// school edition (product type 1) reads no choices.
BrowserFrameLayout LoadBrowserFrameLayout(DWORD productType);

// The stored rectangle of the layout: WindowPosV stacked, WindowPosH side by side.
std::optional<applet::FrameRect> ReadBrowserWindowPos(bool stacked);

// Where the window opens on the work area: the stored rectangle or the
// layout's default, moved back onto the work area when it lies off it.
applet::FrameRect PlaceBrowserWindow(const applet::FrameRect& workArea, bool stacked,
                                     const std::optional<applet::FrameRect>& stored);

// What the frame writes at its end: the rectangle of this run's layout, the
// sizes of this run's panes (those absent keep their values) and the choices
// for the next start.
struct BrowserFrameState {
    bool stacked = true;
    applet::FrameRect rect;
    int mainSize = 0;  // height stacked, width side by side
    int japaneseHeight = 0;
    std::optional<int> englishHeight;
    bool nextStacked = true;
    bool nextEnglishPane = false;
    bool nextMemoPane = false;
    bool showInfo = true;
};
void SaveBrowserFrameState(const BrowserFrameState& state);

}  // namespace mv::examples

#pragma once
// The arrangement of the browser's window as the settings keep it
// (HKCU\Software\Merovance\PiloExampleBrowser\Settings): panes stacked or
// side by side, which text panes there are, and their sizes.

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

}  // namespace mv::examples

#pragma once
// What the bar needs of the band that hosts it: its result page (the view)
// and its window (messages, the browser window it belongs to). The browser
// host implements both over the real page; tests use recording doubles.

#include <string_view>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/win32/types.h"

namespace mv::browserbar {

// The page's script functions that the bar runs, by name; only pointSet
// takes an argument.
enum class PageFunction {
    ClearTranslatedHTML,
    AddTranslatedHTML,
    EnableSideBySide,
    DisableSideBySide,
    VisibleStop,
    InvisibleStop,
    pointSet,
};

// "ClearTranslatedHTML" … "pointSet".
std::u16string_view PageFunctionName(PageFunction function);

class BarView {
public:
    // Runs the function in the page; failures are the view's and are ignored.
    virtual void RunFunction(PageFunction function, long argument) = 0;
    // The page's element at the point (page coordinates), or null.
    virtual ComPtr<IDispatch> ElementFromPoint(long x, long y) = 0;

protected:
    ~BarView() = default;
};

// The band's messages, posted to its window and handled there one at a time.
enum BandMessage : UINT {
    kTranslateSelection = 0x0401,
    kTranslateDrop = 0x0402,
    kRetranslateRow = 0x0403,
    kRedraw = 0x0404,
    kFocusSourceCells = 0x0405,
};

class BarHost {
public:
    virtual void PostBandMessage(BandMessage message) = 0;
    // The number of the browser window that hosts the bar: the key of the
    // page-information server.
    virtual long BrowserWindow() = 0;

protected:
    ~BarHost() = default;
};

}  // namespace mv::browserbar

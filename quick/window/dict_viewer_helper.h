#pragma once
// The main window's link to the dictionary viewer: the viewer's applet object
// is made on first use from a ProgID and asked to look words up. Failures are
// silent: the calls answer false.

#include <string>

#include "interfaces/dictviewer.h"
#include "platform/com/com_ptr.h"

namespace mv::quick {

inline constexpr const char16_t* kDefaultDictViewerProgID = u"TenzoDictViewer.Application";

class CTenzoDictViewerHelper {
public:
    // A different ProgID lets go of the viewer made from the old one.
    void SetProgID(const std::u16string& progId);
    const std::u16string& ProgID() const { return progId_; }
    bool HasViewer() const { return static_cast<bool>(viewer_); }

    // Makes the viewer unless it exists.
    bool Create();
    bool Command(LONG command, const std::u16string& text, const std::u16string& languagePair);
    bool GetHwnd(LONG& window);
    void Release() { viewer_.Reset(); }

private:
    std::u16string progId_ = kDefaultDictViewerProgID;
    ComPtr<ITenzoDictViewer> viewer_;
};

}  // namespace mv::quick

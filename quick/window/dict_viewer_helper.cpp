/*
 * Holds at most one viewer object and makes it late: Command and GetHwnd both go through Create,
 * so a viewer that was released, or dropped for a new ProgID, is made again at the next call.
 */
#include "quick/window/dict_viewer_helper.h"

#include "platform/com/activation.h"
#include "platform/com/bstr.h"

namespace mv::quick {

void CTenzoDictViewerHelper::SetProgID(const std::u16string& progId) {
    if (progId != progId_ && viewer_) viewer_.Reset();
    progId_ = progId;
}

bool CTenzoDictViewerHelper::Create() {
    if (viewer_) return true;
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(progId_.c_str(), &clsid))) return false;
    ComPtr<ITenzoDictViewer> viewer;
    if (FAILED(CreateInstance(clsid, CLSCTX_ALL, &viewer)) || !viewer) return false;
    // Stored only after both steps succeeded, so a failed attempt leaves the member empty and the
    // next call tries again.
    viewer_ = std::move(viewer);
    return true;
}

bool CTenzoDictViewerHelper::Command(LONG command, const std::u16string& text, const std::u16string& languagePair) {
    if (!Create()) return false;
    Bstr bstrText{std::u16string_view(text)};
    Bstr bstrPair{std::u16string_view(languagePair)};
    return SUCCEEDED(viewer_->Command(command, bstrText.Get(), bstrPair.Get()));
}

bool CTenzoDictViewerHelper::GetHwnd(LONG& window) {
    if (!Create()) return false;
    window = 0;
    return SUCCEEDED(viewer_->GetHwnd(&window));
}

}  // namespace mv::quick

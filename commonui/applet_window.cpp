/*
 * Keeps one process-wide callback that yields the main window's number and answers GetHwnd by
 * calling it. A mutex guards replacing and copying the callback.
 */
#include "commonui/applet_window.h"

#include <mutex>

#include "platform/win32/errors.h"

namespace mv::commonui {

namespace {
std::mutex sourceMutex;
MainWindowNumber& Source() {
    static MainWindowNumber source;
    return source;
}
}  // namespace

void SetAppletMainWindow(MainWindowNumber source) {
    std::lock_guard lock(sourceMutex);
    Source() = std::move(source);
}

HRESULT AppletGetHwnd(LONG* hwnd) {
    if (!hwnd) return E_POINTER;
    MainWindowNumber source;
    {
        std::lock_guard lock(sourceMutex);
        // Copied under the lock but called after its release, so a source that installs another
        // source does not deadlock on the mutex.
        source = Source();
    }
    *hwnd = source ? static_cast<LONG>(source()) : 0;
    return S_OK;
}

}  // namespace mv::commonui

/*
 * Makes the calls to the running instance in a chain where each step runs only if the one before
 * succeeded, so the final result covers them all.
 */
#include "examples/applet/applet_hand_over.h"

#include "interfaces/applet.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/com_ptr.h"
#include "platform/com/remote/remote.h"

namespace mv::applet {

bool HandOverToRunningInstance(REFCLSID clsid) {
    if (FAILED(CoInitialize(nullptr))) return false;
    // The running instance is another process, whatever this one's default.
    com::SetLocalServersRunApart(true);
    bool handedOver = false;
    {
        // This scope ends before CoUninitialize so that the pointer releases the applet object
        // while COM is still initialised on the thread.
        ComPtr<IAppletInterface2> applet;
        HRESULT result = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                                          IID_IAppletInterface2, applet.ReleaseAndGetVoidAddressOf());
        if (SUCCEEDED(result)) result = applet->Show();
        LONG window = 0;
        if (SUCCEEDED(result)) result = applet->GetHwnd(&window);
        handedOver = SUCCEEDED(result);
    }
    CoUninitialize();
    return handedOver;
}

}  // namespace mv::applet

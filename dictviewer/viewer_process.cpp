#include "dictviewer/viewer_process.h"

#include "dictviewer/ctx_popup.h"
#include "interfaces/dictviewer_dispatch.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/sync.h"

namespace mv::dictviewer {

namespace {
constexpr WORD kRegistryScript = 101;
}

const applet::ComServerDescription& ViewerServerDescription() {
    static const applet::ComServerDescription description = [] {
        applet::ComServerDescription d;
        d.scripts = {kRegistryScript};
        d.typeLibrary = &interfaces::kTenzoDictViewerLib;
        d.objects = {{CLSID_CTXPopup, &MakeCTXPopupFactory}};
        return d;
    }();
    return description;
}

bool HandOverToRunningViewer() {
    if (FAILED(CoInitialize(nullptr))) return false;
    // The running viewer is another process, whatever this one's default.
    com::SetLocalServersRunApart(true);
    bool handedOver = false;
    {
        ComPtr<ITenzoAppletInterface> applet;
        HRESULT result = CoCreateInstance(CLSID_CTXPopup, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                                          IID_ITenzoAppletInterface, applet.ReleaseAndGetVoidAddressOf());
        if (SUCCEEDED(result)) result = applet->Command(0, nullptr, nullptr);
        LONG window = 0;
        // The running viewer brought its own window forward in Command; the
        // number it answers names a window only in its process.
        if (SUCCEEDED(result)) result = applet->GetHwnd(&window);
        handedOver = SUCCEEDED(result);
    }
    CoUninitialize();
    return handedOver;
}

ViewerStart ViewerProcess::Start(const char* commandLine, const std::string& programPath) {
    // 1. One viewer per user: a second start hands over and ends, whatever
    // its own command line says (registration switches included).
    mutex_ = CreateMutexA(nullptr, TRUE, kSingleInstanceMutex);
    if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
        secondStart_ = true;
        handedOver_ = HandOverToRunningViewer();
        return ViewerStart::kEnd;
    }
    // 2. The registration switches, else the class object (COM is joined here).
    switch (comServer_.Start(ViewerServerDescription(), commandLine, programPath)) {
        case applet::ComServerStartResult::kSwitchDone:
            return ViewerStart::kEnd;
        case applet::ComServerStartResult::kFailed:
            return ViewerStart::kFail;
        case applet::ComServerStartResult::kServing:
            break;
    }
    startedByCom_ = applet::StartedByCom(commandLine);
    return ViewerStart::kContinue;
}

void ViewerProcess::End() {
    comServer_.Exit();
    if (mutex_) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
}

}  // namespace mv::dictviewer

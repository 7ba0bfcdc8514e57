// TenzoInfoStore: the page-information stand-in as a local server. Started
// by a client's activation, it serves until its last object is gone;
// /RegServer and /UnregServer register it for its own path.

#include <filesystem>

#include "browserbar/infostore/info_store.h"
#include "platform/atl/server/class_factory.h"
#include "platform/atl/server/server_command_line.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/guid.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace {

// Ends the message loop when the last object goes.
class StoreModule final : public mv::atl::ServerModule {
public:
    StoreModule() : thread_(GetCurrentThreadId()) {}

protected:
    void OnLastUnlock() override { PostThreadMessageW(thread_, WM_QUIT, 0, 0); }

private:
    DWORD thread_;
};

}  // namespace

int main(int argc, char** argv) {
    namespace bar = mv::browserbar;
    const mv::ServerSwitch found = argc >= 2 ? mv::FindServerSwitch(argv[1]) : mv::ServerSwitch::kNone;
    if (found == mv::ServerSwitch::kRegServer) {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return 1;
        return SUCCEEDED(bar::RegisterInfoStore(self.string())) ? 0 : 1;
    }
    if (found == mv::ServerSwitch::kUnregServer) return SUCCEEDED(bar::UnregisterInfoStore()) ? 0 : 1;

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    MSG message{};
    // The queue exists before the class is offered, so every call waits for the loop.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    int code = 1;
    {
        StoreModule module;
        const auto clsid = mv::ParseGuid(std::u16string_view(bar::kInfoStoreClsid));
        DWORD cookie = 0;
        if (clsid && SUCCEEDED(CoRegisterClassObject(*clsid, mv::atl::ClassFactory<bar::InfoStore>::Create().Get(),
                                                     CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            CoRevokeClassObject(cookie);
            code = 0;
        }
    }
    CoUninitialize();
    return code;
}

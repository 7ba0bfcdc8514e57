#include "officeaddins/package/designer_host.h"

#include <dlfcn.h>

#include <filesystem>

#include "officeaddins/common/addin_messages.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins {

DWORD ReadLoadBehavior(const AddinIdentity& identity) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ToNarrow(HostKeyOf(identity), CP_UTF8).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return 0;
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG status = RegQueryValueExA(key, "LoadBehavior", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD ? value : 0;
}

namespace {

// The faces travel in the package, beside its library.
std::filesystem::path FaceFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&ReadLoadBehavior), &info) || !info.dli_fname) return {};
    return std::filesystem::path(info.dli_fname).parent_path() / "faces";
}

}  // namespace

DesignerHost& DesignerHost::Instance() {
    static DesignerHost host;
    return host;
}

void DesignerHost::JoinApartment() {
    thread_local bool joined = false;
    if (joined) return;
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    joined = SUCCEEDED(hr);
    // The translation windows and panel components have windows of their own,
    // which the office's process cannot host: they run in their own processes.
    com::SetLocalServersRunApart(true);
}

void DesignerHost::ConnectAll(std::unique_ptr<office::Application> application) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!loaded_.empty()) return;  // a second start event of the same office
    JoinApartment();
    application_ = std::move(application);
    for (PackageDesigner& entry : PackageDesigners()) {
        if (ReadLoadBehavior(*entry.identity) != kLoadAtStartup) continue;
        try {
            std::unique_ptr<AddinDesigner> designer = entry.make();
            designer->SetFaceFolder(FaceFolder());
            designer->OnConnection(*application_);
            loaded_.push_back({entry.identity, std::move(designer)});
        } catch (const std::exception& error) {
            ReportAddinError(*entry.identity, error, u"");
        }
    }
}

void DesignerHost::DisconnectAll() {
    std::lock_guard<std::mutex> guard(mutex_);
    JoinApartment();
    for (Loaded& loaded : loaded_) loaded.designer->OnDisconnection(0);
    loaded_.clear();
    application_.reset();
}

bool DesignerHost::Disconnect(std::u16string_view progId, int removeMode) {
    std::lock_guard<std::mutex> guard(mutex_);
    JoinApartment();
    for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
        if (it->identity->progId != progId) continue;
        it->designer->OnDisconnection(removeMode);
        loaded_.erase(it);  // the office's end has nothing left to do for it
        return true;
    }
    return false;
}

bool DesignerHost::Dispatch(std::u16string_view progId, std::u16string_view argument) {
    if (argument.starts_with(kDisconnectCommand)) {
        const std::u16string_view mode = argument.substr(kDisconnectCommand.size());
        if (mode.size() != 1 || mode[0] < u'0' || mode[0] > u'2') return false;
        return Disconnect(progId, mode[0] - u'0');
    }
    std::lock_guard<std::mutex> guard(mutex_);
    JoinApartment();
    for (Loaded& loaded : loaded_) {
        if (loaded.identity->progId != progId) continue;
        loaded.designer->OnCommand(argument);
        return true;
    }
    return false;
}

bool DesignerHost::OutputComboText(std::u16string_view progId, std::u16string& text) {
    // The drop-down asks from the office's main thread, which holds the
    // office's own lock; a click running on another thread holds ours while it
    // waits for the office's. Waiting here would deadlock: a busy host answers
    // nothing and the drop-down keeps what it shows.
    std::unique_lock<std::mutex> guard(mutex_, std::try_to_lock);
    if (!guard.owns_lock()) return false;
    for (Loaded& loaded : loaded_) {
        if (loaded.identity->progId != progId) continue;
        if (!loaded.designer->toolbar().HasOutputCombo()) return false;
        text = loaded.designer->toolbar().GetOutputComboText();
        return true;
    }
    return false;
}

bool DesignerHost::IsConnected(std::u16string_view progId) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const Loaded& loaded : loaded_)
        if (loaded.identity->progId == progId) return true;
    return false;
}

}  // namespace mv::officeaddins

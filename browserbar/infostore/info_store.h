#pragma once
// TenzoInfoStore: our stand-in for the page-information server
// "TenzoInfoStore.IEInfoServer", which the browser bar and the web proxy
// read. Per browser window (or page-information id) it keeps the engine-pair
// text (the setting's value until one is stored), four dictionary lists
// (empty until stored), the bar's layout and named values. Every object of
// the process shares one table, so both bars of a window see one pair; each
// object holds the server's lock, and the program ends with its last client.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/infostore.h"
#include "interfaces/infostore_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"

namespace mv::browserbar {

inline constexpr char16_t kInfoStoreProgId[] = u"TenzoInfoStore.IEInfoServer";
inline constexpr char16_t kInfoStoreClsid[] = u"{7B2E0C53-2B7D-4E8F-9C3A-5D4B6E7F8A91}";
// Under HKEY_CURRENT_USER: the value "EnginePair" is the pair of a window
// that has none stored.
inline constexpr char16_t kInfoStoreSettingsKey[] = u"Software\\Merovance\\TenzoInfoStore";
inline constexpr char16_t kDefaultEnginePair[] = u"English to Japanese";

class InfoStore final : public ComObject<atl::DispatchImpl<IIEInfoServer>> {
public:
    InfoStore() = default;

    HRESULT GetTechnicalDictionariesToAdd(LONG window, VARIANT* out) override { return GetList(0, window, out); }
    HRESULT SetTechnicalDictionariesToAdd(LONG window, VARIANT in) override { return SetList(0, window, in); }
    HRESULT GetUserDictionariesToAdd(LONG window, VARIANT* out) override { return GetList(1, window, out); }
    HRESULT SetUserDictionariesToAdd(LONG window, VARIANT in) override { return SetList(1, window, in); }
    HRESULT GetTechnicalDictionariesToRemove(LONG window, VARIANT* out) override { return GetList(2, window, out); }
    HRESULT SetTechnicalDictionariesToRemove(LONG window, VARIANT in) override { return SetList(2, window, in); }
    HRESULT GetUserDictionariesToRemove(LONG window, VARIANT* out) override { return GetList(3, window, out); }
    HRESULT SetUserDictionariesToRemove(LONG window, VARIANT in) override { return SetList(3, window, in); }
    HRESULT GetEnginePair(LONG window, BSTR* enginePair) override;
    HRESULT SetEnginePair(LONG window, BSTR enginePair) override;
    // S_FALSE and -1 for a window whose layout was never stored.
    HRESULT GetLayout(LONG window, LONG* layout) override;
    HRESULT SetLayout(LONG window, LONG layout) override;
    // S_FALSE and "" for a name never stored.
    HRESULT GetNamedValue(LONG window, BSTR name, BSTR* value) override;
    HRESULT SetNamedValue(LONG window, BSTR name, BSTR value) override;

private:
    ~InfoStore() override = default;

    HRESULT GetList(int which, LONG window, VARIANT* out);
    HRESULT SetList(int which, LONG window, const VARIANT& in);

    atl::ServerLock lock_;
};

// Registers the class for the program at `program` (a local server), or removes it.
HRESULT RegisterInfoStore(const std::string& program);
HRESULT UnregisterInfoStore();

}  // namespace mv::browserbar

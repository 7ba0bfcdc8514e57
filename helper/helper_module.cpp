/*
 * Backs the entry points of the helper library. It hands out the class factory for XlateHelper,
 * answers from the module's lock count whether unloading is possible, and installs or removes the
 * registration, which has two parts: a registry script stored as a resource, run with the module's
 * path filled in, and the type library.
 */
#include "helper/helper_module.h"

#include "helper/xlate_helper.h"
#include "interfaces/helper.h"
#include "interfaces/helper_dispatch.h"
#include "platform/atl/dispatch/metadata_type_info.h"
#include "platform/atl/registrar/registrar.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/type_library.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/resources.h"

namespace mv::helper {

namespace {

constexpr WORD kRegistryScriptId = 101;

std::string RegistryScript() {
    const HMODULE module = ThisModule();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kRegistryScriptId), "REGISTRY");
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return {};
    // Resource data has no terminating NUL, so the length must come from SizeofResource.
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

HRESULT ApplyScript(const std::u16string& modulePath, bool registering) {
    const std::string script = RegistryScript();
    if (script.empty()) return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
    atl::Registrar registrar;
    registrar.AddReplacement("MODULE", ToNarrow(modulePath, CP_ACP));
    return registering ? registrar.Register(script) : registrar.Unregister(script);
}

// Keeps the final separator: "/a/b.so" gives "/a/", and a bare file name gives an empty folder.
std::u16string FolderOf(const std::u16string& path) {
    const auto slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}  // namespace

HelperModule& HelperModule::Instance() {
    static HelperModule module;
    return module;
}

HRESULT GetHelperClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // object is already null here, so a refused class leaves no stale pointer behind.
    if (clsid != CLSID_XlateHelper) return CLASS_E_CLASSNOTAVAILABLE;
    return atl::ClassFactory<XlateHelper>::Create()->QueryInterface(riid, object);
}

// S_FALSE is a success code as well, so callers have to compare with S_OK instead of using
// SUCCEEDED.
HRESULT CanUnloadHelperNow() { return HelperModule::Instance().LockCount() == 0 ? S_OK : S_FALSE; }

HRESULT RegisterHelperServer(const std::u16string& modulePath) {
    HRESULT result = ApplyScript(modulePath, true);
    if (FAILED(result)) return result;
    ComPtr<ITypeLib> library;
    result = atl::CreateTypeLib(interfaces::kTENZOHELPERLib, library.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    const std::u16string folder = FolderOf(modulePath);
    return RegisterTypeLib(library.Get(), modulePath.c_str(), folder.c_str());
}

HRESULT UnregisterHelperServer(const std::u16string& modulePath) {
    // The type library is removed even when the script fails; of two failures the script's is
    // reported.
    const HRESULT result = ApplyScript(modulePath, false);
    const auto& library = interfaces::kTENZOHELPERLib;
    const HRESULT libraryResult =
        UnRegisterTypeLib(*library.libid, library.major_version, library.minor_version, library.lcid, SYS_WIN32);
    if (FAILED(result)) return result;
    return libraryResult;
}

}  // namespace mv::helper

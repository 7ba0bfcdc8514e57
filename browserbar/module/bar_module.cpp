/*
 * Serves four COM classes from one table: a class object request searches it by CLSID, while
 * registration and unregistration walk it in order. Factories are made on first request and kept
 * in an array parallel to the table, under one mutex. Whether the library may unload depends only
 * on the lock count of the single BarModule instance. Registration returns at the first reported
 * step that fails, leaving earlier steps in place. Unregistration runs through all its steps,
 * drops their results and returns S_OK.
 */
#include "browserbar/module/bar_module.h"

#include <mutex>

#include "browserbar/module/translation_band.h"
#include "browserbar/module/translation_tool_button.h"
#include "platform/atl/dispatch/metadata_type_info.h"
#include "platform/atl/registrar/registry_resource.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/categories.h"
#include "platform/com/type_library.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"

namespace mv::browserbar::module {

namespace {

const CATID kHorizontalBars = MakeGuid("00021494-0000-0000-C000-000000000046");
const CATID kVerticalBars = MakeGuid("00021493-0000-0000-C000-000000000046");

// The served classes in the order of registration and unregistration.
struct ServedClass {
    // Held by address, so building the table reads no CLSID value and does not depend on when
    // those constants are initialised.
    const CLSID* clsid;
    unsigned short script;
    bool safeForScripting;  // the command objects' category map
    ComPtr<IClassFactory> (*makeFactory)();
};

// An entry's position is also its slot in factories, which takes its size from this table.
const ServedClass kClasses[] = {
    {&CLSID_TranslationHBand, 101, false, &atl::ClassFactory<TranslationHBand>::Create},
    {&CLSID_TranslationHToolButton, 102, true, &atl::ClassFactory<TranslationHToolButton>::Create},
    {&CLSID_TranslationVBand, 103, false, &atl::ClassFactory<TranslationVBand>::Create},
    {&CLSID_TranslationVToolButton, 104, true, &atl::ClassFactory<TranslationVToolButton>::Create},
};

// Guards each read and write of factories.
std::mutex factoriesLock;
ComPtr<IClassFactory> factories[std::size(kClasses)];

// Unlike BarCategory, this does not initialise COM, so the calling thread must already have done
// so.
HRESULT SafetyCategories(const CLSID& clsid, bool registering) {
    ComPtr<ICatRegister> categories;
    HRESULT result = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ICatRegister, categories.ReleaseAndGetVoidAddressOf());
    if (FAILED(result)) return result;
    CATID ids[] = {CATID_SafeForInitializing, CATID_SafeForScripting};
    return registering ? categories->RegisterClassImplCategories(clsid, 2, ids)
                       : categories->UnRegisterClassImplCategories(clsid, 2, ids);
}

// The bands' explorer-bar categories, each in an apartment of its own; not reported.
void BarCategory(const CLSID& clsid, CATID category, bool registering) {
    // S_FALSE, for a thread already in such an apartment, counts as success and needs its own
    // CoUninitialize. A thread in another kind of apartment gives a failure code, and then nothing
    // may be undone below.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // The inner block releases the category manager before CoUninitialize can close the
        // apartment it was made in.
        ComPtr<ICatRegister> categories;
        if (SUCCEEDED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ICatRegister, categories.ReleaseAndGetVoidAddressOf()))) {
            if (registering) {
                categories->RegisterClassImplCategories(clsid, 1, &category);
            } else {
                categories->UnRegisterClassImplCategories(clsid, 1, &category);
            }
        }
    }
    if (SUCCEEDED(initialised)) CoUninitialize();
}

// Keeps the trailing separator: "/opt/bar/lib.so" has its last slash at 8, so the first 9
// characters, "/opt/bar/", are returned. A bare file name gives an empty folder.
std::u16string FolderOf(const std::u16string& path) {
    const auto slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}  // namespace

BarModule& BarModule::Instance() {
    static BarModule module;
    return module;
}

HRESULT GetBarClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (std::size_t i = 0; i < std::size(kClasses); ++i) {
        if (clsid != *kClasses[i].clsid) continue;
        ComPtr<IClassFactory> factory;
        {
            std::lock_guard guard(factoriesLock);
            // No exception may cross the COM boundary. A throwing makeFactory leaves the slot
            // empty, so the next request tries again.
            try {
                if (!factories[i]) factories[i] = kClasses[i].makeFactory();
            } catch (...) {
                return E_OUTOFMEMORY;
            }
            // A reference of its own, taken under the lock, lets QueryInterface run after the
            // mutex is released.
            factory = factories[i];
        }
        return factory->QueryInterface(riid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadBarNow() { return BarModule::Instance().LockCount() == 0 ? S_OK : S_FALSE; }

HRESULT RegisterBarServer(const std::u16string& modulePath) {
    const std::string path = ToNarrow(modulePath, CP_ACP);
    for (const ServedClass& served : kClasses) {
        HRESULT result = atl::ApplyRegistryScript(ThisModule(), served.script, path, true);
        if (SUCCEEDED(result) && served.safeForScripting) result = SafetyCategories(*served.clsid, true);
        if (FAILED(result)) return result;
    }
    ComPtr<ITypeLib> library;
    HRESULT result = atl::CreateTypeLib(interfaces::kPILOBROWSERBARLib, library.ReleaseAndGetAddressOf());
    // The third argument is the help directory, for which the module's own folder is given.
    if (SUCCEEDED(result)) result = RegisterTypeLib(library.Get(), modulePath.c_str(), FolderOf(modulePath).c_str());
    if (FAILED(result)) return result;
    BarCategory(CLSID_TranslationHBand, kHorizontalBars, true);
    BarCategory(CLSID_TranslationVBand, kVerticalBars, true);
    return S_OK;
}

HRESULT UnregisterBarServer(const std::u16string& modulePath) {
    BarCategory(CLSID_TranslationHBand, kHorizontalBars, false);
    BarCategory(CLSID_TranslationVBand, kVerticalBars, false);
    const std::string path = ToNarrow(modulePath, CP_ACP);
    for (const ServedClass& served : kClasses) {
        // The result is dropped so that entries already gone do not keep the remaining ones from
        // being removed.
        atl::ApplyRegistryScript(ThisModule(), served.script, path, false);
        if (served.safeForScripting) SafetyCategories(*served.clsid, false);
    }
    const auto& library = interfaces::kPILOBROWSERBARLib;
    // The library is named by id, version and locale from the static description, so no ITypeLib
    // has to be created first.
    UnRegisterTypeLib(*library.libid, library.major_version, library.minor_version, library.lcid, SYS_WIN32);
    return S_OK;
}

}  // namespace mv::browserbar::module

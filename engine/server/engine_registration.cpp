/*
 * Writes and removes the engine's registry entries, component categories and type library. Both
 * directions first run the engine list script and discard its result, then handle the server
 * registration, whose HRESULT is returned. Registering gives up at the first failure, while
 * unregistering attempts each removal and reports afterwards. Scripts come from this module's
 * resources, but the path they receive is the caller's.
 */
#include "engine/server/engine_registration.h"

#include "engine/server/engine_identity.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/metadata_type_info.h"
#include "platform/atl/registrar/registry_resource.h"
#include "platform/com/activation.h"
#include "platform/com/categories.h"
#include "platform/com/type_library.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/resources.h"

namespace mv {

namespace {

// Safe for initializing, then safe for scripting.
CATID kImplementedCategories[] = {CATID_SafeForInitializing, CATID_SafeForScripting};

HRESULT ApplyScript(unsigned short id, const std::string& programPath, bool registering) {
    return atl::ApplyRegistryScript(ThisModule(), id, programPath, registering);
}

ComPtr<ICatRegister> CategoriesManager(HRESULT& result) {
    ComPtr<ICatRegister> manager;
    result = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                              manager.ReleaseAndGetVoidAddressOf());
    return manager;
}

// Keeps the trailing separator; a bare file name gives an empty folder.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The steps that succeeded before a failure stay in place; nothing is rolled back. The type
// library comes last, so it is registered only once the class and its categories are.
HRESULT RegisterServer(const std::string& programPath) {
    HRESULT result = ApplyScript(engine_line::kClassScriptId, programPath, true);
    if (FAILED(result)) return result;
    ComPtr<ICatRegister> categories = CategoriesManager(result);
    if (FAILED(result)) return result;
    // The 2 is the length of kImplementedCategories; adding a category means changing it here and
    // in UnregisterServer.
    result = categories->RegisterClassImplCategories(CLSID_TranslationEngine, 2, kImplementedCategories);
    if (FAILED(result)) return result;
    return RegisterEngineTypeLibrary(programPath);
}

// A partly registered engine can still be cleaned up, because no failure stops the later removals.
// Failures rank in the order script, categories, library: if the last two both fail, the
// categories' code is returned.
HRESULT UnregisterServer(const std::string& programPath) {
    HRESULT result = ApplyScript(engine_line::kClassScriptId, programPath, false);
    HRESULT categoriesResult = S_OK;
    // Without a manager the block is skipped and categoriesResult keeps the creation failure.
    if (ComPtr<ICatRegister> categories = CategoriesManager(categoriesResult)) {
        categoriesResult = categories->UnRegisterClassImplCategories(CLSID_TranslationEngine, 2, kImplementedCategories);
    }
    const auto& library = interfaces::kPiloEJTranslationEngineLib;
    const HRESULT libraryResult =
        UnRegisterTypeLib(*library.libid, library.major_version, library.minor_version, library.lcid, SYS_WIN32);
    if (FAILED(result)) return result;
    if (FAILED(categoriesResult)) return categoriesResult;
    return libraryResult;
}

}  // namespace

std::string LoadRegistryScript(unsigned short id) { return atl::LoadRegistryScript(ThisModule(), id); }

HRESULT RegisterEngineTypeLibrary(const std::string& programPath) {
    ComPtr<ITypeLib> library;
    // The library is built from the interface description, not loaded from programPath; the path
    // is only what gets recorded for it.
    HRESULT result = atl::CreateTypeLib(interfaces::kPiloEJTranslationEngineLib, library.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    const std::u16string path = ToWide(programPath, CP_ACP);
    const std::u16string helpFolder = ToWide(FolderOf(programPath), CP_ACP);
    return RegisterTypeLib(library.Get(), path.c_str(), helpFolder.c_str());
}

HRESULT RegisterEngine(const std::string& programPath) {
    static_cast<void>(ApplyScript(engine_line::kEngineListScriptId, programPath, true));
    return RegisterServer(programPath);
}

HRESULT UnregisterEngine(const std::string& programPath) {
    static_cast<void>(ApplyScript(engine_line::kEngineListScriptId, programPath, false));
    return UnregisterServer(programPath);
}

}  // namespace mv

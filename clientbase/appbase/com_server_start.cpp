/*
 * Runs a program's COM server side from its object map. StartServer comes first and either
 * performs a registration run, after which the program ends, or lets the program go on to
 * RegisterClassObjects. The cookies gathered there are what RevokeClassObjects gives back, at the
 * latest from the destructor. comJoined_ marks a COM initialisation that still has to be balanced,
 * so start and revocation belong on the same thread.
 */
#include "clientbase/appbase/com_server_start.h"

#include "clientbase/appbase/app_template_command_line.h"
#include "platform/atl/dispatch/metadata_type_info.h"
#include "platform/atl/registrar/registrar.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/categories.h"
#include "platform/com/type_library.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"

namespace mv::client {

namespace {

// Keeps the separator: "C:\App\prog.exe" gives "C:\App\" and a bare file name gives an empty
// string.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The replacement must be in place before the script runs, because the script's text refers to the
// program's path through it.
HRESULT ApplyScript(WORD id, const std::string& programPath, bool registering) {
    atl::Registrar registrar;
    registrar.AddReplacement("Module", programPath);
    return registering ? registrar.RegisterResource(nullptr, id) : registrar.UnregisterResource(nullptr, id);
}

// A null return goes with a failure code in result, which callers check or record.
ComPtr<ICatRegister> CategoriesManager(HRESULT& result) {
    ComPtr<ICatRegister> manager;
    result = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                              manager.ReleaseAndGetVoidAddressOf());
    return manager;
}

}  // namespace

ComServerStart::ComServerStart(ServerObjectMap map) : map_(std::move(map)) {}

ComServerStart::~ComServerStart() { RevokeClassObjectsQuietly(); }

bool ComServerStart::StartServer(WORD scriptId, const std::string& commandLine) {
    // S_FALSE, for a thread that had already joined, counts as success and needs its own
    // CoUninitialize. A thread in another apartment mode gives a failure, and then nothing may be
    // balanced.
    comJoined_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    const AppTemplateCommandLine switches(commandLine);
    const bool unregister = switches.HasSwitch("UnregServer");
    // Removal wins when both switches are given.
    const bool reg = !unregister && switches.HasSwitch("RegServer");
    if (!unregister && !reg) return true;
    registrationResult_ = unregister ? Unregister(scriptId, ModuleFileName(nullptr)) : Register(scriptId, ModuleFileName(nullptr));
    // The interface pointers used for registration were locals of the calls above, so they are
    // released before COM is left.
    if (comJoined_) {
        CoUninitialize();
        comJoined_ = false;
    }
    return false;
}

// Stops at the first failure and returns it; entries written before that stay in the registry.
HRESULT ComServerStart::Register(WORD scriptId, const std::string& programPath) {
    HRESULT result = scriptId ? ApplyScript(scriptId, programPath, true) : S_OK;
    if (FAILED(result)) return result;
    for (const ServerObjectEntry& entry : map_.objects) {
        if (entry.scriptId) {
            result = ApplyScript(entry.scriptId, programPath, true);
            if (FAILED(result)) return result;
        }
        if (!entry.implementedCategories.empty()) {
            ComPtr<ICatRegister> categories = CategoriesManager(result);
            if (FAILED(result)) return result;
            // The call takes a pointer to non-const identifiers, so it works on a copy of the
            // map's list.
            std::vector<CATID> ids = entry.implementedCategories;
            result = categories->RegisterClassImplCategories(*entry.clsid, static_cast<ULONG>(ids.size()), ids.data());
            if (FAILED(result)) return result;
        }
    }
    if (!map_.typeLibrary) return S_OK;
    ComPtr<ITypeLib> library;
    result = atl::CreateTypeLib(*map_.typeLibrary, library.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    // RegisterTypeLib wants wide strings while the module path is in the ANSI code page. The
    // program's own folder serves as the help folder.
    const std::u16string path = ToWide(programPath, CP_ACP);
    const std::u16string helpFolder = ToWide(FolderOf(programPath), CP_ACP);
    return RegisterTypeLib(library.Get(), path.c_str(), helpFolder.c_str());
}

HRESULT ComServerStart::Unregister(WORD scriptId, const std::string& programPath) {
    // Removal goes on after a failure and reports the first.
    HRESULT first = scriptId ? ApplyScript(scriptId, programPath, false) : S_OK;
    // Keeps only the earliest failure: S_OK, E_FAIL, E_ACCESSDENIED in that order report E_FAIL.
    auto note = [&first](HRESULT result) {
        if (SUCCEEDED(first) && FAILED(result)) first = result;
    };
    for (const ServerObjectEntry& entry : map_.objects) {
        if (entry.scriptId) note(ApplyScript(entry.scriptId, programPath, false));
        if (!entry.implementedCategories.empty()) {
            HRESULT result = S_OK;
            // Without a manager, result already holds the reason, and the note below records it.
            if (ComPtr<ICatRegister> categories = CategoriesManager(result)) {
                std::vector<CATID> ids = entry.implementedCategories;
                result =
                    categories->UnRegisterClassImplCategories(*entry.clsid, static_cast<ULONG>(ids.size()), ids.data());
            }
            note(result);
        }
    }
    if (map_.typeLibrary) {
        const atl::TypeLibraryInfo& library = *map_.typeLibrary;
        // The library is found by its identifier, version and locale, so it need not be created
        // for removal as it is for registration.
        note(UnRegisterTypeLib(*library.libid, library.major_version, library.minor_version, library.lcid, SYS_WIN32));
    }
    return first;
}

bool ComServerStart::RegisterClassObjects() {
    for (const ServerObjectEntry& entry : map_.objects) {
        ComPtr<IClassFactory> factory = entry.createClassObject();
        DWORD cookie = 0;
        if (!factory || FAILED(CoRegisterClassObject(*entry.clsid, factory.Get(), CLSCTX_LOCAL_SERVER,
                                                     REGCLS_MULTIPLEUSE, &cookie))) {
            break;
        }
        // Stored only after a success, so revocation sees valid cookies only. If the second of
        // three classes fails, one cookie is kept and the third class is not tried.
        cookies_.push_back(cookie);
    }
    registered_ = true;
    return true;
}

void ComServerStart::RevokeClassObjects() {
    // Nothing happens unless RegisterClassObjects ran. The flag is set before the work, so the
    // destructor's call after an explicit one does nothing.
    if (revoked_ || !registered_) return;
    revoked_ = true;
    for (DWORD cookie : cookies_) {
        if (FAILED(CoRevokeClassObject(cookie))) break;
    }
    cookies_.clear();
    // COM is left last, since revoking needs it still initialised.
    if (comJoined_) {
        CoUninitialize();
        comJoined_ = false;
    }
}

// The destructor uses this form because an exception escaping from it would end the program.
void ComServerStart::RevokeClassObjectsQuietly() noexcept {
    try {
        RevokeClassObjects();
    } catch (...) {
    }
}

}  // namespace mv::client

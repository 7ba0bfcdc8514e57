/*
 * Finds a module's "REGISTRY" resource and runs it through a Registrar made for that one call,
 * with %Module% set to a path. Either the caller passes that path, or it is read from the
 * library's module handle. Only the HRESULT comes back, as the Registrar and its error text end
 * with the call.
 */
#include "platform/atl/registrar/registry_resource.h"

#include <utility>

#include "platform/atl/registrar/registrar.h"
#include "platform/win32/errors.h"
#include "platform/win32/module.h"
#include "platform/win32/resources.h"

namespace mv::atl {

std::string LoadRegistryScript(HMODULE module, unsigned short id) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "REGISTRY");
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return {};
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

HRESULT ApplyRegistryScript(HMODULE module, unsigned short id, const std::string& programPath, bool registering) {
    const std::string script = LoadRegistryScript(module, id);
    // A resource of zero length is treated like a missing one.
    if (script.empty()) return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
    Registrar registrar;
    registrar.AddReplacement("Module", programPath);
    return registering ? registrar.Register(script) : registrar.Unregister(script);
}

HRESULT ApplyLibraryScript(HMODULE library, unsigned short id, bool registering) {
    std::string path = ModuleFileName(library);
    if (path.empty()) return E_UNEXPECTED;
    Registrar registrar;
    registrar.AddReplacement("Module", std::move(path));
    return registering ? registrar.RegisterResource(library, id) : registrar.UnregisterResource(library, id);
}

}  // namespace mv::atl

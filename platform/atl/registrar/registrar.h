#pragma once
// Applies a registry script (see registry_script.h) in registration or
// removal mode.
//
// Registration creates every key, writes every value, and first deletes a
// ForceRemove key with all its contents; a Delete key is only deleted, with
// all its contents. Removal leaves Delete keys alone, deletes a ForceRemove key
// with all its contents; any other key loses the values the script gives it
// and its sub-keys as the script says, and is then deleted unless it is kept
// (NoRemove) or still has sub-keys the script does not know.

#include <string>
#include <string_view>

#include "platform/atl/registrar/registry_script.h"
#include "platform/win32/errors.h"

namespace mv::atl {

class Registrar {
public:
    // "%Name%" in the script's text becomes value; the program passes at least
    // "Module", its own path.
    void AddReplacement(std::string name, std::string value);
    void ClearReplacements() { replacements_.clear(); }

    // S_OK, HRESULT_FROM_WIN32(ERROR_BAD_FORMAT) for a script that does not
    // parse (nothing is written then), or the HRESULT of the first registry
    // failure. Removal goes on after a failure and removes what it can.
    HRESULT Register(std::string_view script);
    HRESULT Unregister(std::string_view script);

    // The same with a script compiled into a program as resource `id` of type
    // "REGISTRY" (a null module is the program itself).
    HRESULT RegisterResource(HMODULE module, WORD id);
    HRESULT UnregisterResource(HMODULE module, WORD id);

    // What went wrong in the last call that failed.
    const std::string& LastError() const { return lastError_; }

private:
    HRESULT Apply(std::string_view script, bool registering);
    HRESULT ApplyResource(HMODULE module, WORD id, bool registering);

    Replacements replacements_;
    std::string lastError_;
};

}  // namespace mv::atl

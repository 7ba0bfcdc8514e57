#pragma once
// The few registry operations the COM runtime needs, over the platform
// registry: string values by key path, created and removed whole trees.

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/registry.h"

namespace mv::com {

// The string value (REG_SZ or REG_EXPAND_SZ) `name` of root\path; an empty
// name reads the default value. Nothing when the key or value is missing.
std::optional<std::u16string> ReadRegistryString(HKEY root, const std::u16string& path,
                                                 const std::u16string& name = u"");
bool RegistryKeyExists(HKEY root, const std::u16string& path);
// Creates root\path as needed and sets a REG_SZ value. Returns a Win32 error number.
LONG WriteRegistryString(HKEY root, const std::u16string& path, const std::u16string& name,
                         const std::u16string& value);
LONG CreateRegistryKey(HKEY root, const std::u16string& path);
// Removes root\path with everything below it; a missing key is no error.
LONG DeleteRegistryTree(HKEY root, const std::u16string& path);
// Removes root\path when it has neither sub-keys nor values left.
void DeleteRegistryKeyIfEmpty(HKEY root, const std::u16string& path);
std::vector<std::u16string> RegistrySubKeys(HKEY root, const std::u16string& path);

}  // namespace mv::com

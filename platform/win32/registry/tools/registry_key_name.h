#pragma once
// Full key names as a user writes them ("HKLM\Software\Merovance",
// "HKEY_CURRENT_USER\Software"): the root handle and the path below it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace mv::registry {

struct RegistryKeyName {
    HKEY root = nullptr;
    std::string rootName;  // the long name, "HKEY_LOCAL_MACHINE"
    std::string subKey;    // below the root, without leading or trailing backslashes

    std::string FullName() const { return subKey.empty() ? rootName : rootName + "\\" + subKey; }
    RegistryKeyName Child(std::string_view name) const;
};

// nullopt when the name does not begin with a known root.
std::optional<RegistryKeyName> ParseKeyName(std::string_view text);

}  // namespace mv::registry

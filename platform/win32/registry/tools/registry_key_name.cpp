/*
 * Splits a user's key name into root handle, long root name and sub-key path, and extends such a
 * name by one level.
 */
#include "platform/win32/registry/tools/registry_key_name.h"

#include "platform/win32/registry/root_key.h"

namespace mv::registry {

RegistryKeyName RegistryKeyName::Child(std::string_view name) const {
    RegistryKeyName child = *this;
    // The separator goes in only below a non-empty path, so a child of the root gets no leading
    // backslash.
    child.subKey = subKey.empty() ? std::string(name) : subKey + "\\" + std::string(name);
    return child;
}

std::optional<RegistryKeyName> ParseKeyName(std::string_view text) {
    while (!text.empty() && text.back() == '\\') text.remove_suffix(1);
    const auto slash = text.find('\\');
    const RootKey* root = FindRootByName(text.substr(0, slash));
    if (!root) return std::nullopt;
    RegistryKeyName name{root->handle, std::string(root->longName), {}};
    if (slash != std::string_view::npos) {
        // Extra backslashes after the root are dropped; doubled ones further down stay.
        std::string_view rest = text.substr(slash);
        while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
        name.subKey = std::string(rest);
    }
    return name;
}

}  // namespace mv::registry

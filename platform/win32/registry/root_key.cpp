/*
 * Finds a root key in one fixed table by handle, by name or by the start of a stored path. Results
 * point into a function-local static, so callers may keep them and must not free them.
 */
#include "platform/win32/registry/root_key.h"

#include <array>

#include "platform/win32/registry.h"
#include "platform/win32/registry/key_path.h"

namespace mv::registry {

namespace {

const std::array<RootKey, 3>& Roots() {
    static const std::array<RootKey, 3> roots{{
        {HKEY_CLASSES_ROOT, Hive::Machine, "hkcr", "HKEY_CLASSES_ROOT", "HKCR"},
        {HKEY_CURRENT_USER, Hive::User, "hkcu", "HKEY_CURRENT_USER", "HKCU"},
        {HKEY_LOCAL_MACHINE, Hive::Machine, "hklm", "HKEY_LOCAL_MACHINE", "HKLM"},
    }};
    return roots;
}

}  // namespace

const RootKey* FindRoot(HKEY handle) {
    for (const RootKey& root : Roots())
        if (root.handle == handle) return &root;
    return nullptr;
}

const RootKey* FindRootByName(std::string_view name) {
    const std::string folded = Fold(name);
    for (const RootKey& root : Roots())
        if (folded == Fold(root.longName) || folded == Fold(root.shortName)) return &root;
    return nullptr;
}

const RootKey& RootOfPath(std::string_view path) {
    // Without a backslash the whole path is the first part. The comparison is exact, so the path
    // must already be folded: "hkcu\software" gives "hkcu".
    const std::string_view first = path.substr(0, path.find('\\'));
    for (const RootKey& root : Roots())
        if (root.path == first) return root;
    // An unknown root falls back to the first entry, so the table's order matters.
    return Roots()[0];
}

}  // namespace mv::registry

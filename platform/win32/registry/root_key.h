#pragma once
// The root keys the registry offers and the file (hive) each one lives in.

#include <string_view>

#include "platform/win32/types.h"

namespace mv::registry {

enum class Hive { Machine = 0, User = 1 };
inline constexpr int kHiveCount = 2;

struct RootKey {
    HKEY handle;
    Hive hive;
    std::string_view path;       // folded path of the root inside its file
    std::string_view longName;   // "HKEY_LOCAL_MACHINE"
    std::string_view shortName;  // "HKLM"
};

// The root behind a predefined handle, or null.
const RootKey* FindRoot(HKEY handle);
// The root named by its long or short name (any case), or null.
const RootKey* FindRootByName(std::string_view name);
// The root whose path begins a stored key path.
const RootKey& RootOfPath(std::string_view path);

}  // namespace mv::registry

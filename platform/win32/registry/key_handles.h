#pragma once
// The open key handles of the process. A handle names a key by its id, which
// the store never gives out twice, so a handle to a deleted key stays deleted
// even when a key of the same name is made again.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32/registry/root_key.h"
#include "platform/win32/types.h"

namespace mv::registry {

struct KeyRef {
    Hive hive = Hive::Machine;
    std::int64_t id = 0;  // 0 for a root, found by its path
    std::string path;
    DWORD access = 0;
};

class KeyHandles {
public:
    static KeyHandles& Instance();

    HKEY Add(const KeyRef& key);
    // The key behind an open handle or a predefined root; nullopt for
    // anything else.
    std::optional<KeyRef> Find(HKEY handle);
    bool Remove(HKEY handle);

    void BeforeFork();
    void AfterFork();
};

}  // namespace mv::registry

/*
 * Keeps the set of open key handles under one mutex, so that a handle is looked up by its address
 * before anything behind it is read.
 */
#include "platform/win32/registry/key_handles.h"

#include <mutex>
#include <unordered_set>

#include "platform/win32/registry.h"

struct RegistryKeyObject {
    mv::registry::KeyRef key;
};

namespace mv::registry {

namespace {

std::mutex& HandlesMutex() {
    // Never deleted, so handles still work while static objects are destroyed at exit.
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::unordered_set<RegistryKeyObject*>& OpenHandles() {
    static auto* handles = new std::unordered_set<RegistryKeyObject*>;
    return *handles;
}

}  // namespace

KeyHandles& KeyHandles::Instance() {
    static KeyHandles handles;
    return handles;
}

HKEY KeyHandles::Add(const KeyRef& key) {
    auto* object = new RegistryKeyObject{key};
    std::lock_guard lock(HandlesMutex());
    OpenHandles().insert(object);
    return object;
}

std::optional<KeyRef> KeyHandles::Find(HKEY handle) {
    if (const RootKey* root = FindRoot(handle))
        return KeyRef{root->hive, 0, std::string(root->path), KEY_ALL_ACCESS};
    std::lock_guard lock(HandlesMutex());
    // A closed or invented handle must not be dereferenced; the set decides first.
    if (!OpenHandles().count(handle)) return std::nullopt;
    return handle->key;
}

bool KeyHandles::Remove(HKEY handle) {
    {
        std::lock_guard lock(HandlesMutex());
        if (!OpenHandles().erase(handle)) return false;
    }
    delete handle;
    return true;
}

// Holding the mutex across the fork gives the child a complete set; AfterFork must follow in both
// processes.
void KeyHandles::BeforeFork() { HandlesMutex().lock(); }

void KeyHandles::AfterFork() { HandlesMutex().unlock(); }

}  // namespace mv::registry

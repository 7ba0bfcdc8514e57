/*
 * Keeps the process's two-way map between token-type names and ids, created on the first acquire
 * and deleted on the last release. One lock guards the pointer, the use counts and registration.
 * Acquire must come before the standard and part-of-speech types are registered, and the releases
 * run in the opposite order.
 */
#include "engine/pipeline/token_type_registry.h"

#include <mutex>

#include "engine/pipeline/token_type_table.h"

namespace mv {
namespace {

// Constant-initialised: usable from any static initialiser.
constinit std::mutex registryLock;
constinit TokenTypeRegistry* registry = nullptr;
constinit int registryUses = 0;
// Counts uses, not types. It has to fall to zero along with registryUses, or a registry created
// later would miss the standard names.
constinit int standardUses = 0;
constinit int posTagUses = 0;

}  // namespace

// Needs registryLock held.
std::int32_t RegisterTokenTypeLocked(const char* name, std::int32_t id) {
    if (registry == nullptr) {
        return 0;
    }
    auto found = registry->nameToId_.find(name);
    // A known name keeps its first id, and the id asked for is ignored.
    if (found != registry->nameToId_.end()) {
        return found->second;
    }
    if (id == 0) {
        // Calls the member, not the free function of that name, which would take registryLock a
        // second time.
        id = registry->NextFreeTokenTypeId();
    }
    registry->idToName_[id] = name;
    registry->nameToId_[name] = id;
    return id;
}

std::int32_t TokenTypeRegistry::FindTokenTypeByName(const char* name) const {
    auto found = nameToId_.find(name);
    return found == nameToId_.end() ? 0 : found->second;
}

std::int32_t TokenTypeRegistry::NextFreeTokenTypeId() const {
    for (std::int32_t id = 0; id <= 255; ++id) {
        if (idToName_.find(id) == idToName_.end()) {
            return id;
        }
    }
    return 0;
}

// The pointer is into the map's own string, so it lasts only until that entry is renamed or the
// registry is cleared or deleted.
const char* TokenTypeRegistry::NameOf(std::int32_t id) const {
    auto found = idToName_.find(id);
    return found == idToName_.end() ? nullptr : found->second.c_str();
}

void TokenTypeRegistry::Clear() {
    idToName_.clear();
    nameToId_.clear();
}

void AcquireTokenTypeRegistry() {
    std::lock_guard lock(registryLock);
    if (registryUses++ == 0) {
        registry = new TokenTypeRegistry;
        for (std::size_t i = 0; i < kBaseTokenTypesCount; ++i) {
            registry->idToName_[kBaseTokenTypes[i].id] = kBaseTokenTypes[i].name;
            registry->nameToId_[kBaseTokenTypes[i].name] = kBaseTokenTypes[i].id;
        }
    }
}

void ReleaseTokenTypeRegistry() {
    std::lock_guard lock(registryLock);
    if (registryUses > 0 && --registryUses == 0) {
        delete registry;
        registry = nullptr;
    }
}

// The lock covers only the read of the pointer. A caller must hold a use of the registry for as
// long as it works with the result.
TokenTypeRegistry* GetTokenTypeRegistry() {
    std::lock_guard lock(registryLock);
    return registry;
}

std::int32_t RegisterTokenType(const char* name, std::int32_t id) {
    std::lock_guard lock(registryLock);
    return RegisterTokenTypeLocked(name, id);
}

std::int32_t FindTokenTypeByName(const char* name) {
    TokenTypeRegistry* r = GetTokenTypeRegistry();
    return r == nullptr ? 0 : r->FindTokenTypeByName(name);
}

std::int32_t NextFreeTokenTypeId() {
    std::lock_guard lock(registryLock);
    return registry == nullptr ? 0 : registry->NextFreeTokenTypeId();
}

void RegisterStandardTokenTypes() {
    std::lock_guard lock(registryLock);
    // Only the first use fills in the names, so the registry must already exist: without one, each
    // registration returns 0 and stores nothing.
    if (standardUses++ == 0) {
        for (std::size_t i = 0; i < kStandardTokenTypesCount; ++i) {
            RegisterTokenTypeLocked(kStandardTokenTypes[i].name, kStandardTokenTypes[i].id);
        }
    }
}

// Lowers the count but removes no names; those go when the registry itself is deleted.
void ReleaseStandardTokenTypes() {
    std::lock_guard lock(registryLock);
    if (standardUses > 0) {
        --standardUses;
    }
}

void RegisterPOSTagTokenTypes() {
    std::lock_guard lock(registryLock);
    if (posTagUses++ == 0) {
        for (std::size_t i = 0; i < kPOSTagTokenTypesCount; ++i) {
            RegisterTokenTypeLocked(kPOSTagTokenTypes[i].name, kPOSTagTokenTypes[i].id);
        }
    }
}

void ReleasePOSTagTokenTypes() {
    std::lock_guard lock(registryLock);
    if (posTagUses > 0) {
        --posTagUses;
    }
}

}  // namespace mv

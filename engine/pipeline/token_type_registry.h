#pragma once
// The process-wide registry of token-type names.
//
// Every translation unit that includes this header takes a counted use of
// the registry (and of the standard and part-of-speech types) while it is
// statically initialised and gives it back at exit. The count and its lock
// are constant-initialised, so the registry is in place for any static
// initialiser of such a unit whatever order the libraries start in.

#include <cstdint>
#include <map>
#include <string>

#include "engine/pipeline/token.h"

namespace mv {

class TokenTypeRegistry {
public:
    // Both maps are guarded by the registry's process lock; the lookups that
    // take no lock may only run once start-up registration is over.
    std::int32_t FindTokenTypeByName(const char* name) const;
    std::int32_t NextFreeTokenTypeId() const;
    const char* NameOf(std::int32_t id) const;  // null when unnamed
    void Clear();

private:
    friend std::int32_t RegisterTokenTypeLocked(const char* name, std::int32_t id);
    friend void AcquireTokenTypeRegistry();

    std::map<std::int32_t, std::string> idToName_;
    std::map<std::string, std::int32_t> nameToId_;
};

void AcquireTokenTypeRegistry();
void ReleaseTokenTypeRegistry();
TokenTypeRegistry* GetTokenTypeRegistry();  // null before the first acquire

// Returns the id the name has; an id of 0 asks for the next free id.
std::int32_t RegisterTokenType(const char* name, std::int32_t id);
std::int32_t FindTokenTypeByName(const char* name);
std::int32_t NextFreeTokenTypeId();

void RegisterStandardTokenTypes();
void ReleaseStandardTokenTypes();
void RegisterPOSTagTokenTypes();
void ReleasePOSTagTokenTypes();

namespace detail {
struct TokenTypeRegistryUse {
    TokenTypeRegistryUse() {
        AcquireTokenTypeRegistry();
        RegisterStandardTokenTypes();
        RegisterPOSTagTokenTypes();
    }
    ~TokenTypeRegistryUse() {
        ReleasePOSTagTokenTypes();
        ReleaseStandardTokenTypes();
        ReleaseTokenTypeRegistry();
    }
    TokenTypeRegistryUse(const TokenTypeRegistryUse&) = delete;
    TokenTypeRegistryUse& operator=(const TokenTypeRegistryUse&) = delete;
};
}  // namespace detail

namespace {
[[maybe_unused]] const detail::TokenTypeRegistryUse tokenTypeRegistryUse;
}

}  // namespace mv

#pragma once
// The headword of an entry as a string, from any entry representation.

#include <concepts>
#include <string>

namespace mv {

// What an entry representation offers for its headword: a pointer to the
// NUL-terminated key where it lies (or null), and a copy into a buffer of at
// most the given number of bytes, as strncpy does.
template <class EntryRep>
concept KeyedEntryRepresentation = requires(EntryRep& rep, char* buffer, int size) {
    { rep.KeyPointer() } -> std::convertible_to<const char*>;
    rep.CopyKey(buffer, size);
};

// No headword is longer than this many bytes.
inline constexpr int kMaxKeyLength = 255;

template <KeyedEntryRepresentation EntryRep>
std::string KeyText(EntryRep& rep) {
    if (const char* key = rep.KeyPointer()) return std::string(key);
    char buffer[kMaxKeyLength + 1] = {};
    rep.CopyKey(buffer, kMaxKeyLength);
    buffer[kMaxKeyLength] = '\0';
    return std::string(buffer);
}

}  // namespace mv

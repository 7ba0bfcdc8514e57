#pragma once
// What the engine server and the text pipeline rely on from the dictionary
// layer's representations. The dictionary layer's own classes satisfy these;
// the engine's code is written against them.

#include <concepts>
#include <cstdint>
#include <string>

#include "engine/base/forward_iterator.h"
#include "engine/base/key_text.h"
#include "engine/base/word_lookup.h"

namespace mv {

// A dictionary representation as the engine uses it: its number (callers
// use the low 16 bits; user dictionaries are 10001 and up, archives 1000 plus
// their list position, 30001 the temporary dictionary), optional
// capabilities asked for by exact name (the dictionary keeps the object; null
// when it has none), and word look-ups within the 255-byte limit.
template <class DictRep, class Entry, class Callback, class Capability>
concept EngineDictionaryRepresentation =
    WordLookupRepresentation<DictRep, Entry, Callback> &&
    requires(DictRep& rep, std::uint16_t number, const std::string& name) {
        { rep.DictionaryNumber() } -> std::convertible_to<std::uint16_t>;
        rep.SetDictionaryNumber(number);
        { rep.GetInterfaceByName(name) } -> std::convertible_to<Capability*>;
    };

// An entry representation as the engine uses it: its dictionary as a new
// counted handle, its headword, and the part-of-speech code of one of its
// fine parts of speech.
template <class EntryRep, class DictionaryHandle, class FinePOSId>
concept EngineEntryRepresentation =
    KeyedEntryRepresentation<EntryRep> && requires(EntryRep& rep, FinePOSId finePOS) {
        { rep.GetDictionary() } -> std::convertible_to<DictionaryHandle>;
        { rep.POSCode(finePOS) } -> std::convertible_to<int>;
    };

// Dictionary numbers the engine tells apart.
inline constexpr std::uint16_t kFirstArchiveNumber = 1000;
inline constexpr std::uint16_t kFirstUserDictionaryNumber = 10001;
inline constexpr std::uint16_t kTemporaryDictionaryNumber = 30001;

}  // namespace mv

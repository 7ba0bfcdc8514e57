#pragma once
// Look-ups through a dictionary handle. No headword is longer than 255 bytes
// (code page 932), so a longer text is answered with an empty iterator
// without asking the dictionary.

#include <concepts>
#include <cstring>
#include <string>

#include "engine/base/forward_iterator.h"

namespace mv {

inline constexpr std::size_t kMaxLookupLength = 255;

// What a dictionary representation offers for word look-ups: the entries of
// a text (with its length in bytes and an optional "longer headwords may
// exist" callback) and the entries whose headwords begin with a prefix.
template <class DictRep, class Entry, class Callback>
concept WordLookupRepresentation =
    requires(DictRep& rep, const char* text, unsigned length, Callback* callback, const std::string& prefix) {
        { rep.Lookup(text, length, callback) } -> std::convertible_to<ForwardIterator<Entry>>;
        { rep.LookupByPrefix(prefix) } -> std::convertible_to<ForwardIterator<Entry>>;
    };

template <class Entry, class DictRep, class Callback>
ForwardIterator<Entry> LookupWord(DictRep& rep, const char* text, std::size_t length, Callback* callback) {
    if (length > kMaxLookupLength) return ForwardIterator<Entry>();
    return rep.Lookup(text, static_cast<unsigned>(length), callback);
}

// A NUL-terminated word; the callback may be null and is passed on unchanged.
template <class Entry, class DictRep, class Callback>
ForwardIterator<Entry> LookupCString(DictRep& rep, const char* text, Callback* callback) {
    return LookupWord<Entry>(rep, text, std::strlen(text), callback);
}

template <class Entry, class DictRep, class Callback>
ForwardIterator<Entry> Lookup(DictRep& rep, const std::string& text, Callback* callback) {
    return LookupWord<Entry>(rep, text.c_str(), text.size(), callback);
}

template <class Entry, class DictRep>
ForwardIterator<Entry> LookupPrefix(DictRep& rep, const std::string& prefix) {
    if (prefix.size() > kMaxLookupLength) return ForwardIterator<Entry>();
    return rep.LookupByPrefix(prefix);
}

}  // namespace mv

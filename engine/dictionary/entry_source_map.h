#pragma once
// Which wrapped-dictionary entry each derived entry of a rewriting dictionary
// came from. Browsing shows a user the real entry behind "reopened" or
// "colour", not the copy the rewriting look-up made of it.

#include <map>
#include <optional>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

class EntrySourceMap {
public:
    // Entries that are the same entry are one key; any others are ordered by
    // the identity of their representations. Derived entries live in a
    // temporary dictionary, whose representations are the entries themselves.
    struct EntryOrder {
        bool operator()(const Entry_EX& a, const Entry_EX& b) const {
            if (a.IsSameEntry(b)) return false;
            return a.Get() < b.Get();
        }
    };
    using Pairs = std::map<Entry_EX, Entry_EX, EntryOrder>;
    // A derived entry and its source; each holds one use of its entry.
    using HandlePair = Pairs::value_type;

    // The first record of a derived entry stays.
    void Record(const Entry_EX& derived, const Entry_EX& source) { pairs_.emplace(derived, source); }
    std::optional<Entry_EX> Find(const Entry_EX& derived) const {
        auto it = pairs_.find(derived);
        if (it == pairs_.end()) return std::nullopt;
        return it->second;
    }
    std::size_t Size() const { return pairs_.size(); }

private:
    Pairs pairs_;
};

}  // namespace mv

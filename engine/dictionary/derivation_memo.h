#pragma once
// Remembers which base readings a rewriting dictionary has already derived
// entries from, so that looking the same word up again reuses the derived
// readings in its temporary dictionary instead of adding copies.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

class DerivationMemo {
public:
    // What produced a derivation (a rule template, the variant lowering…).
    using Source = const void*;
    static constexpr FinePOSId kWholeEntry = 0xFFFFFFFFu;

    // Null when the base reading was never derived by that source for that
    // word; otherwise whether that derivation succeeded.
    const bool* Find(const Entry_EX& base, FinePOSId finePOS, Source source, const std::string& word) const {
        auto it = done_.find(KeyOf(base, finePOS, source, word));
        return it == done_.end() ? nullptr : &it->second;
    }
    void Record(const Entry_EX& base, FinePOSId finePOS, Source source, const std::string& word, bool succeeded) {
        done_.emplace(KeyOf(base, finePOS, source, word), succeeded);
    }

private:
    using Key = std::tuple<const void*, std::string, FinePOSId, Source, std::string>;
    // A base entry is known by its dictionary and headword: compiled
    // dictionaries hand out a new representation on every look-up.
    static Key KeyOf(const Entry_EX& base, FinePOSId finePOS, Source source, const std::string& word) {
        return Key(base.GetDictionary().Get(), base.KeyText(), finePOS, source, word);
    }

    std::map<Key, bool> done_;
};

using SharedDerivationMemo = std::shared_ptr<DerivationMemo>;

}  // namespace mv

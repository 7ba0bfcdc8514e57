/*
 * Builds in-memory entries with just enough fields set for the tests; neither stored nor checked
 * yet, so IsValidated is still false on return.
 */
#pragma once
// Entries that pass the entry check, for the user-dictionary tests.

#include <string>

#include "engine/userdict/ud_entry.h"

namespace mv::test_entries {

inline UDEntryInOSS_EX Noun(std::u16string word, std::u16string translation = u"\u308a\u3093\u3054") {
    UDEntryInOSS_EX e;
    e.SetGrossPOS(3);
    e.SetSourceInflection(0, std::move(word));
    e.SetTranslation(std::move(translation));
    return e;
}

// Sets no postpositions, which Check accepts only for subtypes 5 and 7.
inline UDEntryInOSS_EX Verb(int subtype, std::u16string base) {
    UDEntryInOSS_EX e;
    e.SetGrossPOS(4);
    e.SetVerbSubtype(static_cast<std::uint32_t>(subtype));
    e.SetSourceInflection(0, std::move(base));
    e.SetTranslation(u"\u305f\u3079\u308b");
    e.SetTranslationInflectionPattern(u"\u305f\u3079\u305f");
    return e;
}

}  // namespace mv::test_entries

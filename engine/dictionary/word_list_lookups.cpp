/*
 * Answers yes-or-no questions about a word by looking it up in a dictionary and testing the
 * entries found, stopping at the first that passes. Five lists differ only in the test they hand
 * to AnyEntryPasses, which also applies the lower-case rule. The lower-case list and the
 * grammatical list run their own loops with other rules. No result is kept, so each question is a
 * fresh look-up.
 */
#include "engine/dictionary/word_list_lookups.h"

#include <string_view>

#include "engine/analysis/pos_classes.h"
#include "engine/analysis/pos_names.h"
#include "engine/base/narrow_string_utils.h"

namespace mv {

namespace {

// Only the first byte counts. Empty text, digits and letters outside a to z are all "not
// lower-case".
bool BeginsWithAsciiLower(std::string_view text) { return !text.empty() && text[0] >= 'a' && text[0] <= 'z'; }

// The flag is a template argument so that each instance is a plain function, as AnyEntryPasses
// takes. One flagged part of speech is enough.
template <bool (FinePOS_EX::*Flag)() const>
bool AnyFinePOSFlagged(const Entry_EX& entry) {
    for (ForwardIterator<FinePOS_EX> it = entry.FinePOSes(); !it.AtEnd(); it.Next()) {
        if ((it.Current().*Flag)()) return true;
    }
    return false;
}

// Without a blank, find gives npos, the largest value, so any period comes before it. "etc."
// passes, and "vitamin B." fails with its period at 9 and its blank at 7.
bool PeriodBeforeAnyBlank(const Entry_EX& entry) {
    std::string headword = entry.KeyText();
    std::size_t period = headword.find('.');
    return period != std::string::npos && period < headword.find(' ');
}

// Leading blanks are skipped, but any later one fails the headword, even at its end: " etc."
// passes, "etc. " does not.
bool OneWordWithPeriod(const Entry_EX& entry) {
    std::string headword = entry.KeyText();
    if (headword.find('.') == std::string::npos) return false;
    std::size_t start = headword.find_first_not_of(' ');
    return start == std::string::npos || headword.find(' ', start) == std::string::npos;
}

}  // namespace

// A null word is in no list. The rule works one way: "May" may be judged by an entry "may", but
// not the reverse.
bool EntryFlagWordList::AnyEntryPasses(const char* word, bool (*test)(const Entry_EX& entry)) const {
    if (word == nullptr) return false;
    bool lowerCaseRule = BeginsWithAsciiLower(word);
    Dictionary_EX dictionary(dictionary_);
    for (ForwardIterator<Entry_EX> it = dictionary.LookupCString(word); !it.AtEnd(); it.Next()) {
        Entry_EX entry = it.Current();
        if (!test(entry)) continue;
        if (!lowerCaseRule || BeginsWithAsciiLower(entry.KeyText())) return true;
    }
    return false;
}

bool CannotBeginSentInterface_Lookup::Contains(const char* word) {
    return AnyEntryPasses(word, &AnyFinePOSFlagged<&FinePOS_EX::CannotBeginSentence>);
}

bool CannotEndSentInterface_Lookup::Contains(const char* word) {
    return AnyEntryPasses(word, &AnyFinePOSFlagged<&FinePOS_EX::CannotEndSentence>);
}

bool CannotBeginAndEndSentInterface_Lookup::Contains(const char* word) {
    return AnyEntryPasses(word, &AnyFinePOSFlagged<&FinePOS_EX::CannotBeginAndEndSentence>);
}

bool CanUseUpPeriodInterface_Lookup::Contains(const char* word) { return AnyEntryPasses(word, &PeriodBeforeAnyBlank); }

bool SingleWordsWithPeriodsInterface_Lookup::Contains(const char* word) {
    return AnyEntryPasses(word, &OneWordWithPeriod);
}

// The word is lowered before the look-up, so "The" is found through "the". The headword is still
// checked, since the look-up may also return a capitalized entry.
bool LowerCaseWordsInterface_Lookup::Contains(const char* word) {
    if (word == nullptr) return false;
    std::string lowered(word);
    MakeLowerNarrow(lowered, 0);
    Dictionary_EX dictionary(dictionary_);
    for (ForwardIterator<Entry_EX> it = dictionary.Lookup(lowered); !it.AtEnd(); it.Next()) {
        if (BeginsWithAsciiLower(it.Current().KeyText())) return true;
    }
    return false;
}

bool GrammaticalFormWordsInterface_Lookup::Contains(const char* word) {
    if (word == nullptr) return false;
    Dictionary_EX dictionary(dictionary_);
    for (ForwardIterator<Entry_EX> entries = dictionary.LookupCString(word); !entries.AtEnd(); entries.Next()) {
        for (ForwardIterator<FinePOS_EX> it = entries.Current().FinePOSes(); !it.AtEnd(); it.Next()) {
            int code = it.Current().POSCode();
            // Phrase categories are left out before their names are read, so a phrase name with
            // one of these beginnings does not count.
            if (code >= kFirstPhraseCategoryCode) continue;
            const char* name = POSName(code);
            // A code may have no name, and a string_view must not be made from null.
            if (name == nullptr) continue;
            std::string_view n(name);
            // Beginnings are compared, so longer names that start with these letters count too.
            if (n.starts_with("PREP") || n.starts_with("ART") || n.starts_with("CONJ")) return true;
        }
    }
    return false;
}

}  // namespace mv

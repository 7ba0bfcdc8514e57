#pragma once
// The word lists that a dictionary answers by looking the word up in itself
// and inspecting the entries found. Built over a composite or a rewriting
// dictionary, a list judges a word through that dictionary's own look-up.
//
// Each object keeps a plain pointer to the dictionary that made it, which
// owns the object and so always outlives it; every query holds a use of the
// dictionary while it runs.

#include <string>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

// Shared by the five lists that flag entries: a lower-case word is judged
// only by entries whose headword is lower-case too, so "may" is not judged
// by an entry for the month "May" that a case-insensitive look-up finds.
class EntryFlagWordList {
public:
    explicit EntryFlagWordList(DictionaryRep_EX* dictionary) : dictionary_(dictionary) {}

protected:
    ~EntryFlagWordList() = default;
    bool AnyEntryPasses(const char* word, bool (*test)(const Entry_EX& entry)) const;

private:
    DictionaryRep_EX* dictionary_;
};

class CannotBeginSentInterface_Lookup final : public CannotBeginSentInterface_, private EntryFlagWordList {
public:
    explicit CannotBeginSentInterface_Lookup(DictionaryRep_EX* dictionary) : EntryFlagWordList(dictionary) {}
    bool Contains(const char* word) override;
};

class CannotEndSentInterface_Lookup final : public CannotEndSentInterface_, private EntryFlagWordList {
public:
    explicit CannotEndSentInterface_Lookup(DictionaryRep_EX* dictionary) : EntryFlagWordList(dictionary) {}
    bool Contains(const char* word) override;
};

class CannotBeginAndEndSentInterface_Lookup final : public CannotBeginAndEndSentInterface_,
                                                    private EntryFlagWordList {
public:
    explicit CannotBeginAndEndSentInterface_Lookup(DictionaryRep_EX* dictionary) : EntryFlagWordList(dictionary) {}
    bool Contains(const char* word) override;
};

// Headwords with a period before any blank ("etc.", "a.m. ante").
class CanUseUpPeriodInterface_Lookup final : public CanUseUpPeriodInterface_, private EntryFlagWordList {
public:
    explicit CanUseUpPeriodInterface_Lookup(DictionaryRep_EX* dictionary) : EntryFlagWordList(dictionary) {}
    bool Contains(const char* word) override;
};

// One-word headwords with a period ("etc.", "U.S.").
class SingleWordsWithPeriodsInterface_Lookup final : public SingleWordsWithPeriodsInterface_,
                                                     private EntryFlagWordList {
public:
    explicit SingleWordsWithPeriodsInterface_Lookup(DictionaryRep_EX* dictionary) : EntryFlagWordList(dictionary) {}
    bool Contains(const char* word) override;
};

// Whether the word exists as a lower-case word, whatever its case in the text.
class LowerCaseWordsInterface_Lookup final : public LowerCaseWordsInterface_ {
public:
    explicit LowerCaseWordsInterface_Lookup(DictionaryRep_EX* dictionary) : dictionary_(dictionary) {}
    bool Contains(const char* word) override;

private:
    DictionaryRep_EX* dictionary_;
};

// Prepositions, articles and conjunctions, by the names of their
// part-of-speech codes.
class GrammaticalFormWordsInterface_Lookup final : public GrammaticalFormWordsInterface_ {
public:
    explicit GrammaticalFormWordsInterface_Lookup(DictionaryRep_EX* dictionary) : dictionary_(dictionary) {}
    bool Contains(const char* word) override;

private:
    DictionaryRep_EX* dictionary_;
};

}  // namespace mv

#pragma once
// Which inflected form a Japanese word of the sentence has: its dictionary
// form, the ending it was found in and what followed that ending. The
// alternates use it to give a chosen word the same form.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/dictionary/japanese_conjugation_data.h"

namespace mv {

struct TargetWordAnalysis {
    std::string baseForm;
    // Romaji after the matched ending.
    std::string trailingText;
    // The form index of the matched ending, -1 when none matched.
    std::int16_t endingIndex = -1;
};

// The gross class of the Japanese category that a conjugation code (the low
// byte of a target part of speech) names.
std::uint16_t GrossClassOfConjugationCode(int conjugationCode);

// The conjugation record for a gross class (2 verbs, 3 adjectival words),
// null for the others.
const conjugation_data::ConjugationRecord* ConjugationRecordOfGrossClass(int grossClass);
// The record's row for a conjugation code, or null.
const conjugation_data::ConjugationRow* FindConjugationRow(const conjugation_data::ConjugationRecord& record,
                                                           int conjugationCode);
// Cell `form` of the row, or null when the row supplies none.
const conjugation_data::ConjugationCell* ConjugationCellOf(const conjugation_data::ConjugationRow& row, int form);

// targetWord is Shift-JIS; dictWordLen counts romaji characters; grossClass
// selects the conjugation record. A word that no ending fits, or one that
// cannot be analysed, is its own base form with ending index -1.
TargetWordAnalysis AnalyseTargetWord(std::string_view targetWord, std::uint16_t trgPOS, std::uint16_t dictWordLen,
                                     std::uint16_t grossClass);

// Whether the text ends with the suffix and the suffix begins on a
// character boundary.
bool EndsWithText(std::string_view text, std::string_view suffix);

}  // namespace mv

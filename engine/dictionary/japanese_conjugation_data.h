#pragma once
// The Japanese conjugation tables, generated from data/japanese_conjugation_*.txt.

#include <cstdint>

namespace mv::conjugation_data {

// One rewrite of a stored text's ending. The Japanese form and the dictionary
// ending it stands for are read by the rule search of the user-dictionary
// side; they are null where a rule has none.
struct ConjugationRule {
    const char* japaneseForm;
    const char* dictionaryEnding;
    const char* replacement;
    const char* match;
    std::uint16_t conjugationClass;  // 1-63
};

struct ConjugationItem {
    const char* name;  // romanised name of the form; "" for a table's only item
    std::uint16_t kind;
    std::int32_t ruleCount;
    const ConjugationRule* rules;
};

struct ConjugationTable {
    const ConjugationItem* items;
    int itemCount;
};

struct ConjugationCell {
    const char* stemModifier;
    const char* ending;
    std::uint16_t flags;
};

struct ConjugationRow {
    std::int32_t conjugationCode;  // 0: a row without a class
    int cellCount;                 // cells supplied, at most the record's form count
    const ConjugationCell* cells;
};

struct ConjugationRecord {
    const char* const* formNames;
    std::uint16_t formCount;
    const ConjugationRow* rows;
    std::uint16_t rowCount;
};

// With their leading ":".
extern const char* const kConjugationClassNames[63];
extern const ConjugationTable kConjugationTables[7];
// 0: verbs (gross class 2), 1: adjectival words (gross class 3).
extern const ConjugationRecord kConjugationRecords[2];

}  // namespace mv::conjugation_data

#pragma once
// The vocabularies of entry features, generated from data/ by
// generate_entry_feature_tables.py. Codes are positions in these tables and
// are stored in records and exchanged between parts of the engine, so the
// order is part of the data format.

#include <cstdint>

namespace mv {

struct JapaneseConjugationCode {
    const char* name;
    std::int32_t code;
};

namespace feature_data {

extern const char* const kSemanticAtoms[];
extern const int kSemanticAtomCount;
// Code page 932 names.
extern const char* const kJapaneseCategoryNames[];
extern const int kJapaneseCategoryCount;
// In search order.
extern const JapaneseConjugationCode kJapaneseConjugationCodes[];
extern const int kJapaneseConjugationCodeCount;

}  // namespace feature_data
}  // namespace mv

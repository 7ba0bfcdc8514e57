#pragma once
// The common-word list and the measure-unit table, generated from data/ by
// generate_word_test_tables.py.

namespace mv {

// A unit written after a number (10km) and what follows the number once the
// unit is split off.
struct MeasureUnit {
    char written[51];
    char afterOtherNumbers[51];
    char afterOne[51];
};

namespace word_test_data {

// Lower case, sorted in byte order.
extern const char* const kCommonWords[];
extern const int kCommonWordCount;
// In search order.
extern const MeasureUnit kMeasureUnits[];
extern const int kMeasureUnitCount;

}  // namespace word_test_data
}  // namespace mv

#pragma once
// Feature segment types, feature records, built-in free values and the
// segment types of parts of speech, generated from data/feature_*.txt and
// data/free_values.txt by generate_feature_tables.py.

#include <cstdint>

namespace mv {

struct FeatureSegmentType {
    const char* name;
    int words;
    int secondCount;  // not used by the parser
    int features;
    int firstRecord;
    const char* defaults;  // one character per feature, '_' for none
};

struct FeatureValue {
    char character;
    std::uint8_t code;
};

struct FeatureRecord {
    static constexpr int kMaxValues = 50;

    std::uint16_t width;     // 1 to 3 bits
    std::uint16_t firstBit;  // in the segment
    std::uint16_t reserved;
    std::uint16_t valueCount;
    FeatureValue values[kMaxValues];
    char defaultValue;  // 0 = none
    const char* name;
};

struct CategorySegmentTypes {
    const char* pattern;  // a name, or a name prefix ending in '*'
    int types[3];
};

namespace feature_tables {
extern const FeatureSegmentType kFeatureSegmentTypes[16];
extern const FeatureRecord kFeatureRecords[];
extern const int kFeatureRecordCount;
extern const char* const kBuiltInFreeValues[];
extern const int kBuiltInFreeValueCount;
extern const CategorySegmentTypes kCategorySegmentTypes[];
extern const int kCategorySegmentTypeCount;
}  // namespace feature_tables

}  // namespace mv

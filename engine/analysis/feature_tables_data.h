#pragma once
// Feature segment types and the segment types of parts of speech, generated
// from data/feature_segment_types.txt by generate_feature_tables.py.

namespace mv {

struct FeatureSegmentType {
    const char* name;
    int words;
    int features;
    const char* defaults;  // one character per feature, '_' for none
};

struct CategorySegmentTypes {
    const char* pattern;  // a name, or a name prefix ending in '*'
    int types[3];
};

namespace feature_tables {
extern const FeatureSegmentType kFeatureSegmentTypes[16];
extern const CategorySegmentTypes kCategorySegmentTypes[];
extern const int kCategorySegmentTypeCount;
}  // namespace feature_tables

}  // namespace mv

#pragma once
// Feature texts of dictionary readings: one character per grammatical
// feature of a segment, '?' standing for the feature's default.

#include <string>

namespace mv {

struct FeatureSegmentType;

namespace FeatureText {

// The segment type (0 for none) of segment 0-2 of a part-of-speech code.
int SegmentTypeOfCategory(int category, int segment);
const FeatureSegmentType& SegmentType(int type);

// A text with a '?' is cut to the segment type's feature count and each '?'
// becomes the feature's default ('_' when it has none); a text without '?'
// is kept as it is.
struct Filled {
    std::string text;
    int segment = 0;
};
Filled FillDefaults(const char* text, int segment, int category);

}  // namespace FeatureText
}  // namespace mv

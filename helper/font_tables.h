#pragma once
// The transcribed font and code-page tables (helper/data/font_tables.txt).

#include <cstddef>
#include <iterator>

namespace mv::helper {

struct LanguageNumber {
    const char8_t* language;
    int value;
};

// charset -1: every character set that has no rows of its own.
struct FaceScore {
    int charset;
    const char8_t* face;
    int score;
};

struct FaceStandIn {
    const char8_t* family;  // installed here
    const char8_t* face;    // the face of the score table it is scored as
};

extern const LanguageNumber kLanguageCodePages[];
extern const std::size_t kLanguageCodePageCount;
extern const LanguageNumber kLanguageCharsets[];
extern const std::size_t kLanguageCharsetCount;
extern const FaceScore kFaceScores[];
extern const std::size_t kFaceScoreCount;
extern const FaceStandIn kLinuxFaces[];
extern const std::size_t kLinuxFaceCount;

}  // namespace mv::helper

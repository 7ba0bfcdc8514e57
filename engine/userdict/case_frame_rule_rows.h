#pragma once
// The transcribed rows of the case-frame rules (generated from
// data/case_frame_rules.txt).

#include <cstdint>

namespace mv {

enum class CaseFrameTable { kNoFrames, kNounPhraseFrames, kNounComplementFrames };

struct CaseFrameRuleRow {
    std::int32_t grossPOS;
    std::int32_t verbSubtype;
    std::int32_t prepositionSubtype;
    std::int32_t adjectiveSubtype;
    CaseFrameTable frames;
    int placeholders;
    // One "%s" per frame.
    const char* format;
};

extern const CaseFrameRuleRow kCaseFrameRuleRows[];
extern const int kCaseFrameRuleRowCount;

}  // namespace mv

#pragma once
// The morphology rule tables, generated from data/ by
// generate_morphology_tables.py. Texts are code page 932.

#include <cstdint>

namespace mv {

// What an entry derived by an affix rule looks like.
struct AffixEntryTemplate {
    std::uint8_t standalone;  // makes an entry without a base entry (unknown words only)
    const char* sourcePOS;    // part-of-speech name a base reading must have
    const char* resultPOS;    // a final apostrophe marks the result
    const char* grammarConditions[3];
    const char* grammarResults[3];
    const char* categoryNamesA[10];  // each list ends at the first null
    const char* categoryNamesB[10];
    const char* categoryNamesC[10];
    const char* caseFrameTemplate;
    const char* translationTemplate;
    std::int32_t conjugationClass;
    std::uint8_t weightSet;
    std::uint8_t weightRelative;
    std::int16_t weightAmount;
};

struct AffixRule {
    const AffixEntryTemplate* entryTemplate;
    std::uint8_t groupStart;
    std::uint8_t isPrefix;
    char replacement[11];
    char affix[11];
};

struct InfixVariantRule {
    const char* text;
    const char* replacement;
    std::uint16_t minimumRemainder;
    std::uint8_t stop;
};

struct SuffixVariantRule {
    const char* pattern;
    const char* replacement;
    std::int16_t minimumStem;
};

struct InflectionEnding {
    const char* pattern;
    const char* replacement;
    std::uint16_t mask;
    std::uint8_t derivationCheck;
};

struct DerivationalSuffix {
    const char* suffix;
    std::uint16_t mask;
};

namespace morphology_data {

extern const AffixEntryTemplate kAffixEntryTemplates[];
extern const int kAffixEntryTemplateCount;
extern const AffixRule kPrefixAffixRules[];
extern const int kPrefixAffixRulesCount;
extern const AffixRule kSuffixAffixRules[];
extern const int kSuffixAffixRulesCount;
extern const AffixRule kFirstWordAffixRules[];
extern const int kFirstWordAffixRulesCount;
extern const InfixVariantRule kInfixVariantRules[];
extern const int kInfixVariantRuleCount;
extern const SuffixVariantRule kSuffixVariantRules[];
extern const int kSuffixVariantRuleCount;
extern const InflectionEnding kInflectionEndings[];
extern const int kInflectionEndingCount;
extern const DerivationalSuffix kDerivationalSuffixes[];
extern const int kDerivationalSuffixCount;

}  // namespace morphology_data
}  // namespace mv

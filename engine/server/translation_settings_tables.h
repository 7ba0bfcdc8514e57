#pragma once
// The keyword tables of the translation settings, generated from
// data/translation_settings_keywords.txt and data/auxiliary_verb_keywords.txt.
// Use TranslationSettings::Decode rather than these arrays.

namespace mv::settings_tables {

struct KeywordValue {
    const char* keyword;
    int value;
};

// In the order of the fields speed, politeness, input text domain, proper
// nouns, they, digits, you, fuzzy strength.
struct KeywordPreference {
    const char16_t* name;
    const KeywordValue* values;
    int valueCount;
    int defaultValue;
};

struct AuxVerbPreference {
    int group;  // index into kAuxVerbAutoSelectNames
    const char16_t* name;
    const char* const* keywords;  // numbered from 1
    int keywordCount;
};

inline constexpr int kAuxVerbPreferenceCount = 28;
inline constexpr int kAuxVerbGroupCount = 9;

extern const KeywordPreference kKeywordPreferences[];
extern const int kKeywordPreferenceCount;
extern const AuxVerbPreference kAuxVerbPreferences[kAuxVerbPreferenceCount];
extern const char16_t* const kAuxVerbAutoSelectNames[kAuxVerbGroupCount];

}  // namespace mv::settings_tables

#pragma once
// Named templates that fill a reading and a translation of an entry that no
// dictionary provides: unknown words, special tokens, parts of speech set by
// the user, user-dictionary entries. The table is generated from
// data/generic_entry_templates.txt.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

struct GenericEntryTemplate {
    char name[32];
    std::int32_t posCode;
    std::uint8_t finePOSFlag;  // given to FinePOSFlagA
    // A first code of exactly "#" stands for the word itself.
    char grammarCodes[kGrammarCodeCount][kGrammarCodeFieldSize];
    std::int32_t conjugationClass;  // a Japanese category code
    char translationSuffix[32];     // follows the translation after a blank
    std::int16_t weight;            // the reading gets half of it
};

extern const GenericEntryTemplate kGenericEntryTemplates[];
extern const int kGenericEntryTemplateCount;

// The translation that tells generation to print the source word itself.
inline constexpr const char* kUseSurfaceForm = "zxqUSE_SURFACE_FORM";

// The template of exactly that name (case-sensitive), or null.
const GenericEntryTemplate* FindGenericEntryTemplate(const char* name);
// The positions in kGenericEntryTemplates of every template of that name,
// in table order (empty when none has it).
const std::vector<int>& GenericEntryTemplatePositions(std::string_view name);

// Fills each given output from the named template; false, touching none of
// them, when no template has the name.
bool LookUpGenericEntryTemplate(int* posCode, GrammarCodeFields* grammarCodes, int* conjugationClass,
                                std::int16_t* weight, const char* name);

// Both handles must be of a modifiable dictionary. The word replaces a "#"
// first grammar code; the translation is the base followed by the
// template's suffix.
void ApplyGenericEntryTemplate(FinePOS_EX finePOS, Paraphrase_EX paraphrase, const char* word,
                               const char* translationBase, const GenericEntryTemplate& entryTemplate);
// Changes nothing when no template has the name.
void ApplyGenericEntryTemplateByName(FinePOS_EX finePOS, Paraphrase_EX paraphrase, const char* word,
                                     const char* translationBase, const char* name);

// Copies at most 100 bytes of the text into code index (0-2), terminated.
void SetGrammarCodeString(GrammarCodeFields& codes, int index, const char* text);

}  // namespace mv

/*
 * Finds a generic entry template by name and writes its contents into a reading and a translation
 * that the caller has already created. Name lookups share one index of table positions, built on
 * the first call, and where a name occurs more than once the single-template functions take its
 * first row. LookUpGenericEntryTemplate hands out the fields as stored, while
 * ApplyGenericEntryTemplate halves the weight, puts the word in place of a "#" code and builds the
 * translation text.
 */
#include "engine/dictionary/generic_entry_template.h"

#include <cstring>
#include <unordered_map>
#include <string>

#include "engine/base/narrow_string_utils.h"
#include "engine/dictionary/semantic_features.h"

namespace mv {

namespace {

constexpr int kNounPOSCode = 22;

}  // namespace

const std::vector<int>& GenericEntryTemplatePositions(std::string_view name) {
    // The keys are views of the name arrays inside the static table, so they stay valid as long as
    // the index does. Positions are pushed in rising order, which makes front() the earliest row.
    static const std::unordered_map<std::string_view, std::vector<int>> positions = [] {
        std::unordered_map<std::string_view, std::vector<int>> byName;
        for (int i = 0; i < kGenericEntryTemplateCount; ++i) byName[kGenericEntryTemplates[i].name].push_back(i);
        return byName;
    }();
    // The result is returned by reference, so the empty answer needs static storage too.
    static const std::vector<int> none;
    const auto found = positions.find(name);
    return found != positions.end() ? found->second : none;
}

const GenericEntryTemplate* FindGenericEntryTemplate(const char* name) {
    // This test has to come first: making a string_view from a null pointer is undefined.
    if (name == nullptr) return nullptr;
    const std::vector<int>& found = GenericEntryTemplatePositions(name);
    return found.empty() ? nullptr : &kGenericEntryTemplates[found.front()];
}

void SetGrammarCodeString(GrammarCodeFields& codes, int index, const char* text) {
    if (index < 0 || index >= kGrammarCodeCount) return;
    // strncpy writes no terminator when the text fills the whole count, so the last byte is set
    // separately.
    std::strncpy(codes[index], text == nullptr ? "" : text, kGrammarCodeFieldSize - 1);
    codes[index][kGrammarCodeFieldSize - 1] = '\0';
}

bool LookUpGenericEntryTemplate(int* posCode, GrammarCodeFields* grammarCodes, int* conjugationClass,
                                std::int16_t* weight, const char* name) {
    const GenericEntryTemplate* found = FindGenericEntryTemplate(name);
    if (found == nullptr) return false;
    if (posCode != nullptr) *posCode = found->posCode;
    if (grammarCodes != nullptr) {
        for (int i = 0; i < kGrammarCodeCount; ++i) SetGrammarCodeString(*grammarCodes, i, found->grammarCodes[i]);
    }
    if (conjugationClass != nullptr) *conjugationClass = found->conjugationClass;
    if (weight != nullptr) *weight = found->weight;
    return true;
}

void ApplyGenericEntryTemplate(FinePOS_EX finePOS, Paraphrase_EX paraphrase, const char* word,
                               const char* translationBase, const GenericEntryTemplate& entryTemplate) {
    EntryRep_EX& fp = *finePOS.EntryRep();
    fp.SetPOSCode(finePOS.Id(), entryTemplate.posCode);
    fp.SetFinePOSFlagA(finePOS.Id(), entryTemplate.finePOSFlag != 0);
    // Integer division drops the remainder: a weight of 7 gives the reading 3.
    fp.SetFinePOSWeight(finePOS.Id(), static_cast<std::int16_t>(entryTemplate.weight / 2));

    GrammarCodeFields codes;
    for (int i = 0; i < kGrammarCodeCount; ++i) SetGrammarCodeString(codes, i, entryTemplate.grammarCodes[i]);
    // The whole code must be "#"; a longer code that merely starts with it is kept. A null word
    // leaves the code empty.
    if (std::strcmp(codes[0], "#") == 0) SetGrammarCodeString(codes, 0, word);
    fp.SetGrammarCodes(finePOS.Id(), codes);

    // The blank is added even when the suffix is empty, hence the trim before storing.
    std::string translation = translationBase == nullptr ? std::string() : std::string(translationBase);
    translation += ' ';
    translation += entryTemplate.translationSuffix;
    EntryRep_EX& pp = *paraphrase.EntryRep();
    pp.SetConjugationClass(paraphrase.Id(), entryTemplate.conjugationClass);
    pp.SetStoredTranslation(paraphrase.Id(), TrimTrailingSpaceNarrow(translation));

    // Other parts of speech keep the semantic slots they had. Only an ASCII capital in the first
    // byte selects the proper-noun slots; a null or empty word gets the common-noun ones.
    if (entryTemplate.posCode == kNounPOSCode) {
        auto first = static_cast<unsigned char>(word == nullptr ? 0 : word[0]);
        bool capitalised = first >= 'A' && first <= 'Z';
        const SemanticSlot* slots = capitalised ? ProperNounSemanticSlots() : NounSemanticSlots();
        const SemanticSlot three[3] = {slots[0], slots[1], slots[2]};
        pp.SetSemanticSlots(paraphrase.Id(), three);
    }
}

void ApplyGenericEntryTemplateByName(FinePOS_EX finePOS, Paraphrase_EX paraphrase, const char* word,
                                     const char* translationBase, const char* name) {
    if (const GenericEntryTemplate* found = FindGenericEntryTemplate(name)) {
        ApplyGenericEntryTemplate(std::move(finePOS), std::move(paraphrase), word, translationBase, *found);
    }
}

}  // namespace mv

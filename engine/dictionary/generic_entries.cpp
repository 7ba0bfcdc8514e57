/*
 * Makes temporary entries for a word by guessing its readings from its spelling.
 * AddGenericEntriesForUnknownWord tries the affix analyses first, falls back to template families
 * chosen by the ending, and gives a capitalized word a proper-name template besides. Each step
 * writes into the dictionary it is given and appends the new paraphrases to the caller's list.
 * GuessPOSFromSuffix stands apart: it creates no entry and only returns a mask and perhaps a base
 * form.
 */
#include "engine/dictionary/generic_entries.h"

#include <cstring>

#include "engine/base/narrow_string_utils.h"
#include "engine/dictionary/affix_rules.h"
#include "engine/dictionary/english_word_forms.h"
#include "engine/dictionary/generic_entry_template.h"
#include "engine/dictionary/morphology_tables_data.h"
#include "engine/dictionary/semantic_features.h"

namespace mv {

namespace {

// Lead byte ranges of code page 932. The bytes 0xA0 to 0xDF between them are not lead bytes and
// count as single characters.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool StartsUpper(const char* word) { return word[0] >= 'A' && word[0] <= 'Z'; }

using UsedTemplates = std::vector<bool>;

bool SameReading(const GenericEntryTemplate& a, const GenericEntryTemplate& b) {
    if (a.posCode != b.posCode || a.conjugationClass != b.conjugationClass) return false;
    for (int k = 0; k < kGrammarCodeCount; ++k)
        if (std::strcmp(a.grammarCodes[k], b.grammarCodes[k]) != 0) return false;
    return true;
}

// Takes the first template of that name not yet used. If a used template has the same part of
// speech, conjugation class and grammar codes, nothing is added, even if the two differ in other
// fields. The caller must pass the same used list for all names of a family, or such doubles get
// through.
void AddGenericTemplateEntry(std::vector<Paraphrase_EX>& added, const char* word, const char* name,
                             Dictionary_EX& dictionary, UsedTemplates& used) {
    int found = -1;
    for (int i : GenericEntryTemplatePositions(name)) {
        if (!used[static_cast<std::size_t>(i)]) {
            found = i;
            break;
        }
    }
    if (found < 0) return;
    for (int i = 0; i < kGenericEntryTemplateCount; ++i)
        if (used[i] && SameReading(kGenericEntryTemplates[i], kGenericEntryTemplates[found])) return;
    used[found] = true;
    Entry_EX entry = FindOrAddTemporaryEntry(dictionary, word);
    FinePOS_EX fp = entry.AddFinePOS();
    Paraphrase_EX pp = fp.AddParaphrase();
    ApplyGenericEntryTemplate(fp, pp, word, kUseSurfaceForm, kGenericEntryTemplates[found]);
    added.push_back(pp);
}

bool AddAffixEntriesForUnknownWord(const char* word, Dictionary_EX& dictionary, std::vector<Paraphrase_EX>& added) {
    using namespace affix_template;
    bool any = false;
    int cursor = 0;
    std::string rewritten;
    const AffixEntryTemplate* t = nullptr;
    while (true) {
        NextAffixAnalysis(cursor, word, rewritten, t);
        // An empty rewritten text marks the end of the analyses, so it must be tested before t is
        // read. The text itself is not looked up here.
        if (rewritten.empty()) break;
        if (!IsStandalone(*t)) continue;
        GrammarCodeFields codes = {};
        for (int k = 0; k < 3; ++k) SetGrammarCodeString(codes, k, ResultGrammarCode(*t, "", k).c_str());
        Entry_EX entry = FindOrAddTemporaryEntry(dictionary, word);
        FinePOS_EX fp = entry.AddFinePOS();
        EntryRep_EX* rep = fp.EntryRep();
        rep->SetPOSCode(fp.Id(), ResultPOSCode(*t));
        rep->SetFinePOSFlagA(fp.Id(), ResultPOSIsMarked(*t));
        rep->SetFinePOSWeight(fp.Id(), ResultWeight(*t, 0));
        rep->SetGrammarCodes(fp.Id(), codes);
        Paraphrase_EX pp = fp.AddParaphrase();
        rep->SetStoredTranslation(pp.Id(), ResultTranslation(*t, "", word, ""));
        rep->SetCaseFrameRules(pp.Id(), ResultCaseFrameRules(*t, ""));
        rep->SetConjugationClass(pp.Id(), ResultConjugationClass(*t, 0));
        SemanticSlot given[3];
        given[0].flags = 0x03;
        SemanticSlot slots[3];
        ResultSemanticSlots(*t, slots, given);
        rep->SetSemanticSlots(pp.Id(), slots);
        // This reads back the code set above, so it must come after SetPOSCode. The proper noun
        // slots fill in only where the template left all slots empty.
        if (fp.POSCode() == 22 && StartsUpper(word)) {
            pp.SemanticSlots(slots);
            if (SemanticSlotsAreEmpty(slots)) {
                const SemanticSlot* proper = ProperNounSemanticSlots();
                SemanticSlot copy[3] = {proper[0], proper[1], proper[2]};
                rep->SetSemanticSlots(pp.Id(), copy);
            }
        }
        added.push_back(pp);
        any = true;
    }
    return any;
}

// The entries are made under the lower-case form: Blorked takes the ed family and is entered as
// blorked. The four endings finish in different letters, so at most one fits and the order of the
// tests does not matter.
void AddSuffixGenericEntries(const char* word, Dictionary_EX& dictionary, std::vector<Paraphrase_EX>& added) {
    std::string lower = word;
    MakeLowerNarrow(lower, 0);
    static const char* const kS[] = {"N_S", "VI01_S", "VT01_S", "ADJ_S", "ADV_S", nullptr};
    static const char* const kEd[] = {"N_ED", "VI01_ED_1", "VT01_ED_1", "VI01_ED_2", "VT01_ED_2", "ADJ_ED", "ADV_ED", nullptr};
    static const char* const kIng[] = {"N_ING",      "VI01_ING_1", "VT01_ING_1", "VI01_ING_2",
                                       "VT01_ING_2", "ADJ_ING",    "ADV_ING",    nullptr};
    static const char* const kLy[] = {"N_LY", "VI01_LY", "VT01_LY", "ADJ_LY", "ADV_LY", nullptr};
    static const char* const kGeneric[] = {"N_GENERIC", "VI01_GENERIC", "VT01_GENERIC", "ADJ_GENERIC", "ADV_GENERIC",
                                           nullptr};
    const char* const* family = kGeneric;
    if (WordEndsWith(word, "s")) family = kS;
    else if (WordEndsWith(word, "ed")) family = kEd;
    else if (WordEndsWith(word, "ing")) family = kIng;
    else if (WordEndsWith(word, "ly")) family = kLy;
    UsedTemplates used(kGenericEntryTemplateCount, false);
    for (; *family != nullptr; ++family) AddGenericTemplateEntry(added, lower.c_str(), *family, dictionary, used);
}

}  // namespace

Entry_EX FindOrAddTemporaryEntry(Dictionary_EX& dictionary, const std::string& text) {
    for (auto it = dictionary.Lookup(text); !it.AtEnd(); it.Next()) {
        Entry_EX entry = it.Current();
        // Lookup may also return entries with another key text; the exact comparison keeps
        // readings from being attached to those.
        if (entry.KeyText() == text) return entry;
    }
    return dictionary->AddEntry(text);
}

void AddGenericEntriesForUnknownWord(std::vector<Paraphrase_EX>& added, const char* word, bool properName,
                                     Dictionary_EX dictionary) {
    const bool affixed = AddAffixEntriesForUnknownWord(word, dictionary, added);
    if (!affixed && !properName) AddSuffixGenericEntries(word, dictionary, added);
    if (StartsUpper(word)) {
        // A fresh list keeps the templates used above from blocking this one. The entry has the
        // word as written, so Blorks without an affix analysis can get readings under both blorks
        // and Blorks.
        UsedTemplates used(kGenericEntryTemplateCount, false);
        AddGenericTemplateEntry(added, word, WordEndsWith(word, "s") ? "PN_PL" : "PN_SING", dictionary, used);
    }
}

bool WordEndsWith(const char* word, const char* suffix) {
    const auto length = std::strlen(word);
    const auto suffixLength = std::strlen(suffix);
    if (suffixLength > length) return false;
    const auto start = length - suffixLength;
    // The second byte of a double-byte character can look like a letter. For the bytes 0x83 0x73
    // and suffix s, start is 1, but the walk steps from 0 to 2 and misses it, so the result is
    // false.
    if (suffixLength == 1 && start > 0) {
        // Is the last byte the trail of a double-byte character?
        std::size_t i = 0;
        while (i < start) i += IsLeadByte(static_cast<unsigned char>(word[i])) ? 2 : 1;
        if (i != start) return false;
    }
    for (std::size_t i = 0; i < suffixLength; ++i) {
        char c = word[start + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != suffix[i]) return false;
    }
    return true;
}

void GuessPOSFromSuffix(std::uint16_t& mask, std::optional<std::string>& baseForm, const char* word) {
    using namespace morphology_data;
    mask = 0;
    baseForm.reset();
    char buffer[81];
    for (int r = 0; r < kInflectionEndingCount; ++r) {
        const InflectionEnding& row = kInflectionEndings[r];
        if (!MatchSuffixPattern(buffer, sizeof buffer, word, row.replacement, row.pattern, 0)) continue;
        std::uint16_t result = row.mask;
        // The form in buffer must itself end in a derivational suffix that shares a bit with the
        // row. Only the shared bits remain: masks 0x06 and 0x04 give 0x04. Without such a suffix
        // the search goes on with the next row.
        if (row.derivationCheck) {
            result = 0;
            for (int d = 0; d < kDerivationalSuffixCount; ++d) {
                if ((kDerivationalSuffixes[d].mask & row.mask) != 0 && WordEndsWith(buffer, kDerivationalSuffixes[d].suffix)) {
                    result = static_cast<std::uint16_t>(kDerivationalSuffixes[d].mask & row.mask);
                    break;
                }
            }
            if (result == 0) continue;
        }
        // The base form stays unset when the row leaves the word unchanged. The first row that
        // passes decides, so the table order matters.
        if (std::strcmp(buffer, word) != 0) baseForm = std::string(buffer);
        mask = result;
        return;
    }
}

}  // namespace mv

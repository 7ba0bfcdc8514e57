#include "engine/generation/plural_pronouns.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/domain_counts.h"
#include "engine/base/narrow_string_utils.h"
#include "engine/dictionary/semantic_features.h"
#include "engine/generation/generation_tree_builder.h"

namespace mv {

namespace {

bool IsPersonAtom(int atom) {
    static const std::vector<int> kinds = [] {
        std::vector<int> codes;
        for (const char* name : {"human", "human_group", "people_group", "kin", "kinship", "kinship_group", "child",
                                 "doctor", "patient", "student", "worker", "writer", "artist", "athlete", "officer",
                                 "scientist", "speaker", "member", "doer", "dweller", "personname"})
            if (const int code = SemanticAtomCode(name); code > 0) codes.push_back(code);
        return codes;
    }();
    return std::find(kinds.begin(), kinds.end(), atom) != kinds.end();
}

bool IsPerson(const GenerationNode* noun) {
    SemanticSlot slots[3];
    noun->entryPair->paraphrase.SemanticSlots(slots);
    return std::any_of(std::begin(slots[0].atoms), std::end(slots[0].atoms), IsPersonAtom);
}

std::string Key(const GenerationNode* node) {
    std::string key = node->entryPair->finePOS.Entry().KeyText();
    MakeLowerNarrow(key, 0);
    return key;
}

// The plural nouns before the pronoun (words written otherwise than their headword: files,
// children), in sentence order.
std::vector<const GenerationNode*> PluralNounsBefore(const std::vector<GenerationNode*>& words,
                                                     const GenerationNode* pronoun,
                                                     const std::function<std::string(std::uint16_t)>& wordText) {
    std::vector<const GenerationNode*> nouns;
    for (const GenerationNode* w : words) {
        if (w->lastWord >= pronoun->lastWord || CategoryName(w->categoryCode) != "N") continue;
        std::string text = wordText(w->lastWord);
        MakeLowerNarrow(text, 0);
        // the headword's last word, for a phrase (many people)
        std::string key = Key(w);
        if (const std::size_t blank = key.rfind(' '); blank != std::string::npos) key.erase(0, blank + 1);
        if (text == key && (text.size() < 2 || text.back() != 's')) continue;
        nouns.push_back(w);
    }
    std::sort(nouns.begin(), nouns.end(),
              [](const GenerationNode* a, const GenerationNode* b) { return a->lastWord < b->lastWord; });
    return nouns;
}

// Whether the pronoun stands for things. Them, an object, most likely stands for the last
// plural noun before it; they and their mostly for a subject, which comes earlier, so a
// plural noun of persons anywhere before them keeps 彼ら ('the users … the extensions they
// install … their own account').
bool StandsForThings(const std::vector<const GenerationNode*>& nouns, const std::string& key) {
    if (nouns.empty()) return false;
    if (key == "them") return !IsPerson(nouns.back());
    return std::none_of(nouns.begin(), nouns.end(), IsPerson);
}

bool AboutComputing(const std::vector<GenerationNode*>& words) {
    return std::any_of(words.begin(), words.end(), [](const GenerationNode* w) {
        return w->entryPair->paraphrase.ParaphraseDomains().Contains(DomainCounts::kComputersDomain);
    });
}

// An unnamed them before the pronoun.
bool UnnamedThemBefore(const std::vector<GenerationNode*>& words, const GenerationNode* pronoun,
                       const std::function<std::string(std::uint16_t)>& wordText) {
    return std::any_of(words.begin(), words.end(), [&](const GenerationNode* w) {
        return w->lastWord < pronoun->lastWord && CategoryName(w->categoryCode) == "PRN" && Key(w) == "them" &&
               PluralNounsBefore(words, w, wordText).empty();
    });
}

}  // namespace

void ReferPluralPronouns(GenerationNode* root, const std::function<std::string(std::uint16_t)>& wordText) {
    std::vector<GenerationNode*> words;
    CollectLexicalNodes(root, words);
    for (GenerationNode* pronoun : words) {
        const std::string_view category = CategoryName(pronoun->categoryCode);
        if (category != "PRN" && category != "NPPOS1") continue;
        const std::string key = Key(pronoun);
        if (key != "they" && key != "them" && key != "their") continue;
        const std::vector<const GenerationNode*> nouns = PluralNounsBefore(words, pronoun, wordText);
        // An unnamed they after an unnamed them is one referent twice (Remove them if they
        // are not needed): Japanese names it neither time.
        if (nouns.empty() && (key == "them" || (key == "they" && (AboutComputing(words) || UnnamedThemBefore(words, pronoun, wordText)))))
            pronoun->inflectionBits |= GenerationNode::MarkBit(kUnnamedPronounMark);
        if (!StandsForThings(nouns, key)) continue;
        ForwardIterator<Paraphrase_EX> it = pronoun->entryPair->finePOS.Paraphrases();
        if (it.AtEnd()) continue;
        it.Next();
        if (it.AtEnd()) continue;
        const std::string things = it.Current().StoredTranslation();
        if (!things.empty()) pronoun->text = things;
    }
}

}  // namespace mv

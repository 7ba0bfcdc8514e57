#include "engine/analysis/edge_score.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/chart_cells.h"
#include "engine/analysis/feature_set.h"
#include "engine/analysis/grammar_tables.h"
#include "engine/analysis/pos_classes.h"
#include "engine/analysis/pos_names.h"
#include "engine/analysis/sentence_analysis.h"
#include "engine/analysis/word_tests.h"
#include "engine/dictionary/semantic_features.h"

namespace mv {

namespace {

constexpr EdgeScoreComponent kComponents[kEdgeScoreComponentCount] = {
    {"rulep", 0.178f}, {"sbal", 0.0123f}, {"dictp", 0.18f}, {"caps", 0.034f},
    {"selres", 0.16f}, {"dist", 0.021f},  {"usertot", 0.11f},
};

constexpr float kUserWeightBase = 0.11f;
constexpr int kCapitalSequence = 12;  // "CAPSEQ"
constexpr int kGlomTop = 20;          // "GLOMTOP"
constexpr std::size_t kMaxMembers = 100;

const char* const kFunctionCategoryNames[] = {
    "BUT", "CLOSEQ", "CMA", "NCOMP", "OPENQ", "PREP", "VPI", "PRD", "CRPERIOD", "QMARK", "OPENPAREN", "CLOSEPAREN",
    "HYPHEN", "ADVsharp", "Ago", "AMPM", "AMPM_0", "AS", "BULLET", "BUTNEG", "CLOSEPARENcurly", "CLOSEPARENhtml",
    "COLON", "CONJ", "CONJ2", "CONJafter", "CONJbefore", "CONJinitial", "CONJWHETHER", "DASH", "ELLIPCONJ", "ENDofS",
    "ENDTITLE2Human", "ENDTITLE2State", "ENDTITLEHuman", "ENDTITLEInc", "ETC", "EXMRK", "FIRST", "HOWEVER", "IF",
    "INTERJ", "INTERJ2", "INTERJ3", "NEITHER", "NEXT", "NOTTHAT", "NPhtml", "OPENPARENcurly", "OPENPARENhtml",
    "PHANTOMPUNCT", "PREDET", "PREDETone", "PREDETsgpl", "RATHERTHAN", "RATHERTHAN2", "SCONJ", "SECOND", "SEMICOLON",
    "Side", "TAG", "THEN", "THEREFORE2", "THREEDOTS", "TITLEHuman", "TITLEHuman2b", "TITLEHumanpl", "TITLEInc",
    "TITLEPlace", "XCO3", "XCONJ", "YETadj", "Z_and_a_half", "Z_and_a_quarter", "Z_and_three_quarters", "Z_before",
    "Z_minutes", "Z_more", "Z_most", "Z_oclock", "Z_past", "Z_please", "Z_quarter", "NOR", "OR", "PREDET-ALL", "S02",
    "XCO", "PREP2", "PREP3", "PREP4", "PREP8", "PREPcum", "PREPGR", "PLUSandorbut", "PLUS", "ORDINALHYPH",
    "PLUSandor", "ORDINALHYPHNOUN", "NUMHYPHMEASURE", "NUMHYPH", "PLUS2", "NUMBERHyphPlus", "AorB", "XBE", "S03",
    "S02b", "S04", "Z_better"};

// One flag per category code up to the largest listed: every tree node asks.
const std::vector<bool>& FunctionCategories() {
    static const std::vector<bool> flags = [] {
        std::vector<bool> table;
        for (const char* name : kFunctionCategoryNames) {
            const int code = POSCodeOfName(name);
            if (code < 0) continue;
            if (static_cast<std::size_t>(code) >= table.size()) table.resize(static_cast<std::size_t>(code) + 1, false);
            table[static_cast<std::size_t>(code)] = true;
        }
        return table;
    }();
    return flags;
}

// "a - b": two blank-free parts joined by one blank, hyphen, blank.
bool IsSpacedHyphenPair(const std::string& key) {
    const auto at = key.find(" - ");
    if (at == std::string::npos || at == 0 || at + 3 >= key.size()) return false;
    const std::string left = key.substr(0, at), right = key.substr(at + 3);
    return left.find(' ') == std::string::npos && right.find(' ') == std::string::npos;
}

// Kinds of things that can be given, sent or shown something: people, animals and the
// bodies people form.
bool CanReceive(int atom) {
    static const std::vector<int> kinds = [] {
        std::vector<int> codes;
        for (const char* name :
             {"human", "human_group", "people_group", "kin", "kinship", "kinship_group", "child", "doctor", "patient",
              "student", "worker", "writer", "artist", "athlete", "officer", "scientist", "speaker", "member", "doer",
              "dweller", "personname", "organization", "institution", "business", "club", "sportteam", "party",
              "nation", "govdept", "university", "school", "shop", "animate", "animal", "animal_group", "organism",
              "bird", "fish", "insect", "mammal", "primate", "dog", "cat", "horse", "hoofed", "cattle", "goat", "sheep",
              "swine", "rabbit", "fox", "wolf", "elephant", "whale", "poultry", "fowl"})
            if (const int code = SemanticAtomCode(name); code > 0) codes.push_back(code);
        return codes;
    }();
    return std::find(kinds.begin(), kinds.end(), atom) != kinds.end();
}

// The node of a phrase's first word, down its first children.
const ParseTreeNode* FirstWordNode(const ParseTreeNode* phrase) {
    while (phrase->alternatives != nullptr && phrase->alternatives->first != nullptr) phrase = phrase->alternatives->first;
    return phrase;
}

// The node of a phrase's last word, down its last children.
const ParseTreeNode* LastWordNode(const ParseTreeNode* phrase) {
    while (phrase->alternatives != nullptr) {
        const NodeAlternative* alternative = phrase->alternatives;
        const ParseTreeNode* next = alternative->second != nullptr ? alternative->second : alternative->first;
        if (next == nullptr) break;
        phrase = next;
    }
    return phrase;
}

// The features edge scoring reads, each found once.
struct ScoredFeatureSet {
    FeatureString::NamedFeature number{"number"}, count{"count"}, semanticClass{"semclass"},
        determined{"determined"}, agreement{"agreement"}, participle{"participle"};
};
const ScoredFeatureSet& ScoredFeatures() {
    static const ScoredFeatureSet features;
    return features;
}

// Written in full before it is read: an array of them on the stack costs no clearing.
struct Member {
    bool hasValue;
    float value;
    std::uint16_t rule;
};

}  // namespace

const EdgeScoreComponent* EdgeScoreComponents() { return kComponents; }
float UserWeightBase() { return kUserWeightBase; }

bool IsFunctionCategory(int category) {
    const std::vector<bool>& flags = FunctionCategories();
    return category >= 0 && static_cast<std::size_t>(category) < flags.size() &&
           flags[static_cast<std::size_t>(category)];
}

float CapitalizationScore(std::uint8_t cellFlags, bool upperCaseKey) {
    if ((cellFlags & 0x01) == 0) return 0.0f;
    const bool amid = (cellFlags & 0x02) != 0, upper = (cellFlags & 0x04) != 0, lower = (cellFlags & 0x08) != 0;
    float c;
    if (amid)
        c = (!upper && lower) ? 8.0f : -10.0f;
    else if (upper)
        c = lower ? -1.5f : 0.0f;
    else
        c = lower ? 40.0f : -5.0f;
    if (upperCaseKey) return c > 0 ? -c : 0.0f;
    return c < 0 ? c : 0.0f;
}

EdgeScore::EdgeScore(SentenceAnalysis& analysis, const GrammarTables& grammar)
    : analysis_(analysis),
      grammar_(grammar),
      evaluator_(analysis, grammar),
      doubleObjectCategory_(grammar.CategoryCode("VPIO")),
      verbListCategory_(grammar.CategoryCode("VPLIST")),
      objectWhichCategory_(grammar.CategoryCode("CSWHICHOBJ")),
      requestThenCategory_(grammar.CategoryCode("CSTHEN")) {}

EdgeScore::ReadingParts EdgeScore::ReadingPartsOf(const FinePOS_EX& finePOS, int x, int e) const {
    return {DictionaryPreference(finePOS, x, e), Capitalization(finePOS, x, e)};
}

float EdgeScore::WeightedSum(ScoringRecord& node, const ParseTreeNode* first, const ParseTreeNode* second,
                             std::uint16_t rule) {
    return Sum(node, first, second, rule, nullptr);
}

float EdgeScore::WeightedSum(ScoringRecord& node, const ReadingParts& reading) {
    return Sum(node, nullptr, nullptr, 0xFFFF, &reading);
}

float EdgeScore::Sum(ScoringRecord& node, const ParseTreeNode* first, const ParseTreeNode* second, std::uint16_t rule,
                     const ReadingParts* reading) {
    const EdgeScoreComponent* w = kComponents;
    // Each structural preference below looks at nodes of a few categories only; most nodes of a
    // chart are none of them, so the categories are read once here and the preferences that
    // cannot apply are not called. A preference that does not apply adds nothing, and the ones
    // that do are added in the same order, so the sum comes out exactly as before.
    static const int np = POSCodeOfName("NP"), vp = POSCodeOfName("VP"), pp = POSCodeOfName("PP"),
                     plusAnd = POSCodeOfName("PLUSand"), relative = POSCodeOfName("RC1"), be = POSCodeOfName("BE"),
                     statement = POSCodeOfName("S0"), sentence = POSCodeOfName("S"), adjp = POSCodeOfName("ADJP"),
                     deniedBe = POSCodeOfName("BENEG"), denial = POSCodeOfName("NEG");
    const int n = node.category;
    const int a = first != nullptr ? first->record.category : -1, b = second != nullptr ? second->record.category : -1;
    const bool nounPhrase = n == np, verbPhrase = n == vp, clause = n == statement;
    float p = RulePreference(node, rule);
    if (a == np && b == vp) p += SubjectPreference(first, second);
    if (n == relative) p += ReducedRelativePreference(node, first);
    if (n == pp || n == plusAnd || verbPhrase) p += InfinitiveObjectPreference(node, first, second);
    if ((verbPhrase && a == be) || (n == deniedBe && a == denial)) p += DeniedQualityPreference(node, first, second);
    if (verbPhrase) p += SplitDenialPreference(node, first, second);
    if (verbPhrase && b == np) p += MultipleObjectPreference(node, first, second);
    if (a == be && b == vp) p += PassivePreference(first, second);
    if ((verbPhrase || n == adjp) && b == pp) p += AgentPassivePreference(node, first, second);
    if (verbPhrase) p += DoubleObjectPreference(node, first, second);
    if (nounPhrase) p += QuantityAdjectivePreference(node, first, second);
    if (clause || n == adjp || verbPhrase || nounPhrase) p += ClauseAttachmentPreference(node, first, second);
    if (clause || verbPhrase) p += ReportedClausePreference(node, first, second);
    if (n == sentence) p += HeadingPreference(node, first, second);
    if (nounPhrase || n == relative) p += StrandedPrepositionPreference(node, second);
    if (nounPhrase) p += FinalRelativePreference(node, second);
    if (nounPhrase) p += CoordinatedRelativePreference(node, second);
    if (verbPhrase || n == objectWhichCategory_ || b == requestThenCategory_)
        p += ObjectGapPreference(node, first, second);
    if (nounPhrase) p += CoordinatedGerundPreference(node, first, second);
    if (clause) p += InitialAdverbPreference(node, first, second);
    if (nounPhrase || verbPhrase) p += DescriptionLinePreference(node, first, second);
    float s = p * w[0].weight;
    if (first != nullptr) s += Balance(node, first, second, rule) * w[1].weight;
    const bool lexical = (node.flags & ScoringRecord::kLexical) != 0;
    if (lexical && node.finePOS) {
        const ReadingParts parts =
            reading != nullptr ? *reading : ReadingPartsOf(*node.finePOS, node.spanLength, node.spanEnd);
        s += TranslationPreference(node, parts.dictionary) * w[2].weight + parts.capitalization * w[3].weight;
    }
    evaluator_.Evaluate(node, first, second, rule);
    s += evaluator_.RestrictionScore() * w[4].weight + evaluator_.DistanceScore() * w[5].weight;
    const double u = analysis_.weightPercent.weight;
    if (lexical && u > 1e-7) s += static_cast<float>(UserLearning(node) * u);
    return s;
}

float EdgeScore::LexicalScore(const FinePOS_EX& finePOS, int x, int e) {
    return DictionaryPreference(finePOS, x, e) * kComponents[2].weight + Capitalization(finePOS, x, e) * kComponents[3].weight;
}

float EdgeScore::RuleScore(std::uint16_t rule, int category) {
    ScoringRecord scratch;
    scratch.category = category;
    scratch.flags = (category == 0 || category > 14999) ? 16 : 0;
    return RulePreference(scratch, static_cast<std::uint16_t>(rule & 0x7FFF)) * kComponents[0].weight;
}

float EdgeScore::RulePreference(const ScoringRecord& node, std::uint16_t rule) const {
    float v = 0.0f;
    const bool none = (node.flags & (ScoringRecord::kLexical | ScoringRecord::kIntermediate | ScoringRecord::kExcluded)) != 0 ||
                      rule == 0xFFFF;
    const std::uint16_t index = rule & 0x7FFF;
    if (!none && index < grammar_.rules.size()) {
        const GrammarRule& r = grammar_.rules[index];
        const RulePreferenceRecord* record =
            r.preference < grammar_.preferences.size() ? &grammar_.preferences[r.preference] : nullptr;
        int value = 30000;
        if ((r.flags & GrammarRule::kVariantPreferences) != 0 && record != nullptr) {
            auto lookUp = [&](const char* name) {
                for (const auto& p : grammar_.variantPreferences)
                    if (p.key == record->variantKey && std::strcmp(p.name, name) == 0) return int{p.preference};
                return 30000;
            };
            if (analysis_.optionBytes[0] != 0) value = lookUp("dialog");
            if (analysis_.optionBytes[1] != 0) value = lookUp("paren_at_end");
        }
        if (value == 30000) value = record != nullptr ? record->preference : 0;
        v = static_cast<float>(value) / 2048.0f;
    }
    if (node.category == kCapitalSequence) v += 2.0f;
    if ((node.flags & ScoringRecord::kCommaMark) != 0) v -= 5.0f;
    if ((node.flags & ScoringRecord::kHyphenGroup) != 0) v -= 5.0f;
    return v;
}

float EdgeScore::Balance(ScoringRecord& node, const ParseTreeNode* first, const ParseTreeNode* second,
                         std::uint16_t rule) const {
    auto ruleWeight = [&](std::uint16_t r) {
        const std::uint16_t index = r & 0x7FFF;
        return index < grammar_.rules.size() ? grammar_.rules[index].weight : 1.0f;
    };
    auto isContent = [](const ParseTreeNode* n) { return (n->record.flags & ScoringRecord::kContent) != 0; };
    auto isIntermediate = [](const ParseTreeNode* n) { return n->record.category >= 14999; };
    if (second == nullptr || node.category == kGlomTop) return 0.0f;

    if (node.category >= 14999) {
        auto count = [&](const ParseTreeNode* n) -> int {
            if (isIntermediate(n)) return n->record.secondCount;
            return isContent(n) ? n->record.wordCount : 0;
        };
        const int a = count(first), b = count(second);
        node.secondCount = static_cast<std::uint8_t>(a == 0 ? b : b == 0 ? a : std::min(a, b));
        float h = 0.0f, f = 0.0f;
        if (isIntermediate(first))
            h = first->record.carried;
        else if (isContent(first))
            h = ruleWeight(rule) * static_cast<float>(first->record.wordCount - 1);
        if (isIntermediate(second))
            f = second->record.carried;
        else if (isContent(second))
            f = static_cast<float>(second->record.wordCount - 1);
        node.carried = h == 0.0f ? f : f == 0.0f ? h : std::max(h, f);
        return 0.0f;
    }

    // Members left to right, descending into the first alternative of
    // intermediate daughters.
    // On the stack: this runs for every binary node the trees are built from.
    Member members[kMaxMembers];
    std::size_t memberCount = 0;
    auto add = [&](const ParseTreeNode* n, std::uint16_t joining, auto&& self) -> void {
        if (memberCount >= kMaxMembers || n == nullptr) return;
        if (isIntermediate(n)) {
            const NodeAlternative* alternative = n->alternatives;
            if (alternative == nullptr) return;
            self(alternative->first, alternative->rule, self);
            self(alternative->second, alternative->rule, self);
            return;
        }
        const bool content = isContent(n);
        members[memberCount++] = Member{content, content ? static_cast<float>(n->record.wordCount) : 0.0f, joining};
    };
    add(first, rule, add);
    add(second, rule, add);
    float p = 0.0f;
    bool haveC = false;
    float c = 0.0f;
    for (std::size_t i = memberCount; i-- > 0;) {
        if (i + 1 < memberCount) {
            const Member& m = members[i];
            if (m.hasValue && haveC) {
                const float e = m.value;
                float f = e > c ? 1.0f - ((e - c) * 0.5f + e / c) : 0.0f;
                f *= ruleWeight(m.rule);
                p = std::min(p, f);
            }
        }
        if (members[i].hasValue && (!haveC || members[i].value < c)) {
            c = members[i].value;
            haveC = true;
        }
    }
    // Balanced: -6 * (-0)^3 is +0, without the power.
    if (p == 0.0f) return 0.0f;
    const float result = -6.0f * std::pow(-p / 6.0f, 3.0f);
    return std::max(result, -50000.0f);
}

float EdgeScore::SubjectPreference(const ParseTreeNode* first, const ParseTreeNode* second) const {
    static const int np = POSCodeOfName("NP"), vp = POSCodeOfName("VP");
    if (first == nullptr || second == nullptr || first->record.category != np || second->record.category != vp ||
        analysis_.cells.empty())
        return 0.0f;
    // more than ten books a month: a lone number before a word that is also a noun counts that
    // noun; it is no subject of the word read as a verb
    static const int numberWord = POSCodeOfName("NUMBER"), digits = POSCodeOfName("DECINUMBER"),
                     nounWord = POSCodeOfName("N");
    const int lone = FirstWordNode(first)->record.category;
    if (first->record.spanLength == 0 && (lone == numberWord || lone == digits)) {
        const SpanCell& next = analysis_.Cell(second->record.FirstWord(), second->record.FirstWord());
        for (std::size_t i = 0; i < next.count; ++i)
            if (next.derivations[i].category == nounWord) return -3.0f;
    }
    if (first->record.features == 0) return 0.0f;
    // "file by hand, keep a copy": one comma closing the phrase opens nothing it closes, so it
    // ends an earlier clause; a subject's parenthetical has a comma on each side.
    const std::size_t end = first->record.spanEnd;
    if (end < analysis_.words.size() && analysis_.words[end].text == ",") {
        std::size_t commas = 0;
        for (std::size_t i = first->record.FirstWord(); i <= end; ++i)
            if (analysis_.words[i].text == ",") ++commas;
        if (commas == 1) return -4.0f;
    }
    // The phrase must begin with its noun, one that is no determiner too: all of, most of,
    // some of have readings of their own the penalty must not tip.
    static const int noun = POSCodeOfName("N");
    const ParseTreeNode* leftmost = FirstWordNode(first);
    if (leftmost->record.category != noun) return 0.0f;
    static const int determiners[] = {POSCodeOfName("DET"),   POSCodeOfName("ALL"),    POSCodeOfName("BOTH"),
                                      POSCodeOfName("EVERY"), POSCodeOfName("THIS"),   POSCodeOfName("ART"),
                                      POSCodeOfName("PREDET"), POSCodeOfName("NPPOS1")};
    // Walking, logging: a noun made from a verb names an activity, which needs no article.
    const std::size_t at = leftmost->record.FirstWord();
    if (at < analysis_.words.size() && std::string_view(analysis_.words[at].text).ends_with("ing")) return 0.0f;
    const SpanCell& word = analysis_.Cell(at, at);
    for (std::size_t i = 0; i < word.count; ++i)
        if (std::find(std::begin(determiners), std::end(determiners), word.derivations[i].category) !=
            std::end(determiners))
            return 0.0f;
    // English puts an article or another determiner before a singular count noun, so
    // "..., file keep a copy" is the end of an earlier noun phrase and a request, not a
    // subject and its verb; with a verb that cannot agree with it ("Press Enter to continue",
    // "Click Open") the noun is the request's verb beyond doubt.
    if (!IsBareSingularCount(*first)) return 0.0f;
    return HasPluralAgreementOnly(*second) ? -8.0f : -2.0f;
}

bool EdgeScore::HasPluralAgreementOnly(const ParseTreeNode& phrase) const {
    if (phrase.record.features == 0 || analysis_.cells.empty()) return false;
    const SpanCell& cell = analysis_.cells[CellIndex(phrase.record.spanLength, phrase.record.spanEnd)];
    const std::uint16_t* features = FeatureString::At(cell.featureStore, phrase.record.features);
    return ScoredFeatures().agreement.Of(features, 0) == 'P';
}

bool EdgeScore::IsBareSingularCount(const ParseTreeNode& phrase) const {
    if (phrase.record.features == 0 || analysis_.cells.empty()) return false;
    const SpanCell& cell = analysis_.cells[CellIndex(phrase.record.spanLength, phrase.record.spanEnd)];
    const std::uint16_t* features = FeatureString::At(cell.featureStore, phrase.record.features);
    // Names (no plural class) and mass nouns are whole phrases alone.
    return ScoredFeatures().number.Of(features, 0) == 'S' &&
           ScoredFeatures().count.Of(features, 0) == 'C' &&
           ScoredFeatures().semanticClass.Of(features, 0) == '9' &&
           ScoredFeatures().determined.Of(features, 0) != '1';
}

bool EdgeScore::FollowsItIsGoing(std::size_t to) const {
    const auto& words = analysis_.words;
    if (to < 3 || to > words.size() || analysis_.cells.empty() || words[to - 1].text != "going") return false;
    auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    static const int adverb = POSCodeOfName("ADV");
    // it is not going to, isn't it going to, it is probably going to: a negation or an adverb
    // may stand between the be and going
    std::size_t at = to - 1;
    for (int skipped = 0; at > 2 && skipped < 2; ++skipped) {
        const std::string word = lower(words[at - 1].text);
        bool between = word == "not" || word == "n't" || word == "'t" || word == "never";
        const SpanCell& cell = analysis_.Cell(at - 1, at - 1);
        for (std::size_t i = 0; i < cell.count && !between; ++i) between = cell.derivations[i].category == adverb;
        if (!between) break;
        --at;
    }
    static const std::array<std::string_view, 8> kBe = {"is", "'s", "was", "isn't", "wasn't", "isn", "wasn", "'t"};
    auto isBe = [&](const std::string& word) { return std::find(kBe.begin(), kBe.end(), word) != kBe.end(); };
    const std::string before = lower(words[at - 1].text), further = lower(words[at - 2].text);
    // the statement (it is going) and the question (is it going)
    return (before == "it" && isBe(further)) || (isBe(before) && further == "it");
}

EdgeScore::Amount EdgeScore::AmountNoun(const ParseTreeNode& phrase, std::size_t quantifier) const {
    if (phrase.record.features == 0 || analysis_.cells.empty()) return Amount::kNone;
    const SpanCell& cell = analysis_.cells[CellIndex(phrase.record.spanLength, phrase.record.spanEnd)];
    const std::uint16_t* features = FeatureString::At(cell.featureStore, phrase.record.features);
    if (ScoredFeatures().number.Of(features, 0) != 'S') return Amount::kNone;
    if (ScoredFeatures().count.Of(features, 0) == 'N') return Amount::kMass;
    // A singular count noun needs an article: after a bare quantifier (there is little hope,
    // little time) it is taken as an amount too; a little girl keeps her size.
    if (quantifier == 0) return Amount::kBareSingular;
    static const int determiners[] = {POSCodeOfName("ART"),   POSCodeOfName("DET"),    POSCodeOfName("THIS"),
                                      POSCodeOfName("EVERY"), POSCodeOfName("NPPOS1"), POSCodeOfName("PRN")};
    const SpanCell& before = analysis_.Cell(quantifier - 1, quantifier - 1);
    for (std::size_t i = 0; i < before.count; ++i)
        if (std::find(std::begin(determiners), std::end(determiners), before.derivations[i].category) !=
            std::end(determiners))
            return Amount::kNone;
    return Amount::kBareSingular;
}

float EdgeScore::QuantityAdjectivePreference(const ScoringRecord& node, const ParseTreeNode* first,
                                             const ParseTreeNode* second) const {
    static const int np = POSCodeOfName("NP"), adjp = POSCodeOfName("ADJP"), det = POSCodeOfName("DET");
    if (node.category != np || first == nullptr || second == nullptr || second->record.category != np ||
        (first->record.category != adjp && first->record.category != det))
        return 0.0f;
    const std::size_t at = first->record.FirstWord();
    if (at != first->record.spanEnd || at >= analysis_.words.size()) return 0.0f;
    const Amount amount = AmountNoun(*second, at);
    if (amount == Amount::kNone) return 0.0f;
    // Little water, little hope: the word's determiner reading says how much there is; as an
    // adjective it would give the thing a size (小さな水), and as an adverb before the clause
    // (little water remains) it would leave the noun without its amount.
    static const int adj = POSCodeOfName("ADJ");
    bool determiner = false, adjective = false;
    const SpanCell& word = analysis_.Cell(at, at);
    for (std::size_t i = 0; i < word.count; ++i) {
        determiner = determiner || word.derivations[i].category == det;
        adjective = adjective || word.derivations[i].category == adj;
    }
    if (!determiner || !adjective) return 0.0f;
    // Each table, every user: a count noun's own determiner needs no help.
    if (first->record.category == det) return amount == Amount::kMass ? 1.0f : 0.0f;
    return -2.0f;
}

float EdgeScore::MultipleObjectPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                          const ParseTreeNode* second) const {
    static const int vp = POSCodeOfName("VP"), np = POSCodeOfName("NP"), be = POSCodeOfName("BE");
    if (node.category != vp || first == nullptr || second == nullptr || second->record.category != np) return 0.0f;
    const std::vector<WordRecord>& words = analysis_.words;
    const std::size_t last = second->record.spanEnd;
    if (last + 1 >= words.size()) return 0.0f;
    // is three times as long as, earns ten times more than, uses half as much: the multiple
    // measures the comparison after it (三倍長い, 半分の量), never an object or a complement
    // of its own (三回です, 半分を使う)
    const bool multiple = (second->record.wordCount == 2 && EqualsIgnoreCase(words[last].text, "times")) ||
                          (second->record.wordCount == 1 && EqualsIgnoreCase(words[last].text, "half"));
    if (!multiple) return 0.0f;
    // (after another verb, as many books as goes on as a noun phrase of its own: 三回読む stays)
    bool compared = last + 2 < words.size() && EqualsIgnoreCase(words[last + 2].text, "than");
    for (std::string_view word : {"more", "less", "fewer"})
        compared = compared || EqualsIgnoreCase(words[last + 1].text, word);
    compared = compared || (first->record.category == be && EqualsIgnoreCase(words[last + 1].text, "as"));
    return compared ? -4.0f : 0.0f;
}

float EdgeScore::SplitDenialPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                       const ParseTreeNode* second) const {
    static const int vp = POSCodeOfName("VP"), vpand = POSCodeOfName("VPAND"), vpq = POSCodeOfName("VPQ"),
                     orWord = POSCodeOfName("OR");
    if (node.category != vp || first == nullptr || second == nullptr || first->record.category != vp ||
        second->record.category != vpand || second->alternatives == nullptr ||
        second->alternatives->first == nullptr || second->alternatives->first->record.category != orWord)
        return 0.0f;
    // (please) do not edit | or delete it: the not would deny the first choice only and leave
    // the second affirmed; English denies both (do not [edit or delete] it)
    const ParseTreeNode* denied = first;
    for (int depth = 0; depth < 2 && denied->alternatives != nullptr && denied->alternatives->second != nullptr;
         ++depth) {
        denied = denied->alternatives->second;
        if (denied->record.category == vpq) return -3.0f;
    }
    return 0.0f;
}

float EdgeScore::DeniedQualityPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                         const ParseTreeNode* second) const {
    static const int denied = POSCodeOfName("BENEG"), neg = POSCodeOfName("NEG"), adverb = POSCodeOfName("ADVP"),
                     np = POSCodeOfName("NP"), noun = POSCodeOfName("N"), adj = POSCodeOfName("ADJ"),
                     vp = POSCodeOfName("VP"), be = POSCodeOfName("BE");
    if (first == nullptr || second == nullptr) return 0.0f;
    // is no longer a child, is still a child: be, an adverb and its noun
    const bool adverbNoun = second->record.category != np && second->alternatives != nullptr &&
                            second->alternatives->first != nullptr && second->alternatives->second != nullptr &&
                            second->alternatives->first->record.category == adverb &&
                            second->alternatives->second->record.category == np;
    if (node.category == vp && first->record.category == be) {
        // (is about to leave: a lone noun there wants an article, so the words are read otherwise)
        return adverbNoun && IsBareSingularCount(*second->alternatives->second) ? -2.0f : 0.0f;
    }
    if (node.category != denied || first->record.category != neg) return 0.0f;
    // is not always right: the noun behind the adverb
    if (adverbNoun) second = second->alternatives->second;
    if (second->record.category != np) return 0.0f;
    // One word whose noun has a sense of the text's field (right: 権限) while English would want
    // an article before it: after not it is the adjective still (正しくない), as it is without
    // the field.
    const ParseTreeNode* leftmost = FirstWordNode(second);
    if (leftmost->record.category != noun || second->record.FirstWord() != second->record.spanEnd ||
        !IsBareSingularCount(*second))
        return 0.0f;
    const int at = static_cast<int>(second->record.spanEnd);
    if (at >= static_cast<int>(analysis_.words.size())) return 0.0f;
    bool adjective = false;
    for (const Derivation& derivation : analysis_.Cell(at, at)) adjective = adjective || derivation.category == adj;
    return adjective && WordsDomainBonus(0, at) > 0.0f ? -1.0f : 0.0f;
}

float EdgeScore::InfinitiveObjectPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                            const ParseTreeNode* second) const {
    static const int pp = POSCodeOfName("PP"), prep = POSCodeOfName("PREP"), np = POSCodeOfName("NP"),
                     plusAnd = POSCodeOfName("PLUSand"), conj = POSCodeOfName("CONJ"), vp = POSCodeOfName("VP"),
                     be = POSCodeOfName("BE");
    static const int noun = POSCodeOfName("N");
    if (first == nullptr || second == nullptr || second->record.category != np) return 0.0f;
    // Only after to, and or be (below): the categories settle most pairs before any word is read.
    const int joiningCategory = first->record.category;
    if (!(node.category == pp && joiningCategory == prep) && !(node.category == plusAnd && joiningCategory == conj) &&
        !(node.category == vp && joiningCategory == be))
        return 0.0f;
    // The phrase begins with its noun: drive, or walk to the station.
    const ParseTreeNode* leftmost = FirstWordNode(second);
    if (leftmost->record.category != noun) return 0.0f;
    const std::size_t head = first->record.FirstWord(), at = second->record.FirstWord();
    if (head >= analysis_.words.size() || at >= analysis_.words.size()) return 0.0f;
    const std::string& joining = analysis_.words[head].text;
    // "to drive", "to rest": after "to" a lone singular count noun that is also a verb is the
    // infinitive (takes two hours to drive there), not a place or goal without its article.
    const bool afterTo = node.category == pp && first->record.category == prep && (joining == "to" || joining == "To");
    // "take the medicine and rest": such a noun after "and" is a second request, not a second
    // thing under the first one's article.
    const bool afterAnd = node.category == plusAnd && first->record.category == conj;
    // "was cut off": after be, such a noun is the verb's passive, not what the subject is.
    const bool afterBe = node.category == vp && first->record.category == be;
    // "it is going to rain": with an empty it for subject nothing travels, so even a mass noun
    // that is also a verb is the infinitive of what is foretold.
    const bool foretold = afterTo && second->record.spanLength == 0 && FollowsItIsGoing(head);
    if ((!afterTo && !afterAnd && !afterBe) || (!foretold && !IsBareSingularCount(*second))) return 0.0f;
    const SpanCell& word = analysis_.Cell(at, at);
    for (std::size_t i = 0; i < word.count; ++i)
        if (GrossPOSOfCode(word.derivations[i].category) == kGrossVerb) return -2.0f;
    return 0.0f;
}

float EdgeScore::DoubleObjectPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                        const ParseTreeNode* second) const {
    static const int vp = POSCodeOfName("VP"), np = POSCodeOfName("NP"), noun = POSCodeOfName("N");
    if (node.category != vp || first == nullptr || second == nullptr ||
        first->record.category != doubleObjectCategory_ ||
        second->record.category != np || first->alternatives == nullptr)
        return 0.0f;
    const ParseTreeNode* receiver = first->alternatives->second;
    if (receiver == nullptr || receiver->record.category != np) return 0.0f;
    // The receiver ends in a common noun and the thing given begins with a bare one: find the
    // log files is one noun compound, unless the first noun can receive (give the cat water).
    const ParseTreeNode* last = receiver;
    while (last->alternatives != nullptr && last->alternatives->first != nullptr)
        last = last->alternatives->second != nullptr ? last->alternatives->second : last->alternatives->first;
    const ParseTreeNode* lead = FirstWordNode(second);
    // send one copy, give one apple: a lone one before a bare noun counts it (一部のコピー),
    // it is no one given to
    if (receiver->record.spanLength == 0 && lead->record.category == noun) {
        const std::string& word = analysis_.words[receiver->record.spanEnd].text;
        if (word == "one" || word == "One") return -3.0f;
    }
    const SemanticSlot& kind = receiver->record.slots[0];
    for (int i = 0; i < SemanticSlot::kAtomCount && kind.atoms[i] != 0; ++i)
        if (CanReceive(kind.atoms[i])) return 0.0f;
    // reads ten books a month: a time with a or an after a thing that cannot receive says how
    // often (月に十冊), it is not what is given
    const std::string& article = analysis_.words[second->record.FirstWord()].text;
    if (last->record.category == noun && (article == "a" || article == "an")) {
        static const int time = SemanticAtomCode("time"), day = SemanticAtomCode("day");
        const SemanticSlot& given = second->record.slots[0];
        for (int i = 0; i < SemanticSlot::kAtomCount && given.atoms[i] != 0; ++i)
            if (given.atoms[i] == time || given.atoms[i] == day) return -3.0f;
    }
    if (last->record.category != noun || lead->record.category != noun) return 0.0f;
    return -2.0f;
}

namespace {

bool IsNamingVerb(const ScoringRecord& verb) {
    if (!verb.finePOS) return false;
    static const std::array<std::string_view, 6> kNaming = {"call", "name", "dub", "title", "entitle", "term"};
    const std::string base = verb.finePOS->BaseForm().Entry().KeyText();
    return std::find(kNaming.begin(), kNaming.end(), base) != kNaming.end();
}

}  // namespace

float EdgeScore::ReducedRelativePreference(const ScoringRecord& node, const ParseTreeNode* first) const {
    static const int rc = POSCodeOfName("RC1"), vp = POSCodeOfName("VP"), np = POSCodeOfName("NP"),
                     transitive = POSCodeOfName("VT01");
    if (node.category != rc || first == nullptr || first->record.category != vp) return 0.0f;
    // Down the verb phrase's head: a passive participle has no object of its own, so in
    // "open the settings page, set the level to Warning, and restart" set is a request
    // with its object, not "the page set ...".
    const ParseTreeNode* head = first;
    while (head->alternatives != nullptr && head->alternatives->first != nullptr &&
           head->alternatives->first->record.category == vp)
        head = head->alternatives->first;
    const NodeAlternative* made = head->alternatives;
    const bool withObject = made != nullptr && made->first != nullptr && made->second != nullptr &&
                            made->first->record.category == transitive && made->second->record.category == np;
    if (!withObject) return 0.0f;
    // A naming verb's passive keeps the name after it: "a program called ls", "a variable
    // named count" (lsと呼ばれるプログラム), so its participle with a noun after it is the clause.
    return IsNamingVerb(made->first->record) ? 1.0f : -2.0f;
}

namespace {

// Bare participles heading a verb phrase and the verb phrases joined to it (opened and
// checked): the first a transitive verb's, the joined ones any verb's, as one passive shares
// them and the packed phrase keeps only the best reading of each.
int BareParticipleHeads(const ParseTreeNode* phrase, bool joinedPhrase, int list, int depth = 0) {
    static const int vp = POSCodeOfName("VP"), joined = POSCodeOfName("VPAND"), transitive = POSCodeOfName("VT01"),
                     intransitive = POSCodeOfName("VI01");
    if (phrase == nullptr || depth > 8) return 0;
    const NodeAlternative* made = phrase->alternatives;
    if (made == nullptr || made->first == nullptr) return 0;
    // ", or saved", ", printed, or saved": the joined phrases of a list, each behind its comma or or
    if (joinedPhrase && phrase->record.category == joined)
        return made->second != nullptr ? BareParticipleHeads(made->second, true, list, depth + 1) : 0;
    if (phrase->record.category != vp && !(joinedPhrase && phrase->record.category == list)) return 0;
    if (made->second == nullptr) {
        const int verb = made->first->record.category;
        return verb == transitive || (joinedPhrase && verb == intransitive) ? 1 : 0;
    }
    int count = BareParticipleHeads(made->first, joinedPhrase, list, depth + 1);
    if (count > 0 && made->second->record.category == joined)
        count += BareParticipleHeads(made->second, true, list, depth + 1);
    return count;
}

}  // namespace

float EdgeScore::PassivePreference(const ParseTreeNode* first, const ParseTreeNode* second) const {
    static const int be = POSCodeOfName("BE"), vp = POSCodeOfName("VP");
    // was changed, has been moved, is being opened: be before the participle
    if (first == nullptr || second == nullptr || first->record.category != be || second->record.category != vp ||
        second->record.features == 0 || analysis_.cells.empty())
        return 0.0f;
    const SpanCell& cell = analysis_.cells[CellIndex(second->record.spanLength, second->record.spanEnd)];
    const std::uint16_t* features = FeatureString::At(cell.featureStore, second->record.features);
    if (ScoredFeatures().participle.Of(features, 0) != 'D') return 0.0f;
    // A participle without its object is weaker than an intransitive verb's everywhere else;
    // after be the missing object is the subject, so the transitive reading is the passive
    // and goes before the intransitive one, whose passive is seldom English (変更された, not
    // 変わられた).
    return 1.1f * static_cast<float>(BareParticipleHeads(second, false, verbListCategory_));
}

float EdgeScore::StrandedPrepositionPreference(const ScoringRecord& node, const ParseTreeNode* second) const {
    static const int np = POSCodeOfName("NP"), relative = POSCodeOfName("RC1"), clause = POSCodeOfName("S0b"),
                     intransitive = POSCodeOfName("VI01"), prep = POSCodeOfName("PREP"),
                     adverb = POSCodeOfName("ADV");
    if (second == nullptr || second->record.category != clause || (node.category != np && node.category != relative))
        return 0.0f;
    const ParseTreeNode* last = second;
    while (last->alternatives != nullptr && last->alternatives->first != nullptr)
        last = last->alternatives->second != nullptr ? last->alternatives->second : last->alternatives->first;
    // the people I work with, the knife I cut it with: a word that can be a preposition, read as
    // an adverb at the clause's end, is the preposition left there
    const bool endAdverb = last->record.category == adverb;
    if (!endAdverb && (last->record.category != intransitive || last->record.wordCount < 2)) return 0.0f;
    const std::size_t at = last->record.spanEnd;
    if (at >= analysis_.words.size()) return 0.0f;
    const SpanCell& word = analysis_.Cell(at, at);
    for (std::size_t i = 0; i < word.count; ++i)
        if (word.derivations[i].category == prep) return -3.0f;
    return 0.0f;
}

float EdgeScore::CoordinatedRelativePreference(const ScoringRecord& node, const ParseTreeNode* second) const {
    static const int np = POSCodeOfName("NP"), clause = POSCodeOfName("S0b"), joined = POSCodeOfName("VPAND"),
                     vp = POSCodeOfName("VP"), transitive = POSCodeOfName("VT01");
    if (second == nullptr || node.category != np || second->record.category != clause) return 0.0f;
    // Down the clause's last words, reading by reading as the first alternative has it.
    for (const ParseTreeNode* at = second; at->alternatives != nullptr && at->alternatives->first != nullptr;) {
        const NodeAlternative& parts = *at->alternatives;
        if (at->record.category == joined && parts.second != nullptr && parts.second->record.category == vp) {
            // copy them to the disk: the verb and its object sit at the left of the phrase
            for (const ParseTreeNode* phrase = parts.second; phrase->alternatives != nullptr;) {
                const NodeAlternative& verb = *phrase->alternatives;
                if (verb.first == nullptr || verb.second == nullptr) break;
                if (verb.first->record.category == transitive && verb.second->record.category == np) return -3.0f;
                if (verb.first->record.category != vp) break;
                phrase = verb.first;
            }
            return 0.0f;
        }
        at = parts.second != nullptr ? parts.second : parts.first;
    }
    return 0.0f;
}

float EdgeScore::ObjectGapPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                     const ParseTreeNode* second) const {
    static const int vp = POSCodeOfName("VP"), intransitive = POSCodeOfName("VI01"),
                     transitive = POSCodeOfName("VT01"), prep = POSCodeOfName("PREP"), clause = POSCodeOfName("S0"),
                     joined = POSCodeOfName("CS");
    // ..., which he never returned, so I bought one: the added clause ends where the next
    // joined clause begins; it does not take that clause in.
    if (node.category == objectWhichCategory_ && second != nullptr && second->record.category == clause &&
        second->alternatives != nullptr && second->alternatives->second != nullptr &&
        second->alternatives->second->record.category == joined)
        return -3.0f;
    // click the link, and we will send you a mail: the clause after a request opens with a
    // pronoun or a determined noun; a bare noun there (..., and tracking packages) is no subject
    if (second != nullptr && second->record.category == requestThenCategory_) {
        const std::size_t subject = static_cast<std::size_t>(second->record.FirstWord()) + 2;
        if (subject >= analysis_.words.size()) return -3.0f;
        std::string word = analysis_.words[subject].text;
        if (!word.empty() && word[0] >= 'A' && word[0] <= 'Z') word[0] = static_cast<char>(word[0] - 'A' + 'a');
        static const char* const openers[] = {"we", "you", "i", "they", "he", "she", "it", "the", "a", "an",
                                              "our", "your", "my", "his", "her", "their", "this", "that",
                                              "these", "those", "someone", "somebody", "everyone", "nobody"};
        return std::any_of(std::begin(openers), std::end(openers), [&](const char* o) { return word == o; })
                   ? 0.0f
                   : -3.0f;
    }
    if (node.category != vp || first == nullptr || second != nullptr || first->record.category != intransitive ||
        analysis_.cells.empty())
        return 0.0f;
    const std::size_t verb = first->record.spanEnd;
    if (first->record.FirstWord() != verb || verb >= analysis_.words.size()) return 0.0f;
    // The verb ends the clause (which he returned, ...; which he returned was ...): a phrase
    // after it may make a verb of its own with it (wrote in 1990 is no typing).
    if (verb + 1 < analysis_.words.size()) {
        static const char* const enders[] = {",", ".", ";", ":", "!", "?", "and", "but", "or", "so", "is",
                                             "was", "are", "were", "has", "have", "had", "will", "can"};
        const std::string& next = analysis_.words[verb + 1].text;
        if (std::none_of(std::begin(enders), std::end(enders), [&](const char* e) { return next == e; }))
            return 0.0f;
    }
    bool alsoTransitive = false;
    for (const Derivation& derivation : analysis_.Cell(verb, verb))
        alsoTransitive = alsoTransitive || derivation.category == transitive;
    if (!alsoTransitive) return 0.0f;
    // which or whom a few words before, with the clause's subject (and adverbs) between:
    // the relative word is the verb's object. After a preposition (to which he returned) it
    // is not.
    for (std::size_t back = 2; back <= 4 && back <= verb; ++back) {
        const std::string& text = analysis_.words[verb - back].text;
        if (text == "which" || text == "whom") {
            const std::size_t at = verb - back;
            if (at > 0)
                for (const Derivation& derivation : analysis_.Cell(at - 1, at - 1))
                    if (derivation.category == prep) return 0.0f;
            return -2.0f;
        }
        if (text == "," || text == "that" || text == "who" || text == "and") return 0.0f;
    }
    return 0.0f;
}

float EdgeScore::InitialAdverbPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                         const ParseTreeNode* second) const {
    static const int clause = POSCodeOfName("S0"), adverbPhrase = POSCodeOfName("ADVP"), adverb = POSCodeOfName("ADV"),
                     adjective = POSCodeOfName("ADJ");
    if (first == nullptr || second == nullptr || node.category != clause || first->record.category != adverbPhrase ||
        second->record.category != clause || first->record.FirstWord() != 0 || first->record.wordCount != 1 ||
        analysis_.words.size() < 2 || analysis_.words[1].text == "," || first->alternatives == nullptr ||
        first->alternatives->first == nullptr)
        return 0.0f;
    const ParseTreeNode* word = first->alternatives->first;
    if (word->record.category != adverb || !word->record.finePOS) return 0.0f;
    // Manner adverbs only: a focus adverb (only, even) before the subject is its own reading.
    GrammarCodeFields codes{};
    word->record.finePOS->GrammarCodes(codes);
    if (std::strlen(codes[0]) <= 12 || codes[0][12] != '1') return 0.0f;
    // A word that is also a closed-class one (not, some) keeps that reading's place.
    static const int closedClass[] = {POSCodeOfName("NEG"), POSCodeOfName("DET"), POSCodeOfName("ART"),
                                      POSCodeOfName("PREP"), POSCodeOfName("CONJ"), POSCodeOfName("PRN")};
    const SpanCell& cell = analysis_.Cell(0, 0);
    bool adjectiveToo = false;
    for (std::size_t i = 0; i < cell.count; ++i) {
        const int category = cell.derivations[i].category;
        if (category == adjective) adjectiveToo = true;
        if (IsFunctionCategory(category) ||
            std::find(std::begin(closedClass), std::end(closedClass), category) != std::end(closedClass))
            return 0.0f;
    }
    return adjectiveToo ? -3.0f : 0.0f;
}

float EdgeScore::CoordinatedGerundPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                             const ParseTreeNode* second) const {
    static const int np = POSCodeOfName("NP"), joined = POSCodeOfName("PLUSand"), gerund = POSCodeOfName("Gerund"),
                     transitive = POSCodeOfName("VT01");
    if (first == nullptr || second == nullptr || node.category != np || first->record.category != np ||
        second->record.category != joined || first->record.wordCount != 1)
        return 0.0f;
    const std::size_t at = first->record.FirstWord();
    if (at >= analysis_.words.size() || !std::string_view(analysis_.words[at].text).ends_with("ing")) return 0.0f;
    // The word must have a verb reading to fall back on.
    const SpanCell& word = analysis_.Cell(at, at);
    bool verb = false;
    for (std::size_t i = 0; i < word.count && !verb; ++i) verb = word.derivations[i].category == transitive;
    if (!verb || second->alternatives == nullptr || second->alternatives->second == nullptr) return 0.0f;
    const ParseTreeNode* other = second->alternatives->second;
    if (other->record.category != np || other->alternatives == nullptr || other->alternatives->first == nullptr ||
        other->alternatives->first->record.category != gerund)
        return 0.0f;
    return -3.0f;
}

float EdgeScore::FinalRelativePreference(const ScoringRecord& node, const ParseTreeNode* second) const {
    static const int np = POSCodeOfName("NP"), relative = POSCodeOfName("RC1");
    if (second == nullptr || node.category != np || second->record.category != relative) return 0.0f;
    const std::size_t start = second->record.FirstWord(), end = second->record.spanEnd;
    if (end >= analysis_.words.size() || start + 1 > end || analysis_.words[start].text != ",") return 0.0f;
    // only a which- or who-clause: a participle after the comma (, including breakfast) stays
    const std::string& relativeWord = analysis_.words[start + 1].text;
    if (relativeWord != "which" && relativeWord != "who") return 0.0f;
    const bool last = end + 1 == analysis_.words.size() ||
                      (end + 2 == analysis_.words.size() && std::string_view(".!").find(analysis_.words[end + 1].text) != std::string_view::npos &&
                       analysis_.words[end + 1].text.size() == 1);
    return last ? -2.0f : 0.0f;
}

float EdgeScore::ClauseAttachmentPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                            const ParseTreeNode* second) const {
    static const int adjective = POSCodeOfName("ADJP"), infinitive = POSCodeOfName("PC"), np = POSCodeOfName("NP"),
                     relative = POSCodeOfName("RC1"), vp = POSCodeOfName("VP"), adverb = POSCodeOfName("ADVP"),
                     statement = POSCodeOfName("S0");
    // "Prints the version and exits": a line that says what a program does opens with its verb;
    // after a word or with an adverb first (Little has changed) the line has a subject instead.
    if (node.category == statement && first != nullptr && second == nullptr && first->record.category == vp &&
        (first->record.FirstWord() != 0 ||
         (first->alternatives != nullptr && first->alternatives->first != nullptr &&
          first->alternatives->first->record.category == adverb)))
        return -4.0f;
    // Reported problems and fixes: a line with no stop that opens with a past verb and a bare
    // noun is a heading (a participle before its noun); with a stop, or with a determiner after
    // the verb, it says what was done (Updated translations., Fixed a crash on startup).
    if (node.category == statement && first != nullptr && second == nullptr && first->record.category == vp &&
        !analysis_.words.empty() &&
        (analysis_.words.back().text == "zxjTITLE" || analysis_.words.back().text == "zxjCR")) {
        const std::size_t verb = first->record.FirstWord();
        static constexpr std::string_view kDeterminers[] = {"a",   "an",    "the",  "this", "these", "that",
                                                            "those", "some", "all",  "any",  "its",   "their",
                                                            "our", "your",  "my",   "his",  "her"};
        const bool determiner =
            verb + 1 < analysis_.words.size() &&
            std::find(std::begin(kDeterminers), std::end(kDeterminers), analysis_.words[verb + 1].text) !=
                std::end(kDeterminers);
        if (std::string_view(analysis_.words[verb].text).ends_with("ed") && !determiner) return -4.0f;
    }
    if (first == nullptr || second == nullptr) return 0.0f;
    // The word as written or with its first letter capitalised, compared in place (this runs for
    // every pair the chart combines).
    auto wordIs = [&](std::size_t at, std::string_view lower) {
        if (at >= analysis_.words.size()) return false;
        const std::string& text = analysis_.words[at].text;
        if (text.size() != lower.size() || text.empty()) return false;
        const char first = text[0] >= 'A' && text[0] <= 'Z' ? static_cast<char>(text[0] - 'A' + 'a') : text[0];
        return first == lower[0] && std::string_view(text).substr(1) == lower.substr(1);
    };
    const std::size_t at = second->record.FirstWord();
    // "studies hard in order to pass": in order to states a purpose, so it goes with the verb
    // (合格するために), never with the adjective before it as in "hard to pass" (過ぎにくい).
    // Nor is "in order" a phrase of the adjective with the bare to after it.
    if (node.category == adjective && second->record.category == infinitive) {
        const bool inOrder = (wordIs(at, "in") && wordIs(at + 1, "order")) ||
                             (at >= 2 && wordIs(at - 2, "in") && wordIs(at - 1, "order"));
        return inOrder ? -4.0f : 0.0f;
    }
    // "the man who came yesterday is my uncle": yesterday, today, here ... stand after the verb
    // they go with, never between a subject and its verb, so the adverb belongs to the relative
    // clause before it (昨日来た男性), not to the main verb after it.
    if (node.category == vp && first->record.category == adverb) {
        const std::size_t word = first->record.FirstWord();
        for (const char* pointInTime : {"yesterday", "today", "tomorrow", "tonight", "here"})
            if (wordIs(word, pointInTime)) return -3.0f;
        // "the people I work with are kind": a preposition read as an adverb before the main
        // verb is the one left at the end of the relative clause (一緒に働く人), never a
        // modifier of the verb after it (ともに親切).
        // Only the prepositions a relative clause leaves behind: by, since or before read as
        // adverbs keep their own place.
        if (first->record.wordCount == 1)
            for (const char* stranded : {"with", "to", "for", "in", "on", "at", "about", "from", "of", "into"})
                if (wordIs(word, stranded)) return -3.0f;
    }
    // "don't match the ones in the summary": a phrase after "the one" says which one is meant
    // (要約のもの); the pronoun names nothing without it, so the verb does not take it.
    static const int prepositional = POSCodeOfName("PP");
    if (node.category == vp && second->record.category == prepositional && at >= 2 && wordIs(at - 2, "the") &&
        (wordIs(at - 1, "one") || wordIs(at - 1, "ones")))
        return -3.0f;
    if (node.category == vp && second->record.category == prepositional && PlaceAfterPlace(first, *second))
        return -2.0f;
    // "such a good film that I saw it twice": the that-clause after such is its result (ので),
    // as after so; a relative clause after such takes as (such people as ...). Such stands
    // before the noun's article and adjective.
    if (node.category == np && second->record.category == relative && wordIs(at, "that")) {
        const std::size_t start = first->record.FirstWord();
        for (std::size_t back = 0; back <= 2 && back <= start; ++back)
            if (wordIs(start - back, "such")) return -4.0f;
    }
    // "the mountain race, which was won by a nurse": a noun before a noun makes one compound
    // with it before a relative clause after them takes the whole (看護師が勝った山レース),
    // never a head that already has its clause (山看護師が勝ったレース).
    static const int noun = POSCodeOfName("N");
    if (node.category == np && first->record.category == noun && second->record.category == np &&
        second->alternatives != nullptr && second->alternatives->second != nullptr &&
        second->alternatives->second->record.category == relative)
        return -3.0f;
    return 0.0f;
}

namespace {

// Words of the object say when or at what rather than where: on Sunday, in April, in 2019, at
// noon, in the marathon.
bool NamesATime(const ParseTreeNode& phrase, const std::vector<WordRecord>& words) {
    static const int kinds[] = {SemanticAtomCode("time"),         SemanticAtomCode("day"),
                                SemanticAtomCode("date"),         SemanticAtomCode("duration"),
                                SemanticAtomCode("monthname"),    SemanticAtomCode("seasonname"),
                                SemanticAtomCode("yearname"),     SemanticAtomCode("wkdayname"),
                                SemanticAtomCode("event"),        SemanticAtomCode("sportevent"),
                                SemanticAtomCode("social_event"), SemanticAtomCode("human_event")};
    const SemanticSlot& kind = phrase.record.slots[0];
    for (int i = 0; i < SemanticSlot::kAtomCount && kind.atoms[i] != 0; ++i)
        if (std::find(std::begin(kinds), std::end(kinds), kind.atoms[i]) != std::end(kinds)) return true;
    for (std::size_t w = phrase.record.FirstWord(); w <= phrase.record.spanEnd && w < words.size(); ++w)
        if (!words[w].text.empty() && std::isdigit(static_cast<unsigned char>(words[w].text[0]))) return true;
    return false;
}

constexpr std::string_view kPlaceBefore[] = {"to", "into", "onto", "in", "on", "at", "from", "inside", "near"};
constexpr std::string_view kRanks[] = {"first", "second", "third", "fourth", "fifth", "last"};
constexpr std::string_view kPlaceAfter[] = {"in",     "on",    "at",    "near",  "inside", "under",
                                            "behind", "beside", "above", "below", "outside"};

// The word at `at`, lower-cased, is one of `list`.
template <std::size_t N>
bool WordIsOneOf(const std::vector<WordRecord>& words, std::size_t at, const std::string_view (&list)[N]) {
    if (at >= words.size()) return false;
    return std::any_of(std::begin(list), std::end(list),
                       [&](std::string_view entry) { return EqualsIgnoreCase(words[at].text, entry); });
}

}  // namespace

float EdgeScore::AgentPassivePreference(const ScoringRecord& node, const ParseTreeNode* first,
                                        const ParseTreeNode* second) const {
    static const int vp = POSCodeOfName("VP"), adjp = POSCodeOfName("ADJP"), adj = POSCodeOfName("ADJ"),
                     be = POSCodeOfName("BE"), pp = POSCodeOfName("PP"), transitive = POSCodeOfName("VT01");
    // Feelings are states that something causes: surprised by the news is 驚いた, not a deed.
    static constexpr std::string_view kFeelings[] = {
        "surprised", "interested", "excited", "pleased", "worried", "tired", "bored", "shocked",
        "disappointed", "impressed", "satisfied", "confused", "amazed", "embarrassed", "frightened",
        "scared", "delighted", "annoyed", "upset", "concerned", "involved", "known", "moved",
        "touched", "puzzled", "thrilled", "terrified", "horrified", "astonished", "relieved"};
    if (first == nullptr || second == nullptr || second->record.category != pp || second->alternatives == nullptr)
        return 0.0f;
    // was broken by the cat: be and the quality, or the quality with the by-phrase inside it
    const ParseTreeNode* quality = first;
    if (node.category == vp) {
        if (first->record.category != vp || first->alternatives == nullptr || first->alternatives->first == nullptr ||
            first->alternatives->second == nullptr || first->alternatives->first->record.category != be)
            return 0.0f;
        quality = first->alternatives->second;
    }
    if (quality->record.category != adjp) return 0.0f;
    const ParseTreeNode* word = FirstWordNode(quality);
    if (word != LastWordNode(quality) || word->record.category != adj) return 0.0f;
    const std::size_t at = word->record.spanEnd, by = second->record.FirstWord();
    if (at >= analysis_.words.size() || by >= analysis_.words.size() || !EqualsIgnoreCase(analysis_.words[by].text, "by") ||
        std::any_of(std::begin(kFeelings), std::end(kFeelings),
                    [&](std::string_view w) { return EqualsIgnoreCase(analysis_.words[at].text, w); }))
        return 0.0f;
    // by noon, by Friday: a time by which the state holds, no doer
    const ParseTreeNode* object = second->alternatives->second;
    if (object == nullptr || NamesATime(*object, analysis_.words)) return 0.0f;
    bool verb = false;
    for (const Derivation& derivation : analysis_.Cell(at, at)) verb = verb || derivation.category == transitive;
    return verb ? -2.0f : 0.0f;
}

bool EdgeScore::PlaceAfterPlace(const ParseTreeNode* verbPhrase, const ParseTreeNode& phrase) const {
    static const int prepositional = POSCodeOfName("PP"), pronoun = POSCodeOfName("PRN");
    if (verbPhrase == nullptr || phrase.alternatives == nullptr ||
        !WordIsOneOf(analysis_.words, phrase.record.FirstWord(), kPlaceAfter))
        return false;
    // down the right edge of the verb's phrases: was moved to the folder, has been put on the shelf
    auto verbal = [&](const ParseTreeNode* n) {
        if (n == nullptr) return false;
        return grammar_.CategoryName(n->record.category).starts_with("VP");
    };
    const ParseTreeNode* before = verbPhrase;
    for (int depth = 0; depth < 6 && verbal(before); ++depth)
        before = before->alternatives != nullptr ? before->alternatives->second : nullptr;
    if (before == nullptr || before->record.category != prepositional || before->alternatives == nullptr) return false;
    const ParseTreeNode* beforeObject = before->alternatives->second;
    const ParseTreeNode* object = phrase.alternatives->second;
    if (beforeObject == nullptr || object == nullptr || FirstWordNode(beforeObject)->record.category == pronoun)
        return false;
    // "moved to the room on the second floor", "works at a bank in the city": a second place
    // straight after a place says which one is meant (二階の部屋に); two places on one verb give
    // it two goals (二階に部屋に). A time (on Sunday, in 2019) still goes with the verb.
    // in third place in the race: a rank, not a place the second phrase could narrow
    for (std::size_t w = beforeObject->record.FirstWord(); w <= beforeObject->record.spanEnd; ++w)
        if (WordIsOneOf(analysis_.words, w, kRanks)) return false;
    return WordIsOneOf(analysis_.words, before->record.FirstWord(), kPlaceBefore) && !NamesATime(*beforeObject, analysis_.words) && !NamesATime(*object, analysis_.words);
}

float EdgeScore::ReportedClausePreference(const ScoringRecord& node, const ParseTreeNode* first,
                                          const ParseTreeNode* second) const {
    static const int clause = POSCodeOfName("S0"), adverbial = POSCodeOfName("S1"),
                     reported = POSCodeOfName("NCOMP"), comma = POSCodeOfName("CMA"), vp = POSCodeOfName("VP");
    static const int lowKinds[] = {POSCodeOfName("CONJafter"), POSCodeOfName("CONJbefore"),
                                   POSCodeOfName("CONJuntil"), POSCodeOfName("CONJwhen"), POSCodeOfName("ONCE")};
    if ((node.category != clause && node.category != vp) || first == nullptr || second == nullptr ||
        first->record.category != node.category || second->record.category != adverbial)
        return 0.0f;
    // "farmers say that the harvest is small, after a frost damaged the flowers": a clause of
    // time at the end of a sentence goes with the nearest clause, the one reported (霜が花を傷めた
    // ため収穫が少ないと言う), as Japanese keeps it inside what is said; reasons and concessions
    // are left to the general preferences.
    const ParseTreeNode* lead = second;
    while (lead->alternatives != nullptr && lead->alternatives->first != nullptr &&
           (lead->record.category == adverbial || lead->alternatives->first->record.category == comma))
        lead = lead->alternatives->first->record.category == comma && lead->alternatives->second != nullptr
                   ? lead->alternatives->second
                   : lead->alternatives->first;
    if (std::find(std::begin(lowKinds), std::end(lowKinds), lead->record.category) == std::end(lowKinds))
        return 0.0f;
    // Down the right edge of the clause before it, to a that-clause ending there.
    const ParseTreeNode* edge = first;
    for (int depth = 0; depth < 6 && edge->alternatives != nullptr; ++depth) {
        if (edge->record.category == reported) return -2.0f;
        const NodeAlternative* made = edge->alternatives;
        edge = made->second != nullptr ? made->second : made->first;
        if (edge == nullptr) return 0.0f;
    }
    return edge->record.category == reported ? -2.0f : 0.0f;
}

float EdgeScore::HeadingPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                   const ParseTreeNode* second) const {
    static const int sentence = POSCodeOfName("S"), np = POSCodeOfName("NP"), noun = POSCodeOfName("N"),
                     end = POSCodeOfName("PRD");
    if (node.category != sentence || first == nullptr || second == nullptr || analysis_.cells.empty()) return 0.0f;
    if (first->record.category != np || second->record.category != end || first->record.FirstWord() != 0) return 0.0f;
    const ParseTreeNode* head = FirstWordNode(first);
    if (head->record.category != noun || head->record.features == 0) return 0.0f;
    const SpanCell& cell = analysis_.cells[CellIndex(head->record.spanLength, head->record.spanEnd)];
    const std::uint16_t* features = FeatureString::At(cell.featureStore, head->record.features);
    const bool plural = ScoredFeatures().number.Of(features, 0) == 'P';
    const std::size_t after = static_cast<std::size_t>(head->record.spanEnd) + 1;
    const bool forOrOf = after < analysis_.words.size() &&
                         (analysis_.words[after].text == "for" || analysis_.words[after].text == "of");
    // Lifts the line to where a heading without its stop stands (S -> NP CRPERIOD).
    return plural || forOrOf ? 3.0f : 0.0f;
}

bool EdgeScore::IsPluralNoun(const ParseTreeNode& word) const {
    static const int noun = POSCodeOfName("N");
    if (word.record.category != noun || word.record.features == 0) return false;
    const SpanCell& cell = analysis_.cells[CellIndex(word.record.spanLength, word.record.spanEnd)];
    return ScoredFeatures().number.Of(FeatureString::At(cell.featureStore, word.record.features), 0) == 'P';
}

bool EdgeScore::IsVerbInS(std::size_t at, bool intransitiveOnly) const {
    static const int transitive = POSCodeOfName("VT01"), intransitive = POSCodeOfName("VI01");
    if (at >= analysis_.words.size()) return false;
    const std::string& text = analysis_.words[at].text;
    if (text.size() < 3 || text.back() != 's' || text[text.size() - 2] == 's') return false;
    const SpanCell& cell = analysis_.Cell(at, at);
    for (std::size_t i = 0; i < cell.count; ++i) {
        const int category = cell.derivations[i].category;
        if (category == intransitive || (!intransitiveOnly && category == transitive)) return true;
    }
    return false;
}

float EdgeScore::DescriptionLinePreference(const ScoringRecord& node, const ParseTreeNode* first,
                                           const ParseTreeNode* second) const {
    static const int np = POSCodeOfName("NP"), noun = POSCodeOfName("N"), joined = POSCodeOfName("PLUSand"),
                     vp = POSCodeOfName("VP"), joinedVerbs = POSCodeOfName("VPAND"), transitive = POSCodeOfName("VT01"),
                     intransitive = POSCodeOfName("VI01");
    if (first == nullptr || second == nullptr || analysis_.cells.empty()) return 0.0f;
    // help and exits: verbs joined by and share their subject, so they agree; a bare verb
    // before and a verb in -s after it means the line's first word is the -s verb, not a
    // plural subject.
    if (node.category == vp && second->record.category == joinedVerbs) {
        const ParseTreeNode* verb = FirstWordNode(first);
        const std::size_t at = verb->record.FirstWord(), other = second->record.FirstWord() + 1;
        if ((verb->record.category == transitive || verb->record.category == intransitive) && at > 0 &&
            at < analysis_.words.size() && IsVerbInS(other, false) && IsVerbInS(at - 1, false)) {
            const std::string& text = analysis_.words[at].text;
            if (text.back() != 's' && !text.ends_with("ed")) return -3.0f;
        }
        return 0.0f;
    }
    if (node.category != np) return 0.0f;
    // Fixed a crash: an article read as the letter's noun at the end of a phrase, with a word
    // after it, is the article of what follows.
    if (second->record.category == np && second->record.wordCount == 1) {
        const std::size_t at = second->record.FirstWord();
        if (at + 1 < analysis_.words.size() && (analysis_.words[at].text == "a" || analysis_.words[at].text == "an") &&
            analysis_.words[at + 1].text.rfind("zxj", 0) != 0)
            return -4.0f;
    }
    // The line's first word, past the markers a line may carry.
    std::size_t opening = 0;
    while (opening < analysis_.words.size() && analysis_.words[opening].text.rfind("zxj", 0) == 0) ++opening;
    if (!IsVerbInS(opening, false) || analysis_.words[opening].text[0] < 'A' || analysis_.words[opening].text[0] > 'Z')
        return 0.0f;
    // Lists files: a plural noun before a plural noun is rarely a compound.
    if (first->record.category == noun && first->record.FirstWord() == opening && second->record.category == np &&
        IsPluralNoun(*first) && IsPluralNoun(*LastWordNode(second)))
        return -4.0f;
    // ... and exits.: a lone -s word closing the line after and is the second thing the
    // command does.
    if (second->record.category == joined && second->alternatives != nullptr &&
        second->alternatives->second != nullptr && second->alternatives->second->record.wordCount == 1 &&
        first->record.FirstWord() > opening) {
        const std::size_t last = second->record.spanEnd;
        const std::size_t after = last + 1;
        const bool closes = after >= analysis_.words.size() || analysis_.words[after].text == "." ||
                            analysis_.words[after].text.rfind("zxj", 0) == 0;
        if (closes && IsVerbInS(last, true)) return -4.0f;
    }
    return 0.0f;
}

float EdgeScore::DomainBonus(const FinePOS_EX& finePOS) const {
    const DomainCounts& counts = analysis_.domainCounts;
    if (counts.IsUntouched()) return 0.0f;
    if (counts.Mode() == DomainCounts::kTechnicalMode)
        for (const DomainTag& tag : finePOS.DomainTags())
            if (tag.domain == 1) return 0.33f;
    return counts.FinePOSFitsDomains(finePOS.Entry(), finePOS) ? 0.32f : 0.0f;
}

float EdgeScore::WordsDomainBonus(int x, int e) const {
    if (analysis_.domainCounts.IsUntouched() || analysis_.cells.empty() || e < x) return 0.0f;
    const DomainCounts& counts = analysis_.domainCounts;
    float sum = 0.0f;
    for (int w = e - x; w <= e; ++w) {
        float best = 0.0f;
        for (const Derivation& derivation : analysis_.Cell(w, w)) {
            if (!derivation.IsLexical()) continue;
            const FinePOS_EX& reading = analysis_.ReadingAt(derivation.firstLink).finePOS;
            float bonus = DomainBonus(reading);
            for (ForwardIterator<Paraphrase_EX> it = reading.Paraphrases(); !it.AtEnd(); it.Next()) {
                const Paraphrase_EX& paraphrase = it.Current();
                if (counts.Mode() == DomainCounts::kTechnicalMode && paraphrase.ParaphraseDomains().Contains(1))
                    bonus = std::max(bonus, DomainBonus(reading) + 0.33f);
                else if (counts.ParaphraseFitsDomains(reading.Entry(), paraphrase))
                    bonus = std::max(bonus, DomainBonus(reading) + 0.32f);
            }
            best = std::max(best, bonus);
        }
        sum += best;
    }
    return sum;
}

float EdgeScore::DictionaryPreference(const FinePOS_EX& finePOS, int x, int e) const {
    const Entry_EX entry = finePOS.Entry();
    const unsigned number = entry.GetDictionary().DictionaryNumber();
    const int kind = DictionaryKindOfNumber(number);
    const double base = kind == 3 ? -0.5 : kind == 4 ? -3.0 : 0.0;
    const double q = analysis_.dictionaryPriorities.PriorityOf(static_cast<std::uint16_t>(number));
    const double d = (-0.1 * q + base) * (x + 1);
    double v = finePOS.FinePOSWeight() / 2048.0;
    if (kind == 1 && IsSpacedHyphenPair(entry.KeyText())) v += 0.001;
    v += 0.007 * x;
    const float own = DomainBonus(finePOS);
    v += own;
    // A unit of several words stands for all of them: when the text's domain favours a sense of
    // one of its words (contents as コンテンツ), the unit must still win (table of contents as
    // 目次), so it draws at least the bonus its words would draw one by one. Readings made up
    // for marked-off or unknown text are no such unit.
    if (x > 0 && kind < 3) v += std::max(0.0f, WordsDomainBonus(x, e) - own);
    return static_cast<float>(d + v);
}

float EdgeScore::TranslationPreference(const ScoringRecord& node) const {
    if ((node.flags & ScoringRecord::kLexical) == 0 || !node.finePOS) return 0.0f;
    return TranslationPreference(node, DictionaryPreference(*node.finePOS, node.spanLength, node.spanEnd));
}

float EdgeScore::TranslationPreference(const ScoringRecord& node, float dictionary) const {
    float v = dictionary;
    if (node.paraphrase) {
        v += node.paraphrase->ParaphraseWeight() / 2048.0f;
        const DomainCounts& counts = analysis_.domainCounts;
        const DomainSet domains = node.paraphrase->ParaphraseDomains();
        if (counts.Mode() == DomainCounts::kTechnicalMode && domains.Contains(1))
            v += 0.33f;
        else if (counts.ParaphraseFitsDomains(node.paraphrase->Entry(), *node.paraphrase))
            v += 0.32f;
    }
    return v;
}

float EdgeScore::Capitalization(const FinePOS_EX& finePOS, int x, int e) const {
    if (x != 0 || analysis_.cells.empty()) return 0.0f;
    const std::uint8_t flags = analysis_.Cell(e, e).flags;
    if ((flags & 0x01) == 0) return 0.0f;
    const std::string key = finePOS.Entry().KeyText();
    const bool upper = !key.empty() && key[0] >= 'A' && key[0] <= 'Z';
    return CapitalizationScore(flags, upper);
}

float EdgeScore::UserLearning(ScoringRecord& node) const {
    if (!node.finePOS || !node.paraphrase) return 0.0f;
    auto* learning = node.finePOS->Entry().GetDictionary().GetLearningInterface(true);
    float weight = 0.0f;
    if (learning == nullptr || !learning->GetWeight(*node.finePOS, *node.paraphrase, weight)) return 0.0f;
    node.flags |= ScoringRecord::kLearnedWeight;
    return weight * 0.7f * 400.0f;
}

}  // namespace mv

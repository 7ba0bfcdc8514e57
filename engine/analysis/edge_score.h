#pragma once
// Edge scoring: a weighted sum of a rule preference, the balance of
// coordinated parts, the dictionary preference of a reading,
// capitalization, selectional restrictions, a distance term and what the
// user taught the engine. Higher is better.

#include <cstdint>
#include <string_view>

#include "engine/analysis/parse_tree.h"
#include "engine/analysis/semantic_evaluator.h"

namespace mv {

class SentenceAnalysis;
struct GrammarTables;
struct Reading;

struct EdgeScoreComponent {
    const char* name;
    float weight;
};

inline constexpr int kEdgeScoreComponentCount = 7;
// "rulep", "sbal", "dictp", "caps", "selres", "dist", "usertot" with their
// default weights.
const EdgeScoreComponent* EdgeScoreComponents();
float UserWeightBase();

// The built-in list of function-word and punctuation categories: a category
// below 15000 that is not in it is a content category.
bool IsFunctionCategory(int category);

// The capitalization table of a one-word reading (cell flags 0x01-0x08 and
// whether the reading's key begins with an upper-case letter).
float CapitalizationScore(std::uint8_t cellFlags, bool upperCaseKey);

class EdgeScore {
public:
    EdgeScore(SentenceAnalysis& analysis, const GrammarTables& grammar);

    // What a lexical node's score takes from its reading and span alone: the same for each
    // translation of the reading.
    struct ReadingParts {
        float dictionary = 0.0f;
        float capitalization = 0.0f;
    };
    ReadingParts ReadingPartsOf(const FinePOS_EX& finePOS, int x, int e) const;

    // Score of a tree node from its record, its daughters and rule.
    float WeightedSum(ScoringRecord& node, const ParseTreeNode* first, const ParseTreeNode* second,
                      std::uint16_t rule);
    // Score of a lexical node whose reading's parts are known.
    float WeightedSum(ScoringRecord& node, const ReadingParts& reading);
    // Score of a lexical reading of the span of length index x ending at e.
    float LexicalScore(const FinePOS_EX& finePOS, int x, int e);
    // The rule part of a chart derivation's score.
    float RuleScore(std::uint16_t rule, int category);

    float RulePreference(const ScoringRecord& node, std::uint16_t rule) const;
    float Balance(ScoringRecord& node, const ParseTreeNode* first, const ParseTreeNode* second,
                  std::uint16_t rule) const;
    float DictionaryPreference(const FinePOS_EX& finePOS, int x, int e) const;
    // The most domain bonus each word of the span ending at e could draw as a word of its own.
    float WordsDomainBonus(int x, int e) const;
    float TranslationPreference(const ScoringRecord& node) const;
    float Capitalization(const FinePOS_EX& finePOS, int x, int e) const;
    float UserLearning(ScoringRecord& node) const;
    // Rule-preference units against a clause whose subject is a bare singular count noun.
    float SubjectPreference(const ParseTreeNode* first, const ParseTreeNode* second) const;
    // Rule-preference units for a transitive verb's bare participle after be: the passive.
    float PassivePreference(const ParseTreeNode* first, const ParseTreeNode* second) const;
    // Rule-preference units against an adjective that is also a participle read as a state
    // before a by-phrase naming who did it (was broken by the cat is the passive).
    float AgentPassivePreference(const ScoringRecord& node, const ParseTreeNode* first,
                                 const ParseTreeNode* second) const;
    // Rule-preference units against a reduced relative whose participle has an object.
    float ReducedRelativePreference(const ScoringRecord& node, const ParseTreeNode* first) const;
    // Rule-preference units against "to", "and" or "be" with a lone noun that is also a verb.
    // Rule-preference units against a double object that splits a noun compound.
    float DoubleObjectPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                 const ParseTreeNode* second) const;
    float InfinitiveObjectPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                     const ParseTreeNode* second) const;
    // Rule-preference units against a lone singular count noun after "is not" (is not right,
    // is not always right) when the word is also an adjective: the quality, as after be alone;
    // and against one after be and an adverb (is about to leave is no noun leave).
    float DeniedQualityPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                  const ParseTreeNode* second) const;
    // Rule-preference units against "do not V" taken alone as the first of two choices joined
    // by or: the negation covers both.
    // Rule-preference units against "three times" or "half" as a verb's object or complement
    // when a comparison follows it (three times as long as, ten times faster than).
    float MultipleObjectPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                   const ParseTreeNode* second) const;
    float SplitDenialPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                const ParseTreeNode* second) const;
    // Rule-preference units against an adjective that is also a quantity determiner before a
    // mass noun (little water is an amount, not a size).
    float QuantityAdjectivePreference(const ScoringRecord& node, const ParseTreeNode* first,
                                      const ParseTreeNode* second) const;
    // Rule-preference units against "in order to" as an adjective's infinitive, a relative
    // that-clause after such (a result clause) and yesterday, here ... before a verb.
    float ClauseAttachmentPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                     const ParseTreeNode* second) const;
    // Rule-preference units against a clause of time or condition after a that-clause taking
    // the reporting verb instead of the reported clause it follows.
    float ReportedClausePreference(const ScoringRecord& node, const ParseTreeNode* first,
                                   const ParseTreeNode* second) const;
    // Rule-preference units against a relative clause that ends in an intransitive phrasal
    // verb whose particle is a preposition (the house I live in): the preposition is stranded,
    // its object the noun the clause qualifies.
    float StrandedPrepositionPreference(const ScoringRecord& node, const ParseTreeNode* second) const;
    // Rule-preference units against a relative clause set off by a comma that ends the sentence
    // (I bought a car, which was expensive): it adds a clause of its own.
    float FinalRelativePreference(const ScoringRecord& node, const ParseTreeNode* second) const;
    // Rule-preference units against a relative clause whose last verb phrase is joined by and
    // and has an object of its own (the text you want to translate and press Ctrl+T): the
    // clause's missing object cannot be in one half only, so the second half joins the verb
    // the noun phrase belongs to.
    float CoordinatedRelativePreference(const ScoringRecord& node, const ParseTreeNode* second) const;
    // Rule-preference units against the intransitive reading of a verb that has a transitive one
    // too, in a which- or whom-clause with its own subject (the book which he returned): the
    // relative word is the verb's object (返した本, not 戻った本). Also against such a clause
    // added after a comma (..., which he never returned) taking in the clause joined after it,
    // and against a clause joined after a request whose subject is a bare noun.
    float ObjectGapPreference(const ScoringRecord& node, const ParseTreeNode* first,
                              const ParseTreeNode* second) const;
    // Rule-preference units against a lone -ing noun joined by and to a gerund with its own
    // object (finding and fixing bugs): both are the activity, sharing the object.
    float CoordinatedGerundPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                      const ParseTreeNode* second) const;
    // Rule-preference units against a manner adverb that opens the sentence and, with no comma,
    // stands before its subject, when the word is also an adjective (Upstream Git added ...):
    // the adjective qualifies the subject.
    float InitialAdverbPreference(const ScoringRecord& node, const ParseTreeNode* first,
                                  const ParseTreeNode* second) const;
    // Rule-preference units for a whole line that is a noun phrase headed by a plural noun or
    // by a noun with for/of after it (Bug fixes and minor improvements., Release notes for
    // version 2.4): it is a heading, never a request.
    float HeadingPreference(const ScoringRecord& node, const ParseTreeNode* first, const ParseTreeNode* second) const;
    // Rule-preference units against reading a line that opens with a verb in -s (a manual's
    // description of what a command does: Lists files in the directory., Displays the version
    // and exits.) as a noun phrase: its first word as a plural noun before a plural object, or
    // its last -s word after and as a noun joined to the object.
    float DescriptionLinePreference(const ScoringRecord& node, const ParseTreeNode* first,
                                    const ParseTreeNode* second) const;

    SemanticEvaluator& Evaluator() { return evaluator_; }

private:
    float Sum(ScoringRecord& node, const ParseTreeNode* first, const ParseTreeNode* second, std::uint16_t rule,
              const ReadingParts* reading);
    float TranslationPreference(const ScoringRecord& node, float dictionary) const;
    bool IsBareSingularCount(const ParseTreeNode& phrase) const;
    bool FollowsItIsGoing(std::size_t to) const;
    // The word at `at` ends in -s and has a verb reading (intransitive only when asked).
    bool IsVerbInS(std::size_t at, bool intransitiveOnly) const;
    // A one-word noun node in its plural.
    bool IsPluralNoun(const ParseTreeNode& word) const;
    // A place phrase right after a verb phrase that ends in a place or goal phrase of its own.
    bool PlaceAfterPlace(const ParseTreeNode* verbPhrase, const ParseTreeNode& phrase) const;
    // A verb phrase whose verb agrees only with a plural or first/second person subject.
    bool HasPluralAgreementOnly(const ParseTreeNode& phrase) const;
    // Whether a quantifier at word `quantifier` can measure out the singular noun phrase
    // after it: a mass noun always, any singular when no article comes before the quantifier.
    enum class Amount { kNone, kMass, kBareSingular };
    Amount AmountNoun(const ParseTreeNode& phrase, std::size_t quantifier) const;
    float DomainBonus(const FinePOS_EX& finePOS) const;

    SentenceAnalysis& analysis_;
    const GrammarTables& grammar_;
    SemanticEvaluator evaluator_;
    int doubleObjectCategory_;  // a verb with its first of two objects
    int verbListCategory_;      // the later items of a list of verb phrases (printed, or saved)
    int objectWhichCategory_;   // a which-clause added after a comma, which its object
    int requestThenCategory_;   // a comma and a clause joined after a request
};

}  // namespace mv

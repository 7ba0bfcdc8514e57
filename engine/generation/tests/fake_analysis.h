/*
 * Stands in for a real analysis by answering the AnalysisView queries from data a test has put
 * together. A test adds nodes, attaches derivations to them and names the roots; references are
 * the addresses of the stored elements, so they stay good while the fake lives. Nodes and
 * derivations draw their record numbers from one shared counter. The public settings are read at
 * query time and must be set before the code under test asks for them.
 */
#pragma once
// A parse forest and analysis built by hand for generation tests: nodes and
// derivations numbered in the order they are made, words with their
// offsets, chart cells with their flags and remembered readings.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/generation/parse_forest_view.h"

namespace mv::testing {

class FakeAnalysis final : public AnalysisView {
public:
    struct Node {
        ForestNodeFacts facts;
        // Kept in the order of the Derive calls; the same order is also chained through
        // Derivation::next, which NextDerivation follows.
        std::vector<DerivationRef> derivations;
        std::optional<std::pair<FinePOS_EX, Paraphrase_EX>> reading;
        SemanticSlot slots[4];
        ForestNodeRef nextRoot = nullptr;
    };
    struct Derivation {
        DerivationFacts facts;
        DerivationRef next = nullptr;
    };
    struct Cell {
        std::uint8_t kind = 0;
        bool keepSource = false;
        std::optional<FinePOS_EX> remembered;
        // Indexed directly by the feature group, so only groups 0 to 2 may be asked for.
        std::string features[3];
    };

    // Words of the sentence, separated by one blank in the source text.
    explicit FakeAnalysis(std::vector<std::string> words = {}) {
        std::uint16_t at = 0;
        for (std::string& word : words) {
            words_.push_back(Word_{std::move(word), at, 0});
            // The length is taken from the stored text because the word itself has just been moved
            // from. End offsets are exclusive and the next word starts one blank later: "ab", "c"
            // gives 0-2 and 3-4.
            words_.back().end = static_cast<std::uint16_t>(at + words_.back().text.size());
            at = static_cast<std::uint16_t>(words_.back().end + 1);
        }
    }

    // spanLength counts the words less one: a phrase over words 0 and 1 has spanLength 1 and
    // lastWord 1.
    ForestNodeRef AddNode(std::int32_t category, std::uint16_t spanLength, std::uint16_t lastWord,
                          std::uint8_t flags = 0) {
        Node& node = nodes_.emplace_back();
        node.facts.category = category;
        node.facts.spanLength = spanLength;
        node.facts.lastWord = lastWord;
        node.facts.flags = flags;
        node.facts.record = records_++;
        return Ref(node);
    }
    // A word is a node with one childless derivation that carries the score, so it uses two record
    // numbers: the first word added takes 0 for the node and 1 for the derivation.
    ForestNodeRef AddWord(std::int32_t category, std::uint16_t word, float score = 0.0f, std::uint8_t flags = 0) {
        const ForestNodeRef node = AddNode(category, 0, word, flags);
        Derive(node, nullptr, nullptr, score);
        return node;
    }
    DerivationRef Derive(ForestNodeRef node, ForestNodeRef first, ForestNodeRef second, float score,
                         std::uint16_t rule = 0) {
        Derivation& derivation = derivations_.emplace_back();
        derivation.facts.first = first;
        derivation.facts.second = second;
        derivation.facts.score = score;
        derivation.facts.rule = rule;
        derivation.facts.record = records_++;
        const DerivationRef ref = reinterpret_cast<DerivationRef>(&derivation);
        std::vector<DerivationRef>& list = Get(node).derivations;
        // The former last derivation must be linked before the new one is appended, as back()
        // would otherwise be the new one itself. The const_cast is legal because the stored
        // derivations are not const objects.
        if (!list.empty()) const_cast<Derivation*>(Get(list.back()))->next = ref;
        list.push_back(ref);
        return ref;
    }
    // Roots are walked in the order they are added. Add a node only once: repeating the last root
    // would link it to itself and the chain would not end.
    void AddRoot(ForestNodeRef root) {
        if (lastRoot_) Get(lastRoot_).nextRoot = root;
        else firstRoot_ = root;
        lastRoot_ = root;
    }
    // Drops const so that the const queries and the building methods can share it; the reference
    // must come from this fake.
    Node& Get(ForestNodeRef ref) const { return *const_cast<Node*>(reinterpret_cast<const Node*>(ref)); }
    const Derivation* Get(DerivationRef ref) const { return reinterpret_cast<const Derivation*>(ref); }
    void SetReading(ForestNodeRef node, const FinePOS_EX& finePOS, const Paraphrase_EX& paraphrase) {
        Get(node).reading.emplace(finePOS, paraphrase);
        // A node with a reading must also be marked lexical; the bit is added to the flags given
        // when the node was made.
        Get(node).facts.flags |= kForestLexical;
    }
    // Creates the cell on first use, whereas the const queries search with find and treat a
    // missing cell as empty.
    Cell& CellOf(std::uint16_t spanLength, std::uint16_t lastWord) { return cells_[{spanLength, lastWord}]; }
    // Changes only the count reported by RecordCount; the numbers given to nodes and derivations
    // go on as before.
    void SetRecordCount(std::uint32_t count) { recordOverride_ = count; }

    std::uint16_t flags = 0;
    // The default keeps one score per list, so a test about several readings has to raise it
    // before base scores are computed.
    int scoresPerList = 1;
    GenerationSwitches switches;
    // Grammar rule to generation rule; a rule that is not listed maps to itself.
    std::map<std::uint16_t, std::uint16_t> generationRules;

    // ParseForestView
    ForestNodeRef FirstRoot() const override { return firstRoot_; }
    ForestNodeRef NextRoot(ForestNodeRef root) const override { return Get(root).nextRoot; }
    DerivationRef FirstDerivation(ForestNodeRef node) const override {
        const Node& n = Get(node);
        return n.derivations.empty() ? nullptr : n.derivations.front();
    }
    DerivationRef NextDerivation(DerivationRef derivation) const override { return Get(derivation)->next; }
    ForestNodeFacts NodeFacts(ForestNodeRef node) const override { return Get(node).facts; }
    DerivationFacts DerivationFactsOf(DerivationRef derivation) const override { return Get(derivation)->facts; }
    std::uint32_t RecordCount() const override { return recordOverride_ ? *recordOverride_ : records_; }
    std::uint16_t AnalysisFlags() const override { return flags; }
    int ScoresPerList() const override { return scoresPerList; }
    std::size_t WordCount() const override { return words_.size(); }
    WordFacts Word(std::size_t index) const override {
        const Word_& word = words_.at(index);
        return WordFacts{word.text, word.start, word.end};
    }

    // AnalysisView
    std::optional<std::pair<FinePOS_EX, Paraphrase_EX>> Reading(ForestNodeRef node) const override {
        return Get(node).reading;
    }
    const SemanticSlot* NodeSemanticSlots(ForestNodeRef node) const override { return Get(node).slots; }
    std::uint8_t CellKind(std::uint16_t spanLength, std::uint16_t lastWord) const override {
        const auto found = cells_.find({spanLength, lastWord});
        return found == cells_.end() ? 0 : found->second.kind;
    }
    bool CellKeepsSource(std::uint16_t spanLength, std::uint16_t lastWord) const override {
        const auto found = cells_.find({spanLength, lastWord});
        return found != cells_.end() && found->second.keepSource;
    }
    // The offset is ignored: the text for a group is whatever the test stored in the cell.
    std::string DecodeFeatureGroup(std::uint16_t spanLength, std::uint16_t lastWord, std::uint16_t,
                                   int group) const override {
        const auto found = cells_.find({spanLength, lastWord});
        return found == cells_.end() ? std::string() : found->second.features[group];
    }
    std::optional<FinePOS_EX> RememberedFinePOS(std::uint16_t spanLength, std::uint16_t lastWord) const override {
        const auto found = cells_.find({spanLength, lastWord});
        if (found == cells_.end()) return std::nullopt;
        return found->second.remembered;
    }
    void RememberFinePOS(std::uint16_t spanLength, std::uint16_t lastWord, const FinePOS_EX& finePOS) override {
        // Makes the cell if the test has not, with kind 0 and no kept source.
        cells_[{spanLength, lastWord}].remembered = finePOS;
    }
    // Gives the preset answer whatever the two readings are; the default of 1 keeps the remembered
    // one.
    int CompareRememberedChoice(const FinePOS_EX&, const FinePOS_EX&) const override { return compareAnswer; }
    // The category plays no part: kind 0, which a missing cell also reports, is refused and other
    // kinds are admitted.
    bool CellKindAdmits(std::uint8_t kind, int) const override { return kind != 0; }
    std::uint16_t GenerationRuleOf(std::uint16_t grammarRule) const override {
        const auto found = generationRules.find(grammarRule);
        return found == generationRules.end() ? grammarRule : found->second;
    }
    std::string BracedSourceText(std::uint16_t firstWord, std::uint16_t lastWord) const override {
        std::string text = "{";
        // The range is cut at the end of the sentence: words 1 to 9 of "a b c" give "{b c}", and a
        // first word past the end gives "{}".
        for (std::uint16_t w = firstWord; w <= lastWord && w < words_.size(); ++w) {
            if (w > firstWord) text += " ";
            text += words_[w].text;
        }
        return text + "}";
    }
    GenerationSwitches Switches() const override { return switches; }

    int compareAnswer = 1;

private:
    struct Word_ {
        std::string text;
        std::uint16_t start;
        std::uint16_t end;
    };
    static ForestNodeRef Ref(const Node& node) { return reinterpret_cast<ForestNodeRef>(&node); }

    std::vector<Word_> words_;
    // A deque leaves its elements in place when it grows at the end. References are element
    // addresses, so a vector would break them on reallocation.
    std::deque<Node> nodes_;
    std::deque<Derivation> derivations_;
    std::map<std::pair<std::uint16_t, std::uint16_t>, Cell> cells_;
    ForestNodeRef firstRoot_ = nullptr;
    ForestNodeRef lastRoot_ = nullptr;
    std::uint32_t records_ = 0;
    // Unset means that RecordCount reports the true number of records.
    std::optional<std::uint32_t> recordOverride_;
};

}  // namespace mv::testing

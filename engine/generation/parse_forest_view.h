#pragma once
// The parse forest of one sentence as scoring, tree building and text output
// read it. The analysis owns the forest; a view hands out opaque references
// that stay valid while the analysis lives, and answers the few questions
// about words, chart cells and options that generation asks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/semantic_slot.h"

namespace mv {

struct ForestNode;  // a node of the sentence's parse forest (analysis)
struct DerivationTag;
// Never dereferenced here: only the view that issued one reads it.
using ForestNodeRef = const ForestNode*;
using DerivationRef = const DerivationTag*;

// Flag byte of a forest node.
inline constexpr std::uint8_t kForestPrimed = 0x01;
inline constexpr std::uint8_t kForestLexical = 0x04;  // carries a reading (entry pair)
inline constexpr std::uint8_t kForestNameSpan = 0x20;
inline constexpr std::uint8_t kForestSpecialToken = 0x40;

// Analysis flags.
inline constexpr std::uint16_t kAnalysisUnscored = 0x0001;
inline constexpr std::uint16_t kAnalysisFlatReading = 0x0002;

inline constexpr std::uint16_t kNoGrammarRule = 0xFFFF;

struct ForestNodeFacts {
    std::int32_t category = 0;
    std::uint16_t featureOffset = 0;  // 0: no feature vector
    std::uint8_t flags = 0;
    std::uint8_t flags2 = 0;  // bit 0 travels into the word records
    std::uint16_t spanLength = 0;
    std::uint16_t lastWord = 0;
    std::uint32_t record = 0;  // score record number
};

struct DerivationFacts {
    ForestNodeRef first = nullptr;
    ForestNodeRef second = nullptr;
    std::uint16_t rule = 0;  // 0 and 0xFFFF: none
    float score = 0.0f;
    std::uint32_t record = 0;
};

// One word of the sentence: its narrow text and its character offsets in the
// source sentence.
struct WordFacts {
    std::string_view text;
    std::uint16_t start = 0;
    std::uint16_t end = 0;
};

// What scoring reads: the forest's shape, its score record numbers and the
// words' extents.
class ParseForestView {
public:
    virtual ForestNodeRef FirstRoot() const = 0;
    virtual ForestNodeRef NextRoot(ForestNodeRef root) const = 0;
    virtual DerivationRef FirstDerivation(ForestNodeRef node) const = 0;
    virtual DerivationRef NextDerivation(DerivationRef derivation) const = 0;
    virtual ForestNodeFacts NodeFacts(ForestNodeRef node) const = 0;
    virtual DerivationFacts DerivationFactsOf(DerivationRef derivation) const = 0;
    // Score records are numbered 0 to RecordCount() - 1 over nodes and
    // derivations together.
    virtual std::uint32_t RecordCount() const = 0;
    virtual std::uint16_t AnalysisFlags() const = 0;
    // N: the number of scores kept per list (1 to 20).
    virtual int ScoresPerList() const = 0;
    virtual std::size_t WordCount() const = 0;
    virtual WordFacts Word(std::size_t index) const = 0;

protected:
    ~ParseForestView() = default;
};

// The "ProperNouns" preference as the analysis carries it.
inline constexpr int kProperNounsEnglish = 11;
inline constexpr int kProperNounsJapanese = 12;
inline constexpr int kProperNounsBoth = 13;

struct GenerationSwitches {
    int properNouns = kProperNounsBoth;
    bool showArticles = false;   // "ShowArts"
    bool honourPriority2 = false;  // "HonorPriority", first switch
    bool honourPriority5 = false;  // "HonorPriority", second switch
    // What the transfer and generation rules read.
    std::int32_t politeness = 23;  // 21 da, 22 desu, 23 dearu
    std::int32_t mode = 1;
    std::array<std::int32_t, 33> options{};  // the last five hold the 20 domain switches as bytes
    bool showGLOMs = true;
    bool trace = false;
    int widthMode = 0;  // letters and digits: 0 unchanged, 1 half width, 2 full width
};

// Everything tree building and text output read besides the forest.
class AnalysisView : public ParseForestView {
public:
    // The reading a lexical node stands for, if any.
    virtual std::optional<std::pair<FinePOS_EX, Paraphrase_EX>> Reading(ForestNodeRef node) const = 0;
    // The node's four semantic slots ("N", "SUBJ", "OBJ1", "OBJ2").
    virtual const SemanticSlot* NodeSemanticSlots(ForestNodeRef node) const = 0;

    // The chart cell of a span.
    virtual std::uint8_t CellKind(std::uint16_t spanLength, std::uint16_t lastWord) const = 0;
    virtual bool CellKeepsSource(std::uint16_t spanLength, std::uint16_t lastWord) const = 0;
    // Feature group 0-2 of the cell's feature data at the offset: one
    // character per feature, "_" where unset, at most 100 characters.
    virtual std::string DecodeFeatureGroup(std::uint16_t spanLength, std::uint16_t lastWord, std::uint16_t offset,
                                           int group) const = 0;
    // The reading the span's cell remembers, if any.
    virtual std::optional<FinePOS_EX> RememberedFinePOS(std::uint16_t spanLength, std::uint16_t lastWord) const = 0;
    virtual void RememberFinePOS(std::uint16_t spanLength, std::uint16_t lastWord, const FinePOS_EX& finePOS) = 0;
    // 0: the new reading replaces the remembered one.
    virtual int CompareRememberedChoice(const FinePOS_EX& remembered, const FinePOS_EX& candidate) const = 0;
    virtual bool CellKindAdmits(std::uint8_t kind, int category) const = 0;

    // The generation rule that expands a grammar rule.
    virtual std::uint16_t GenerationRuleOf(std::uint16_t grammarRule) const = 0;
    // "{" + the source text from the first word to the last + "}", narrow.
    virtual std::string BracedSourceText(std::uint16_t firstWord, std::uint16_t lastWord) const = 0;

    virtual GenerationSwitches Switches() const = 0;

protected:
    ~AnalysisView() = default;
};

}  // namespace mv

#pragma once
// The semantic slots of parse-tree nodes ("N", "SUBJ", "OBJ1", "OBJ2"),
// computed bottom-up by the rules' semantic operations, and the two scores
// the fit between a head's restrictions and its arguments gives: the
// restriction score ("selres") and the distance score ("dist").

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/dictionary/semantic_slot.h"

namespace mv {

class SentenceAnalysis;
struct GrammarTables;
struct ScoringRecord;
struct ParseTreeNode;

inline constexpr float kNoRelation = -1e30f;

class SemanticEvaluator {
public:
    SemanticEvaluator(SentenceAnalysis& analysis, const GrammarTables& grammar);

    // Fills the node's slots and computes both scores (reset first).
    void Evaluate(ScoringRecord& node, const ParseTreeNode* first, const ParseTreeNode* second, std::uint16_t rule);
    float RestrictionScore() const { return restriction_; }
    float DistanceScore() const { return distance_; }

    float MatchSlots(const SemanticSlot& a, const SemanticSlot& b, int mode);
    float Similarity(int a, int b, int* matched, bool indirect, int measure);
    float Subsumption(SemanticSlot* target, const SemanticSlot& head, const SemanticSlot& argument, bool indirect,
                      int measure);
    // Returns the score; `merged` tells whether the heads merged.
    float MergeHeads(SemanticSlot& target, const SemanticSlot& head, const SemanticSlot& argument, bool& merged);
    void MergeCodes(SemanticSlot& work, const SemanticSlot& first, const SemanticSlot& second);
    float Distance(SemanticSlot& target, const SemanticSlot& head, const SemanticSlot& argument);
    // The free value in the node's first feature segment, or "".
    std::string PrepositionOf(const ParseTreeNode* node) const;

    bool Flag() const { return flag_; }

private:
    void LoadLexicalSlots(ScoringRecord& node);
    void NoteCompared(int code);
    bool HasDirectRelation(int code, int other) const;
    float LevelOf(int code) const;

    SentenceAnalysis& analysis_;
    const GrammarTables& grammar_;
    bool flag_ = false;
    float restriction_ = 0.0f;
    float distance_ = 0.0f;
    float factor_ = 0.005f;
    int compared_ = 0;
    float comparedLevel_ = 0.0f;
    SemanticSlot scratch_;
};

// Whether every code of the text (names as in a dictionary's semantic
// string, at most ten; "-name" negates) holds for the slot; an empty list
// holds.
bool SlotSatisfiesFeatureCodes(const SemanticSlot& slot, std::string_view codes);
// Whether the slot holds the code; bit 15 of the code negates the test.
bool FeatureRecordHasCode(const SemanticSlot& slot, std::uint16_t code);

}  // namespace mv

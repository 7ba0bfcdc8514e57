/*
 * Turns a label text into numeric feature codes and tests a node's semantic slots against them.
 * The three public functions read their text through LabelCodes, so they share its limits: codes
 * come from the first parsed record alone and end at the first zero.
 */
#include "engine/generation/transfer/semantic_tests.h"

#include <string>
#include <vector>

#include "engine/dictionary/semantic_features.h"
#include "engine/generation/feature_tests.h"
#include "engine/generation/generation_node.h"

namespace mv {
namespace {

// The codes of the label's first record ("-name" negated).
std::vector<std::int16_t> LabelCodes(std::string_view labels) {
    SemanticSlot records[4];
    // The parser takes a C string, and a string_view need not end in a zero byte.
    std::string text(labels);
    ParseSemanticSlots(records, text.c_str());
    std::vector<std::int16_t> codes;
    for (std::int16_t code : records[0].atoms) {
        if (code == 0) break;
        codes.push_back(code);
    }
    return codes;
}

}  // namespace

int FirstSemanticCode(std::string_view labels) {
    std::vector<std::int16_t> codes = LabelCodes(labels);
    return codes.empty() ? 0 : codes.front();
}

// A text that yields no codes passes here, whereas NodeHasSemanticLabel fails it.
bool NodeSatisfiesFeatureCodes(const GenerationNode& node, int slot, std::string_view codes) {
    if (slot < 0 || slot > 2) return false;
    for (std::int16_t code : LabelCodes(codes)) {
        if (!FeatureRecordHasCode(node.semanticSlots[slot], code, false)) return false;
    }
    return true;
}

bool NodeHasSemanticLabel(const GenerationNode& node, std::string_view label) {
    std::vector<std::int16_t> codes = LabelCodes(label);
    if (codes.empty()) return false;
    for (std::int16_t code : codes) {
        if (!SlotHasFeature(node, code)) return false;
    }
    return true;
}

}  // namespace mv

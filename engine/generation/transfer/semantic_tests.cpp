#include "engine/generation/transfer/semantic_tests.h"

#include <string>
#include <vector>

#include "engine/dictionary/semantic_features.h"
#include "engine/generation/generation_node.h"

namespace mv {
namespace {

std::vector<int> LabelCodes(std::string_view labels) {
    std::vector<int> codes;
    std::size_t i = 0;
    while (i < labels.size() && codes.size() < SemanticSlot::kAtomCount) {
        while (i < labels.size() && (labels[i] == ' ' || labels[i] == ',')) ++i;
        std::size_t end = i;
        while (end < labels.size() && labels[end] != ' ' && labels[end] != ',') ++end;
        if (end == i) break;
        std::string_view word = labels.substr(i, end - i);
        bool negated = word.front() == '-';
        if (negated) word.remove_prefix(1);
        int code = SemanticAtomCode(word);
        if (code != 0) codes.push_back(negated ? -code : code);
        i = end;
    }
    return codes;
}

// A negated code holds when the slot lacks the atom.
bool RecordHasCode(const SemanticSlot& slot, int code) {
    bool negated = code < 0;
    int wanted = negated ? -code : code;
    bool found = false;
    for (std::int16_t atom : slot.atoms) {
        if (atom == 0) break;
        if (atom == wanted) {
            found = true;
            break;
        }
    }
    return found != negated;
}

}  // namespace

int FirstSemanticCode(std::string_view labels) {
    std::vector<int> codes = LabelCodes(labels);
    return codes.empty() ? 0 : codes.front();
}

bool SlotHasFeature(const GenerationNode& node, int code) { return RecordHasCode(node.semanticSlots[0], code); }

bool NodeSatisfiesFeatureCodes(const GenerationNode& node, int slot, std::string_view codes) {
    if (slot < 0 || slot > 2) return false;
    for (int code : LabelCodes(codes)) {
        if (!RecordHasCode(node.semanticSlots[slot], code)) return false;
    }
    return true;
}

bool NodeHasSemanticLabel(const GenerationNode& node, std::string_view label) {
    std::vector<int> codes = LabelCodes(label);
    if (codes.empty()) return false;
    for (int code : codes) {
        if (!SlotHasFeature(node, code)) return false;
    }
    return true;
}

}  // namespace mv

#pragma once
// The fixed particle and predicate rules: the object marker, tense nodes,
// the existence verb, negation, the copula after "only" and the choice of
// the subject particles "ga" and "ha". And the GLOM marks of flat readings.

#include <cstdint>
#include <vector>

namespace mv {

struct GenerationNode;

struct TreePatternElement {
    std::int32_t category;
    bool primed;
};
using TreePattern = std::vector<TreePatternElement>;

// The four subject patterns (NP' NP' BE, NP' ADJP' BE, NP' ADVP' NP' BE, NP' ADVP' ADJP' BE).
const std::vector<TreePattern>& SubjectPatterns();

// Element 0 on the start node, each further element searched after the
// previous one; fills `matched` (one node per element) on success.
bool MatchTreePattern(GenerationNode* start, const TreePattern& pattern, std::vector<GenerationNode*>* matched = nullptr);

bool SubtreeHasPOSClass7(const GenerationNode* node);

// True when some rule changed the tree.
bool ApplyParticleAndPredicateRules(GenerationNode* root);

// With showGloms 0 every "GLOM" node gets the text "∥"; otherwise nothing changes.
void MarkGlomBoundaries(GenerationNode* root, std::uint8_t showGloms);

}  // namespace mv

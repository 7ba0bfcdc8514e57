/*
 * Moves question words and scene adverbs to the front of a predicate, the VP child of a clause, by
 * relinking nodes of the generation tree. Question words go first, from the head of a question
 * into the clause it asks about; then each clause's predicate gets its scene adverbs pulled
 * forward. Scene adverbs are placed after that and so end up before a question word. Both passes
 * gather their nodes before they move anything, because the moves change the links that the walk
 * follows.
 */
#include "engine/generation/transfer/adverb_placement.h"

#include <string_view>
#include <vector>

#include "engine/generation/generation_node.h"
#include "engine/generation/transfer/node_names.h"
#include "engine/generation/transfer/tree_edits.h"

namespace mv {
namespace {

// Positions in an adverb's first feature string (its dictionary codes): time, frequency.
constexpr std::size_t kAdverbTimeFlag = 13;
constexpr std::size_t kAdverbFrequencyFlag = 16;

// The category codes used here, looked up by name once. Small clauses are in both lists: their own
// VP is a predicate, and an adverb inside them is not pulled out into an outer one.
struct Categories {
    std::int32_t vp = CategoryCodeOfName("VP");
    std::int32_t adv = CategoryCodeOfName("ADV");
    std::int32_t whAdverb = CategoryCodeOfName("WHQADV");
    std::int32_t whyAdverb = CategoryCodeOfName("WHQADVwhy");
    std::int32_t how = CategoryCodeOfName("HOW");
    std::int32_t np = CategoryCodeOfName("NP");
    std::int32_t whWord = CategoryCodeOfName("WHQ");
    std::int32_t whPhrase = CategoryCodeOfName("NPWHAT");
    std::int32_t q0 = CategoryCodeOfName("Q0");
    std::int32_t q1 = CategoryCodeOfName("Q1");
    std::int32_t smallClause = CategoryCodeOfName("SMALLS");
    // The small clause after do, can, will or have, which must have a verb.
    std::int32_t verbSmallClause = CategoryCodeOfName("S0S1");
    std::int32_t negatedSmallClause = CategoryCodeOfName("SMALLS/");
    std::vector<std::int32_t> clauses;  // whose VP child is a predicate
    std::vector<std::int32_t> barriers;  // phrases whose adverbs stay where they are

    Categories() {
        for (const char* name : {"S0", "S0b", "SMALLS", "S0S1", "S02", "RC1"})
            clauses.push_back(CategoryCodeOfName(name));
        for (const char* name : {"S0", "S0b", "S1", "NCOMP", "Q1", "RC1", "PC", "NP", "NP'", "PP", "Gerund", "VPAND",
                                 "CS", "ADJP", "SMALLS", "S0S1", "Q0"})
            barriers.push_back(CategoryCodeOfName(name));
    }
    bool IsClause(std::int32_t code) const { return Contains(clauses, code); }
    bool IsSmallClause(std::int32_t code) const { return code == smallClause || code == verbSmallClause; }
    bool IsBarrier(std::int32_t code) const { return Contains(barriers, code); }
    bool IsQuestionAdverb(std::int32_t code) const { return code == whAdverb || code == whyAdverb || code == how; }
    // what / which color as the thing asked about: the noun phrase the grammar made over it
    bool IsQuestionObject(const GenerationNode* node) const {
        return node->categoryCode == np && node->firstChild != nullptr &&
               (node->firstChild->categoryCode == whWord || node->firstChild->categoryCode == whPhrase);
    }

private:
    static bool Contains(const std::vector<std::int32_t>& codes, std::int32_t code) {
        for (std::int32_t c : codes) {
            // Code 0 stands for no category, so a name that gave 0 must not match nodes whose code
            // is 0.
            if (c != 0 && c == code) return true;
        }
        return false;
    }
};

// Built on the first call and kept from then on, so the category names must be available by that
// time.
const Categories& Cats() {
    static const Categories categories;
    return categories;
}

bool IsSceneAdverb(const GenerationNode* node) {
    if (node->categoryCode != Cats().adv) return false;
    std::string_view features = node->FeatureString(0);
    // A feature string too short to reach a position counts as not flagged: the time flag needs at
    // least 14 characters, the frequency flag 17.
    auto flag = [&features](std::size_t at) { return features.size() > at && features[at] == '1'; };
    return flag(kAdverbTimeFlag) || flag(kAdverbFrequencyFlag);
}

// The predicate of a clause: its VP child.
GenerationNode* PredicateOf(GenerationNode* clause) {
    for (GenerationNode* child = clause->firstChild; child != nullptr; child = child->nextSibling) {
        if (child->categoryCode == Cats().vp) return child;
    }
    return nullptr;
}

// The predicate a wh-question's remainder asks about: through nested questions
// and small clauses down to the first clause's VP.
GenerationNode* QuestionPredicate(GenerationNode* node, int depth = 0) {
    // Only the children of the node are examined, not the node itself. The depth limit ends the
    // search after nine levels.
    if (node == nullptr || depth > 8) return nullptr;
    for (GenerationNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        const std::int32_t code = child->categoryCode;
        if (Cats().IsSmallClause(code) || Cats().IsClause(code)) {
            // A clause with its own VP wins at once. A small clause without one falls through to
            // the next test and is searched deeper.
            if (GenerationNode* vp = PredicateOf(child)) return vp;
        }
        if (code == Cats().q0 || code == Cats().negatedSmallClause || Cats().IsSmallClause(code)) {
            if (GenerationNode* vp = QuestionPredicate(child, depth + 1)) return vp;
        }
    }
    return nullptr;
}

// The largest phrase around the adverb that holds nothing else (ADVP over it alone).
GenerationNode* MovableUnit(GenerationNode* adverb, GenerationNode* predicate) {
    GenerationNode* unit = adverb;
    for (GenerationNode* parent = Parent(unit); parent != nullptr && parent != predicate; parent = Parent(unit)) {
        // The parent may move along only if the unit is its single child. ADVP over one adverb
        // moves whole; from ADVP over two adverbs, each moves alone.
        if (parent->firstChild != unit || unit->nextSibling != nullptr) break;
        // A nested VP stays in place, even when the adverb is all it holds.
        if (parent->categoryCode == Cats().vp) break;
        unit = parent;
    }
    return unit;
}

// Appends the adverbs from left to right, which is the order they keep after the move. The
// starting node is not tested against the barriers, so a predicate is searched whatever its
// category; an adverb that was found is not searched further.
void CollectSceneAdverbs(GenerationNode* node, std::vector<GenerationNode*>& found) {
    for (GenerationNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        if (IsSceneAdverb(child)) {
            found.push_back(child);
            continue;
        }
        if (!Cats().IsBarrier(child->categoryCode)) CollectSceneAdverbs(child, found);
    }
}

// Puts the detached node after `previous` (a child of the predicate), or first when null.
void PlaceInFront(GenerationNode* predicate, GenerationNode* previous, GenerationNode* node) {
    if (previous == nullptr) {
        // The old first child is detached before the node takes its place, and is then hung behind
        // it; `node` must already be out of the tree.
        GenerationNode* first = DetachFirstChild(predicate);
        SetFirstChild(predicate, node);
        if (first != nullptr) SetNextSibling(node, first);
    } else {
        GenerationNode* next = DetachNextSibling(previous);
        SetNextSibling(previous, node);
        if (next != nullptr) SetNextSibling(node, next);
    }
}

// `previous` is the last unit known to be in place, and the next one goes right behind it. With V
// NP A1 A2, A1 goes first, giving A1 V NP A2, then A2 follows it: A1 A2 V NP. Putting every unit
// at the very front would reverse them.
void FrontInPredicate(GenerationNode* predicate) {
    std::vector<GenerationNode*> adverbs;
    CollectSceneAdverbs(predicate, adverbs);
    GenerationNode* previous = nullptr;
    for (GenerationNode* adverb : adverbs) {
        GenerationNode* unit = MovableUnit(adverb, predicate);
        if (unit == predicate) continue;
        // The unit already stands where it would go, so it is only noted as the new `previous`.
        if (Parent(unit) == predicate && (previous == nullptr ? predicate->firstChild == unit : previous->nextSibling == unit)) {
            previous = unit;
            continue;
        }
        Unlink(unit);
        PlaceInFront(predicate, previous, unit);
        previous = unit;
    }
}

// Handles questions whose first child is the question word and which have something after it. An
// adverb qualifies under Q0 and Q1, a question object under Q0 only.
void MoveQuestionAdverbs(GenerationNode* root) {
    std::vector<GenerationNode*> questions;
    for (GenerationNode* node = root; node != nullptr; node = NextInPreOrder(node)) {
        if (node->categoryCode == Cats().q0 || node->categoryCode == Cats().q1) questions.push_back(node);
    }
    for (GenerationNode* question : questions) {
        GenerationNode* adverb = question->firstChild;
        if (adverb == nullptr || adverb->nextSibling == nullptr) continue;
        const bool object = question->categoryCode == Cats().q0 && Cats().IsQuestionObject(adverb);
        if (!object && !Cats().IsQuestionAdverb(adverb->categoryCode)) continue;
        GenerationNode* predicate = nullptr;
        // Under Q0 the clause is searched for below the next sibling; under Q1 the next sibling
        // must itself be the clause.
        if (question->categoryCode == Cats().q0) predicate = QuestionPredicate(adverb->nextSibling);
        else if (Cats().IsClause(adverb->nextSibling->categoryCode)) predicate = PredicateOf(adverb->nextSibling);
        // Tested before the unlinking, so a question word without a predicate to go to stays in
        // the tree.
        if (predicate == nullptr) continue;
        Unlink(adverb);
        PlaceInFront(predicate, nullptr, adverb);
    }
}

}  // namespace

void FrontSceneAdverbs(GenerationNode* root) {
    // Without a code for VP no predicate can be recognised, so the tree is left as it is.
    if (root == nullptr || Cats().vp == 0) return;
    // Must come first: the question word then already stands in the predicate, and scene adverbs
    // are put before it.
    MoveQuestionAdverbs(root);
    std::vector<GenerationNode*> predicates;
    for (GenerationNode* node = root; node != nullptr; node = NextInPreOrder(node)) {
        if (!Cats().IsClause(node->categoryCode)) continue;
        if (GenerationNode* predicate = PredicateOf(node)) predicates.push_back(predicate);
    }
    for (GenerationNode* predicate : predicates) FrontInPredicate(predicate);
}

}  // namespace mv

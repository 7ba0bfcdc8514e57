/*
 * Edits a generation tree in place, adding nodes for the object marker, tense, negation and
 * copula, choosing the verb of existence and filling in subject particles.
 * ApplyParticleAndPredicateRules runs the rules in a fixed order; each walks the tree and reports
 * whether it changed it. The rules pass nothing to each other but the tree, so later ones see what
 * earlier ones inserted. Subject particles rest on MatchTreePattern and on tests of single noun
 * phrases, and an empty Nom node is what marks a particle as still open.
 */
#include "engine/generation/transfer/particle_rules.h"

#include <functional>
#include <string_view>

#include "engine/analysis/feature_set.h"
#include "engine/analysis/feature_tables_data.h"
#include "engine/analysis/pos_classes.h"
#include "engine/generation/generation_node.h"
#include "engine/generation/transfer/node_names.h"
#include "engine/generation/transfer/semantic_tests.h"
#include "engine/generation/transfer/tree_edits.h"

namespace mv {
namespace {

// These are values of conjugationClass, numbered apart from categoryCode: 2 is ADJ here but
// kCatAcc among the grammar categories.
constexpr std::int32_t kJapaneseN = 134;
constexpr std::int32_t kJapanesePostP = 151;
constexpr std::int32_t kJapaneseVCr = 186;
constexpr std::int32_t kJapaneseVV = 192;
constexpr std::int32_t kJapaneseADJ = 2;
// How many features a noun's first feature segment (XNP1) spells; its 12th is the semantic class.
std::size_t NounFeatureCount() {
    static const std::size_t count = [] {
        for (int type = 0; type < 16; ++type) {
            const FeatureSegmentType& segmentType = FeatureSegmentTypeOf(type);
            if (segmentType.name != nullptr && std::string_view(segmentType.name) == "XNP1")
                return static_cast<std::size_t>(segmentType.features);
        }
        return std::size_t{0};
    }();
    return count;
}
constexpr std::string_view kGlomMark = "\x81\x61";  // "∥"

bool InClass(int posClass, const GenerationNode* node) { return IsPOSCodeInClass(posClass, node->categoryCode); }
bool IsPrimed(const GenerationNode* node) { return node->HasFlag(kNodePrimed); }
std::string_view NameOf(const GenerationNode* node) { return CategoryNameOf(node->categoryCode); }

// Besides class 6, a four-character name counts when it is VI or VT followed by two digits, as
// "VT12" would be; "VT1" or "VT123" would not.
bool IsVerbLike(const GenerationNode* node) {
    if (InClass(6, node)) return true;
    std::string_view name = NameOf(node);
    return name.size() == 4 && (name.starts_with("VI") || name.starts_with("VT")) && name[2] >= '0' && name[2] <= '9' &&
           name[3] >= '0' && name[3] <= '9';
}

// '1' present, '2' past, 0 none: the second character of the first feature string.
char TenseMark(const GenerationNode* node) {
    std::string_view features = node->FeatureString(0);
    return features.size() >= 2 && (features[1] == '1' || features[1] == '2') ? features[1] : 0;
}

bool IsNomWithoutText(const GenerationNode* node) {
    return node != nullptr && node->categoryCode == kCatNom && (!node->text || node->text->empty());
}

GenerationNode* NewRuleNode(std::int32_t category) {
    auto* node = new GenerationNode();
    node->categoryCode = category;
    return node;
}

// The mark must be '1' or '2' as TenseMark gives it. A 0 would come out as past, so callers test
// for 0 first.
GenerationNode* NewTense(char mark) {
    GenerationNode* tense = NewRuleNode(kCatTns);
    SetFirstChild(tense, NewRuleNode(mark == '1' ? kCatPresent : kCatPast));
    return tense;
}

// Every node of the tree in pre-order; the visitor may change the tree below
// and after the node it is given.
void ForEachPreOrder(GenerationNode* root, const std::function<void(GenerationNode*)>& visit) {
    // The successor is looked up after the visit, so nodes the visitor adds below or after this
    // one are visited too. The visited node itself must stay in the tree.
    for (GenerationNode* node = root; node != nullptr; node = NextInPreOrder(node)) visit(node);
}

// Children and following siblings before the node.
void ForEachPostOrder(GenerationNode* node, const std::function<void(GenerationNode*)>& visit) {
    // The sibling chain is collected before any visit and run through from the last to the first,
    // so a sibling added meanwhile is not visited. Recursion goes as deep as the tree.
    std::vector<GenerationNode*> chain;
    for (GenerationNode* n = node; n != nullptr; n = n->nextSibling) chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->firstChild != nullptr) ForEachPostOrder((*it)->firstChild, visit);
        visit(*it);
    }
}

// The search of MatchTreePattern: the first node after `previous` that passes the test.
GenerationNode* FindAfter(GenerationNode* previous, const std::function<bool(const GenerationNode*)>& test) {
    // A node without a parent has nothing after it, so a match cannot start from the root and go
    // on.
    if (Parent(previous) == nullptr) return nullptr;
    GenerationNode* candidate = previous;
    for (;;) {
        // Climbs to the nearest ancestor that has a next sibling. The subtree of `previous` is
        // thereby skipped, and siblings of the top node are not searched.
        while (candidate->nextSibling == nullptr) {
            candidate = Parent(candidate);
            if (candidate == nullptr || Parent(candidate) == nullptr) return nullptr;
        }
        candidate = candidate->nextSibling;
        for (;;) {
            if (test(candidate)) return candidate;
            if (IsPassedOverCategory(candidate->categoryCode)) break;  // on to its next sibling
            // A leaf that fails the test ends the search instead of being stepped over. Between
            // two matches there can thus be just the ancestors of the second and passed-over
            // nodes: after an NP, a phrase whose first leaf is an adverb gives null even if a verb
            // follows it.
            if (candidate->firstChild == nullptr) return nullptr;
            candidate = candidate->firstChild;
        }
    }
}

// The prime must agree both ways: an element with primed false refuses a primed node of the same
// category.
bool ElementMatches(const GenerationNode* node, const TreePatternElement& element) {
    return node->categoryCode == element.category && IsPrimed(node) == element.primed;
}

// Tests the last child, its last child and so on, and returns the highest match. The node itself
// is not tested, so callers that care about it must do that separately.
GenerationNode* RightmostPathFind(GenerationNode* node, const std::function<bool(const GenerationNode*)>& test) {
    for (GenerationNode* n = LastChild(node); n != nullptr; n = LastChild(n)) {
        if (test(n)) return n;
    }
    return nullptr;
}

bool InsertAccusativeMarker(GenerationNode* root) {
    bool changed = false;
    ForEachPreOrder(root, [&](GenerationNode* x) {
        bool noun = x->conjugationClass == kJapaneseN ||
                    RightmostPathFind(x, [](const GenerationNode* n) { return n->conjugationClass == kJapaneseN; }) != nullptr;
        // The verb has to be the next thing after the noun in the sense of FindAfter; a noun
        // followed by some other leaf gets no marker.
        if (!noun || FindAfter(x, IsVerbLike) == nullptr) return;
        GenerationNode* marker = NewRuleNode(kCatAcc);
        SetBufferText(marker->text, "-wo");
        marker->conjugationClass = kJapanesePostP;
        Split(x, marker, false);
        changed = true;
    });
    return changed;
}

bool AddClauseTense(GenerationNode* root) {
    bool changed = false;
    // Inner clauses come first in this order. When a clause ends in an inner one that has just
    // been given a tense, the descent below runs into that tense node, finds no mark and adds no
    // second tense.
    ForEachPostOrder(root, [&](GenerationNode* clause) {
        if (!InClass(4, clause)) return;
        GenerationNode* node = clause;
        char mark = 0;
        for (;;) {
            GenerationNode* last = LastChild(node);
            if (last == nullptr) break;
            // A closing NEG or CLOSEQ hides the verb, so the search takes the sibling before it.
            // When it is the sole child there is no such sibling, and the descent goes on into it.
            if ((last->categoryCode == kCatNEG || last->categoryCode == kCatCLOSEQ) && last != node->firstChild) {
                last = PreviousSibling(last);
            }
            if (IsVerbLike(last) && TenseMark(last) != 0) {
                mark = TenseMark(last);
                break;
            }
            node = last;
        }
        if (mark == 0) return;
        AppendChildren(clause, {NewTense(mark)});
        changed = true;
    });
    return changed;
}

bool AddConjunctTense(GenerationNode* root) {
    bool changed = false;
    ForEachPreOrder(root, [&](GenerationNode* v) {
        GenerationNode* c = v->firstChild;
        // The shape wanted is X'(X, conjunction, X). With a first X marked '2' and BUT under the
        // conjunction, the result is X'(X, Tns(Past), conjunction, X). The new node then stands
        // where the conjunction was expected, so the same node no longer matches.
        if (!IsPrimed(v) || !InClass(5, v) || c == nullptr || c->categoryCode != v->categoryCode || IsPrimed(c)) return;
        char mark = TenseMark(c);
        if (mark == 0 || c->nextSibling == nullptr) return;
        bool but = false;
        // BUT may be the sibling itself or lie on its path of first children; other branches are
        // not looked at.
        for (GenerationNode* n = c->nextSibling; n != nullptr && !but; n = n->firstChild) but = n->categoryCode == kCatBUT;
        GenerationNode* after = c->nextSibling->nextSibling;
        if (!but || after == nullptr || after->categoryCode != v->categoryCode) return;
        InsertionPoint{c, InsertionPoint::kAfter}.Insert(NewTense(mark));
        changed = true;
    });
    return changed;
}

bool ChooseExistenceVerb(GenerationNode* root) {
    bool changed = false;
    ForEachPreOrder(root, [&](GenerationNode* clause) {
        if (!InClass(4, clause)) return;
        // The subject is the first NP directly under the clause, and the VPI must be one of its
        // later siblings. BE is then sought down the first children of that VPI alone.
        GenerationNode* subject = clause->firstChild;
        while (subject != nullptr && subject->categoryCode != kCatNP) subject = subject->nextSibling;
        if (subject == nullptr) return;
        bool animate = NodeHasSemanticLabel(*subject, "animate");
        GenerationNode* phrase = subject->nextSibling;
        while (phrase != nullptr && phrase->categoryCode != kCatVPI) phrase = phrase->nextSibling;
        if (phrase == nullptr) return;
        GenerationNode* be = phrase->firstChild;
        while (be != nullptr && be->categoryCode != kCatBE) be = be->firstChild;
        if (be == nullptr || !be->text) return;
        // The exact text decides, and the rewritten forms are neither "BE" nor "BE-Neg", so a
        // second visit changes nothing. An animate subject gives "i-" and another "ar-", each with
        // its own conjugation class; both negative forms, "ina-" and "na-", conjugate as
        // adjectives.
        if (*be->text == "BE") {
            SetBufferText(be->text, animate ? "i-" : "ar-");
            be->conjugationClass = animate ? kJapaneseVV : kJapaneseVCr;
        } else if (*be->text == "BE-Neg") {
            SetBufferText(be->text, animate ? "ina-" : "na-");
            be->conjugationClass = kJapaneseADJ;
        } else {
            return;
        }
        changed = true;
    });
    return changed;
}

bool DropForPreposition(GenerationNode* root) {
    bool changed = false;
    ForEachPreOrder(root, [&](GenerationNode* node) {
        GenerationNode* prep = node->firstChild;
        // The preposition must be the sole child, so the NCOMP stays in the tree as an empty node
        // and the walk can go on from it.
        if (node->categoryCode != kCatNCOMP || prep == nullptr || prep->categoryCode != kCatPREP ||
            prep->nextSibling != nullptr || prep->FeatureString(0) != "for") {
            return;
        }
        DeleteSubtree(DetachFirstChild(node));
        changed = true;
    });
    return changed;
}

bool AddNegationAfterVerbPhrase(GenerationNode* root) {
    bool changed = false;
    ForEachPreOrder(root, [&](GenerationNode* v) {
        // Passing the first child covers all children of v. The search does not go below nested
        // nodes of classes 4 and 5, so a negation inside one of them counts for that inner node
        // and not for v as well.
        if (!InClass(5, v) || v->firstChild == nullptr || !SubtreeHasPOSClass7(v->firstChild)) return;
        if (RightmostPathFind(v, IsVerbLike) == nullptr) return;
        // The NEG becomes a sibling of v, not its last child, so the last-child path inside v
        // still ends at the verb.
        InsertionPoint{v, InsertionPoint::kAfter}.Insert(NewRuleNode(kCatNEG));
        changed = true;
    });
    return changed;
}

bool AddNegationBeforeTense(GenerationNode* root) {
    bool changed = false;
    ForEachPreOrder(root, [&](GenerationNode* clause) {
        if (!InClass(4, clause) || clause->firstChild == nullptr || !SubtreeHasPOSClass7(clause->firstChild)) return;
        // Goes down level by level through the last children and takes the first class 3 node near
        // the end of its level. The return after the insertion limits each clause to one NEG.
        GenerationNode* level = clause;
        while (level != nullptr && level->firstChild != nullptr) {
            for (GenerationNode* child = level->firstChild; child != nullptr; child = child->nextSibling) {
                // Last or last but one: among children A, B, C, both B and C qualify but A does
                // not.
                bool nearEnd = child->nextSibling == nullptr || child->nextSibling->nextSibling == nullptr;
                if (InClass(3, child) && nearEnd) {
                    InsertBefore(child, NewRuleNode(kCatNEG));
                    changed = true;
                    return;
                }
            }
            level = LastChild(level);
        }
    });
    return changed;
}

bool HoldsOnly(const GenerationNode* node) {
    for (const GenerationNode* n = node; n != nullptr; n = n->nextSibling) {
        if (n->categoryCode == kCatADVONLY) return true;
        // A nested class 4 node is not entered, so an ADVONLY inside it belongs to that clause and
        // adds no copula to the outer one.
        if (!InClass(4, n) && n->firstChild != nullptr && HoldsOnly(n->firstChild)) return true;
    }
    return false;
}

bool AddOnlyCopula(GenerationNode* root) {
    bool changed = false;
    ForEachPreOrder(root, [&](GenerationNode* clause) {
        if (!InClass(4, clause) || clause->firstChild == nullptr || !HoldsOnly(clause->firstChild)) return;
        // The tense has to lie on the clause's last-child path, where AddClauseTense puts its
        // node. Without one the clause gets no copula.
        GenerationNode* tense = RightmostPathFind(clause, [](const GenerationNode* n) { return n->categoryCode == kCatTns; });
        if (tense == nullptr) return;
        GenerationNode* copula = NewRuleNode(0);
        SetBufferText(copula->text, "dakede-aru");
        InsertionPoint{tense, InsertionPoint::kAfter}.Insert(copula);
        changed = true;
    });
    return changed;
}

bool SetParticle(GenerationNode* nom, const char* text) {
    // A Nom that already has text is left alone, so the first rule to fill it wins. A null node is
    // accepted and changes nothing.
    if (!IsNomWithoutText(nom)) return false;
    SetBufferText(nom->text, text);
    return true;
}

bool GaInSubordinateClauses(GenerationNode* node, bool inside) {
    bool changed = false;
    for (GenerationNode* n = node; n != nullptr; n = n->nextSibling) {
        // The flag is handed down and not cleared, so a Q1 or S nested in a subordinate clause
        // still counts as inside, while one at the top does not.
        bool here = inside || (InClass(0, n) && n->categoryCode != kCatQ1 && n->categoryCode != kCatS);
        if (here && n->categoryCode == kCatNP && IsPrimed(n)) changed |= SetParticle(LastChild(n), "ga");
        if (n->firstChild != nullptr) changed |= GaInSubordinateClauses(n->firstChild, here);
    }
    return changed;
}

bool HaByPatterns(GenerationNode* root, const TreePattern& pattern) {
    bool changed = false;
    ForEachPreOrder(root, [&](GenerationNode* node) {
        std::vector<GenerationNode*> matched;
        // matched[0] is the node itself, the first NP of the pattern; the particle goes on its
        // last child if that is an empty Nom.
        if (MatchTreePattern(node, pattern, &matched)) changed |= SetParticle(LastChild(matched[0]), "ha");
    });
    return changed;
}

const char* TopicParticle(GenerationNode* np) {
    GenerationNode* deepest = np;
    for (GenerationNode* n = LastChild(np); n != nullptr; n = LastChild(n)) {
        // Each hit replaces the one before, so the lowest NP on the last-child path remains, or np
        // itself when there is none below it.
        if (n->categoryCode == kCatNP) deepest = n;
    }
    for (GenerationNode* n = deepest; n != nullptr; n = n->firstChild) {
        // Leaving the loop here decides nothing yet; the tests on the leaf further down still
        // follow.
        if (NameOf(n).starts_with("PP") || InClass(0, n) || InClass(1, n)) break;
        if (NameOf(n).starts_with("ART")) {
            std::string_view features = n->FeatureString(0);
            // An article gives "ga" at once unless its third feature character is '1'. So "012" or
            // a two-character string ends the search, while "011" lets the walk go on.
            if (features.size() < 3 || features[2] != '1') return "ga";
        }
        if (InClass(9, n)) return "ha";
    }
    GenerationNode* leaf = deepest;
    for (;;) {
        while (leaf->nextSibling != nullptr) leaf = leaf->nextSibling;
        if (leaf->firstChild == nullptr) break;
        leaf = leaf->firstChild;
    }
    if (InClass(10, leaf)) return "ha";
    std::string_view features = leaf->FeatureString(0);
    if (NameOf(leaf).starts_with("N") && features.size() == NounFeatureCount() && features[11] >= '1' && features[11] <= '9') return "ha";
    return "ga";
}

bool AssignSubjectParticles(GenerationNode* root) {
    // The order sets the priority, since SetParticle fills empty nodes and nothing else: a subject
    // in a subordinate clause keeps "ga" even if a pattern would give it "ha". TopicParticle then
    // decides for the Nom nodes still open after an NP.
    bool changed = GaInSubordinateClauses(root, false);
    for (const TreePattern& pattern : SubjectPatterns()) changed |= HaByPatterns(root, pattern);
    ForEachPreOrder(root, [&](GenerationNode* np) {
        if (np->categoryCode == kCatNP && IsNomWithoutText(np->nextSibling)) {
            changed |= SetParticle(np->nextSibling, TopicParticle(np));
        }
    });
    return changed;
}

}  // namespace

const std::vector<TreePattern>& SubjectPatterns() {
    // Built on the first call and kept, so the returned reference stays valid. Each pattern opens
    // with the primed NP that receives "ha" and closes with an unprimed BE.
    static const std::vector<TreePattern> patterns = {
        {{kCatNP, true}, {kCatNP, true}, {kCatBE, false}},
        {{kCatNP, true}, {kCatADJP, true}, {kCatBE, false}},
        {{kCatNP, true}, {kCatADVP, true}, {kCatNP, true}, {kCatBE, false}},
        {{kCatNP, true}, {kCatADVP, true}, {kCatADJP, true}, {kCatBE, false}},
    };
    return patterns;
}

bool MatchTreePattern(GenerationNode* start, const TreePattern& pattern, std::vector<GenerationNode*>* matched) {
    if (pattern.empty() || !ElementMatches(start, pattern[0])) return false;
    std::vector<GenerationNode*> nodes{start};
    // Each element is sought after the node found for the one before, and the first hit is final:
    // there is no going back to try another. For NP' ADVP' NP' BE, the BE must follow the second
    // NP', not lie inside it.
    for (std::size_t k = 1; k < pattern.size(); ++k) {
        GenerationNode* found =
            FindAfter(nodes.back(), [&](const GenerationNode* n) { return ElementMatches(n, pattern[k]); });
        if (found == nullptr) return false;
        nodes.push_back(found);
    }
    // Written on success alone; after a failed match the caller's vector is as it was.
    if (matched != nullptr) *matched = std::move(nodes);
    return true;
}

bool SubtreeHasPOSClass7(const GenerationNode* node) {
    // Takes in the following siblings as well as the node, so callers pass a first child to ask
    // about all children. Nodes of classes 4 and 5 are tested themselves but not entered.
    for (const GenerationNode* n = node; n != nullptr; n = n->nextSibling) {
        if (InClass(7, n)) return true;
        if (!InClass(4, n) && !InClass(5, n) && n->firstChild != nullptr && SubtreeHasPOSClass7(n->firstChild)) return true;
    }
    return false;
}

bool ApplyParticleAndPredicateRules(GenerationNode* root) {
    if (root == nullptr) return false;
    bool changed = InsertAccusativeMarker(root);
    // The |= form runs every rule whatever the earlier ones returned; a short-circuit || would
    // stop at the first change. Both tense rules must come before AddOnlyCopula, which looks for
    // the Tns nodes they make.
    changed |= AddClauseTense(root);
    changed |= AddConjunctTense(root);
    changed |= ChooseExistenceVerb(root);
    changed |= DropForPreposition(root);
    changed |= AddNegationAfterVerbPhrase(root);
    changed |= AddNegationBeforeTense(root);
    changed |= AddOnlyCopula(root);
    changed |= AssignSubjectParticles(root);
    return changed;
}

void MarkGlomBoundaries(GenerationNode* root, std::uint8_t showGloms) {
    // The mark is written when the switch is 0, replacing whatever text a GLOM node has. Any other
    // value leaves these nodes as they are.
    if (showGloms != 0) return;
    ForEachPreOrder(root, [](GenerationNode* node) {
        if (node->categoryCode == kCatGLOM) SetBufferText(node->text, kGlomMark);
    });
}

}  // namespace mv

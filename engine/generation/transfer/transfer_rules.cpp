/*
 * Applies the transfer rules to a sentence's generation tree and changes the tree in place.
 * SelectRulesFromTable collects the feature bits of the tree, takes from the index the rules those
 * bits allow, and visits them in table order. For each one RuleScan checks prerequisites and
 * options and looks for start nodes; RuleMatcher then matches the rule's elements by backtracking
 * and carries out its actions. Actions report the words and categories they set back to the
 * feature set, which can bring in rules further down the table. Matched nodes are raw pointers
 * into the tree, so code that deletes nodes must redirect them first.
 */
#include "engine/generation/transfer/transfer_rules.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/analysis/pos_classes.h"
#include "engine/base/diagnostic_text_buffers.h"
#include "engine/generation/generation_node.h"
#include "engine/generation/word_endings.h"
#include "engine/generation/transfer/node_names.h"
#include "engine/generation/transfer/semantic_tests.h"
#include "engine/generation/transfer/transfer_rule_index.h"
#include "engine/generation/transfer/tree_edits.h"

namespace mv {
namespace {

// A rule that keeps matching what it has just made stops here.
constexpr int kMaxApplicationsPerRule = 256;

constexpr std::string_view kGlomMark = "\x81\x61";  // "∥"

bool IsLowerAscii(char c) { return c >= 'a' && c <= 'z'; }

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsPrimed(const GenerationNode* node) { return node->HasFlag(kNodePrimed); }

// The first of the node's siblings (the node itself at the tree's top).
GenerationNode* FirstSiblingOrSelf(GenerationNode* node) {
    while (node->backLink != nullptr && !IsFirstChild(node)) node = node->backLink;
    // The back link leads to the previous sibling, but from a first child it leads to the parent,
    // which is why the climb must stop there.
    return node;
}

// Category test of the edge and collection tests.
bool MatchesCategoryText(std::string_view text, const GenerationNode* node) {
    // A lone star takes primed and unprimed nodes alike; in the other forms the prime has to
    // agree.
    if (text == "*") return true;
    std::string_view name = CategoryNameOf(node->categoryCode);
    // The prime is looked for at the very end, before the star: NP' takes a primed NP alone, NP an
    // unprimed one alone, and N*' a primed node whose name starts with N.
    if (!text.empty() && text.back() == '\'') {
        if (!IsPrimed(node)) return false;
        text.remove_suffix(1);
    } else if (IsPrimed(node)) {
        return false;
    }
    if (!text.empty() && text.back() == '*') {
        text.remove_suffix(1);
        return name.substr(0, text.size()) == text;
    }
    return name == text;
}

// Reads the text as names of ancestors, the nearest first, separated by blanks. The text S holds
// for a VP under a primed VP under S, since a primed parent of the same category as the node below
// it may be passed over. A blank text holds for any node.
bool AncestorChainHolds(std::string_view text, const GenerationNode* node) {
    const GenerationNode* current = node;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i == text.size()) return true;
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view name = text.substr(i, end - i);
        i = end;
        // The name has at least one character here, because the blanks were skipped and the end of
        // the text was checked.
        bool prefix = name.back() == '*';
        if (prefix) name.remove_suffix(1);
        for (;;) {
            const GenerationNode* parent = Parent(current);
            if (parent == nullptr) return false;
            std::string_view parentName = CategoryNameOf(parent->categoryCode);
            bool matches = prefix ? parentName.substr(0, name.size()) == name : parentName == name;
            const GenerationNode* below = current;
            current = parent;
            if (matches) break;
            // An ancestor that does not match ends the test unless it merely repeats the category
            // below it with a prime.
            if (!(parent->categoryCode == below->categoryCode && IsPrimed(parent))) return false;
        }
    }
}

// A subtree whose leaves are all GONE counts as empty. The category of an inner node plays no
// part.
bool HasRealLeaf(const GenerationNode* node) {
    if (node->firstChild == nullptr) return node->categoryCode != kCatGONE;
    for (const GenerationNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        if (HasRealLeaf(child)) return true;
    }
    return false;
}

// Counts the children that still have a real leaf. 2 means exactly two, 2+ more than two and 2-
// fewer than two; an empty text asks for none.
bool ChildCountHolds(std::string_view text, const GenerationNode* node) {
    int count = 0;
    for (const GenerationNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        if (HasRealLeaf(child)) ++count;
    }
    char relation = !text.empty() && (text.back() == '+' || text.back() == '-') ? text.back() : '=';
    if (relation != '=') text.remove_suffix(1);
    int wanted = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        wanted = wanted * 10 + (c - '0');
        // Stops long digit strings before the int can overflow: at most 100000 * 10 + 9 is ever
        // computed.
        if (wanted > 100000) return false;
    }
    if (relation == '+') return count > wanted;
    if (relation == '-') return count < wanted;
    return count == wanted;
}

// The node's whole feature string must equal one word of the list. A leading hyphen turns the
// whole list round, so -sing,pl fails for pl and holds for dual. An empty feature string is never
// found, because empty words are skipped.
bool FeatureWordListHolds(std::string_view text, std::string_view features) {
    bool negated = !text.empty() && text.front() == '-';
    if (negated) text.remove_prefix(1);
    bool found = false;
    std::size_t i = 0;
    while (i <= text.size() && !found) {
        std::size_t end = text.find_first_of(" ,-", i);
        if (end == std::string_view::npos) end = text.size();
        if (end > i && text.substr(i, end - i) == features) found = true;
        i = end + 1;
    }
    return found != negated;
}

// In a test these characters accept whatever stands at their position; in an action they leave it
// as it is.
bool IsWildcardFeature(char c) { return c == '&' || c == '*' || c == '@' || c == 'X' || c == 'Y' || c == 'Z'; }

// One character of the glob at glob[g] (a Shift-JIS pair counts as one).
std::size_t CharAt(std::string_view text, std::size_t i) { return SjisCharLength(text, i); }

// Glob match with captures of "?" and "*" in glob order.
bool GlobFrom(std::string_view glob, std::size_t g, std::string_view value, std::size_t v,
              std::vector<std::string_view>* captures) {
    while (g < glob.size()) {
        char c = glob[g];
        if (c == '*') {
            // The capture's place is reserved before the rest is tried, so captures stay in glob
            // order although the inner ones are filled by the recursion.
            std::size_t slot = captures != nullptr ? captures->size() : 0;
            if (captures != nullptr) captures->emplace_back();
            // Tries the shortest span first, starting with the empty one, and grows it by whole
            // characters so that a double-byte pair is not split.
            for (std::size_t end = v;; end += CharAt(value, end)) {
                if (captures != nullptr) {
                    // Drops what a failed longer match has added behind this capture.
                    captures->resize(slot + 1);
                    (*captures)[slot] = value.substr(v, end - v);
                }
                if (GlobFrom(glob, g + 1, value, end, captures)) return true;
                if (end >= value.size()) break;
            }
            // Gives the caller back the list it passed in, since it may go on to try another span.
            if (captures != nullptr) captures->resize(slot);
            return false;
        }
        if (v >= value.size()) return false;
        std::size_t valueLength = CharAt(value, v);
        if (c == '?') {
            if (captures != nullptr) captures->push_back(value.substr(v, valueLength));
            g += 1;
            v += valueLength;
            continue;
        }
        // A backslash makes the next character literal; as the last character of the glob it
        // stands for itself. The second byte of a Shift-JIS pair can have the same value, but is
        // not seen here because g moves by whole characters.
        if (c == '\\' && g + 1 < glob.size()) ++g;
        std::size_t globLength = CharAt(glob, g);
        if (glob.substr(g, globLength) != value.substr(v, valueLength)) return false;
        g += globLength;
        v += valueLength;
    }
    // The glob must use up the whole value, not just a part of its start.
    return v == value.size();
}

class RuleScan;

// The matcher of one rule: its matched-node slots and what its items remember.
class RuleMatcher {
public:
    RuleMatcher(const TransferRuleTable& table, const TransferRule& rule, RuleScan& scan);

    bool MatchAt(GenerationNode* candidate);
    void Apply(GenerationNode*& resume);

private:
    bool ElementHolds(std::size_t k, GenerationNode* node);
    bool MatchItem(GenerationNode* node, const RuleItem& item);
    bool MatchElements(GenerationNode* previous, std::size_t k, int mark, bool repeat);
    bool RestMatches(GenerationNode* node, std::size_t k);
    void ApplyAction(std::size_t k, const RuleItem& item, std::vector<GenerationNode*>& captures, GenerationNode*& resume);
    void MakeGone(GenerationNode* a, GenerationNode*& resume);

    const TransferRuleTable& table_;
    const TransferRule& rule_;
    RuleScan& scan_;
    std::span<const RuleElement> elements_;
    // One per element, null while the element is unmatched. An element of search mode 3 may match
    // several nodes and keeps none of them. Actions move these pointers along as they navigate.
    std::vector<GenerationNode*> slots_;
    // Filled by a test of kind 25 and read by a later one of kind 26, which picks one of the nodes
    // as remembered_.
    std::vector<GenerationNode*> collected_;
    std::string collectedText_;
    // The phrase found by a kind 26 test; actions reach it with navigation mode 4.
    GenerationNode* remembered_ = nullptr;
};

// The state of one pass over a tree: its feature bits and the list of its nodes. It keeps
// references to the table, the index and the options, which must outlive it.
class RuleScan {
public:
    RuleScan(const TransferRuleTable& table, const TransferRuleIndex& index, const TransferOptions& options)
        : table_(table), index_(index), options_(options) {}

    void FillFeatureSet(GenerationNode* root);
    bool RuleApplies(const TransferRule& rule) const;
    // Whether a node of one of the categories occurs in the tree as it stands.
    bool TreeHasCategory(GenerationNode* root, const CategorySet& categories);
    // Searches for the rule at every node (of the first categories, when given).
    void Run(GenerationNode* root, const TransferRule& rule, const CategorySet* firstCategories);

    std::span<const std::uint32_t> Features() const { return features_.Words(); }
    // The feature bits set since the last emptying, once noting has begun.
    std::vector<std::uint16_t>& AddedFeatures() { return added_; }
    // Called after the first candidates are taken, so the bits the tree started with are not
    // reported as new. The feature set is given the address of added_, so the scan must stay where
    // it is from then on.
    void NoteNewFeatures() { features_.NoteNewBits(&added_); }
    void AddWord(TransferTrieSet set, std::string_view word) { features_.AddWord(table_.tries[set], word); }
    const TransferOptions& Options() const { return options_; }
    const TransferRuleIndex& Index() const { return index_; }

private:
    bool OptionsHold(const TransferRule& rule) const;

    const TransferRuleTable& table_;
    const TransferRuleIndex& index_;
    const TransferOptions& options_;
    SentenceFeatureSet features_;
    std::vector<std::uint16_t> added_;
    struct GatheredNode {
        GatheredNode(GenerationNode* n, std::size_t s) : node(n), slot(s) {}
        GenerationNode* node;
        std::size_t slot;
    };
    // The tree's nodes in pre-order and their categories, gathered again
    // after each change of the tree; the post-order only when a rule searches so.
    void Gather(GenerationNode* root);
    void GatherPostOrder(GenerationNode* root);

    CategorySet treeCategories_;
    std::vector<GatheredNode> preOrder_;
    std::vector<GatheredNode> postOrder_;
    // Set before a rule's actions run, as the gathered pointers may then lead to deleted nodes.
    bool treeChanged_ = true;
    bool postOrderStale_ = true;
};

RuleMatcher::RuleMatcher(const TransferRuleTable& table, const TransferRule& rule, RuleScan& scan)
    : table_(table), rule_(rule), scan_(scan), elements_(table.Elements(rule)), slots_(rule.elementCount, nullptr) {}

bool RuleMatcher::MatchItem(GenerationNode* node, const RuleItem& item) {
    const std::string& text = item.text;
    // The same number can mean different things in a test and in an action: 12 asks for ancestors
    // here but replaces an ending in ApplyAction.
    switch (item.kind) {
        case 1: {
            // Works only for items that lie in table_.items; a copied item would give a wrong
            // position.
            const std::size_t at = static_cast<std::size_t>(&item - table_.items.data());
            if (std::optional<bool> holds = scan_.Index().CategoryTestHolds(at, node->categoryCode)) return *holds;
            return MatchesNamePattern(text, CategoryNameOf(node->categoryCode));
        }
        case 2: {
            std::string_view features = node->FeatureString(static_cast<int>(item.secondValue));
            // If either side starts with a small letter, both are read as words; otherwise they
            // are compared position by position.
            bool words = (!text.empty() && IsLowerAscii(text.front())) ||
                         (!features.empty() && IsLowerAscii(features.front()));
            return words ? FeatureWordListHolds(text, features) : MatchesFeaturePositions(text, features);
        }
        case 11: return MatchesNamePattern(text, JapaneseCategoryNameOf(node->conjugationClass));
        case 12:
        case 18: return AncestorChainHolds(text, node);
        // A node without text passes for the pattern * and no other.
        case 13: return node->text ? MatchesNamePattern(text, *node->text) : text == "*";
        case 14: {
            std::optional<std::string> key = EntryKeyOf(*node);
            return key && MatchesNamePattern(text, *key);
        }
        case 15:
        case 28: {
            std::optional<std::string> key = BaseFormKeyOf(*node);
            // A node without a key fails even for the pattern *.
            if (!key) return false;
            if (item.kind == 15) return MatchesNamePattern(text, *key);
            std::string foldedText(text), foldedKey(*key);
            for (char& c : foldedText) c = FoldAscii(c);
            for (char& c : foldedKey) c = FoldAscii(c);
            return MatchesNamePattern(foldedText, foldedKey);
        }
        case 16: {
            int code = scan_.Index().SemanticTestCode(static_cast<std::size_t>(&item - table_.items.data()));
            // Code 0 means the text named no code, and such a test fails at every node.
            return code != 0 && SlotHasFeature(*node, static_cast<std::int16_t>(code));
        }
        case 17:
        case 24: {
            // Climbs while the node stands at the edge of its parent, until an ancestor has the
            // category. Kind 17 asks for the left edge and overlooks GONE nodes before it; kind 24
            // asks for the right edge and lets nothing follow, not even a GONE node.
            GenerationNode* current = node;
            for (;;) {
                if (item.kind == 17) {
                    for (GenerationNode* before = FirstSiblingOrSelf(current); before != current; before = before->nextSibling) {
                        if (before->categoryCode != kCatGONE) return false;
                    }
                } else if (current->nextSibling != nullptr) {
                    return false;
                }
                GenerationNode* parent = Parent(current);
                // At the top no ancestor is left to name, so the test holds only for an empty
                // text, which asks for the edge of the whole tree.
                if (parent == nullptr) return text.empty();
                if (MatchesCategoryText(text, parent)) return true;
                current = parent;
            }
        }
        case 20:
        case 21:
        case 53:
        // These hold at any node because they do their work elsewhere: Apply copies the node of a
        // kind 20 item, and the index notes kind 23 for the search.
        case 23: return true;
        case 22: return ChildCountHolds(text, node);
        case 25: {
            // Each try starts the list anew, so it describes the node tested last.
            collected_.clear();
            collectedText_ = text;
            // A phrase the node begins never reaches past the clause it stands in: the number
            // that opens a relative clause does not begin the noun phrase the clause qualifies.
            for (GenerationNode* current = node; IsFirstChild(current);) {
                current = current->backLink;
                if (IsPOSCodeInClass(4, current->categoryCode)) break;
                if (MatchesCategoryText(text, current)) collected_.push_back(current);
            }
            return !collected_.empty();
        }
        case 26: {
            // Climbs from a node that ends its parents and looks for one of the collected nodes. A
            // hit is a phrase that begins at the node of the kind 25 test and ends here; the
            // lowest one is taken.
            for (GenerationNode* current = node; current->nextSibling == nullptr;) {
                current = Parent(current);
                if (current == nullptr) break;
                if (!MatchesCategoryText(collectedText_, current)) continue;
                for (GenerationNode* candidate : collected_) {
                    if (candidate == current) {
                        remembered_ = candidate;
                        return true;
                    }
                }
            }
            return false;
        }
        case 27: return MatchesGlob(text, node->text ? std::string_view(*node->text) : std::string_view());
        case 50:
        case 51:
        case 52: return NodeSatisfiesFeatureCodes(*node, item.kind - 50, text);
        // A test of an unknown kind fails, so a rule that contains one cannot match.
        default: return false;
    }
}

// Items are tested in table order and the first failure ends the test. The order matters, since
// kind 26 reads what kind 25 has left.
bool RuleMatcher::ElementHolds(std::size_t k, GenerationNode* node) {
    for (const RuleItem& item : table_.Items(elements_[k])) {
        if (!item.IsAction() && !MatchItem(node, item)) return false;
    }
    return true;
}

// An element of mode 3 is offered again after each match, with repeat set; any other hands over to
// the next element.
bool RuleMatcher::RestMatches(GenerationNode* node, std::size_t k) {
    const RuleElement& element = elements_[k];
    if (element.SearchMode() == 3) return MatchElements(node, k, element.OverlapMark(), true);
    return MatchElements(node, k + 1, element.OverlapMark(), false);
}

// Finds nodes for element k and those after it, searching on from the previous node. Modes 0 and 3
// try the next node alone, modes 1 and 2 search on through the tree, and mode 2 stays within the
// clause. The mark is the overlap mark of the element matched before. A failed branch takes back
// its slot, so the caller can try the next candidate.
bool RuleMatcher::MatchElements(GenerationNode* previous, std::size_t k, int mark, bool repeat) {
    if (k == elements_.size()) return true;
    const RuleElement& element = elements_[k];
    int mode = element.SearchMode();
    // Two elements may share a node when the earlier one has mark 2 or this one has mark 1. A
    // repeated element must move on, or it would match the same node without end.
    bool selfAllowed = !repeat && (mark == 2 || element.OverlapMark() == 1);
    if (mode == 3) {
        slots_[k] = nullptr;
        // Tries to do without a further match first, so a repeated element takes as few nodes as
        // the rest of the rule allows.
        if (MatchElements(previous, k + 1, mark, false)) return true;
    }
    // Nothing follows the top of the tree, so without overlap there is no candidate left.
    if (!selfAllowed && Parent(previous) == nullptr) return false;
    auto tryCandidate = [&](GenerationNode* candidate) {
        if (!ElementHolds(k, candidate)) return false;
        if (mode != 3) slots_[k] = candidate;
        if (RestMatches(candidate, k)) return true;
        if (mode != 3) slots_[k] = nullptr;
        return false;
    };
    if (selfAllowed && tryCandidate(previous)) return true;
    // The index numbers elements over the whole table, so the rule's first element is added to k.
    const bool seesSkip = scan_.Index().SeesSkip(rule_.firstElement + k);
    auto passedOver = [&](const GenerationNode* node) {
        // Such a node is still tried as a candidate; when it fails, the search goes on behind it
        // without entering it, even in modes 0 and 3, which otherwise stop at the first node.
        return node->categoryCode == kCatCLOSEQ || node->categoryCode == kCatGONE || node->categoryCode == kCatOPENQ ||
               (node->categoryCode == kCat5Skip && !seesSkip);
    };
    GenerationNode* const previousParent = Parent(previous);
    int clauseDepth = 0;
    // Next in document order without descending; adjusts the clause depth on climbing.
    auto nextAfter = [&](GenerationNode* node) -> GenerationNode* {
        while (node != nullptr && node->nextSibling == nullptr) {
            node = Parent(node);
            if (node == nullptr) return nullptr;
            // Climbing out of a clause lowers the depth, and below 0 the search has left the
            // clause it started in. The previous node's parent does not count when both have the
            // same category.
            if (mode == 2 && IsPOSCodeInClass(4, node->categoryCode) &&
                !(node == previousParent && node->categoryCode == previous->categoryCode)) {
                if (--clauseDepth < 0) return nullptr;
            }
        }
        return node != nullptr ? node->nextSibling : nullptr;
    };
    GenerationNode* candidate = nextAfter(previous);
    while (candidate != nullptr) {
        // In mode 2 a clause met on the way is itself a candidate, but the nodes inside it are
        // walked without being tried, because the depth is then above 0.
        if ((mode != 2 || clauseDepth == 0) && tryCandidate(candidate)) return true;
        if (passedOver(candidate)) {
            candidate = nextAfter(candidate);
        } else if (mode == 0 || mode == 3) {
            return false;
        } else if (candidate->firstChild != nullptr) {
            if (mode == 2 && IsPOSCodeInClass(4, candidate->categoryCode)) ++clauseDepth;
            candidate = candidate->firstChild;
        } else {
            candidate = nextAfter(candidate);
        }
    }
    return false;
}

// Clears what the last try left, so one matcher can serve many start nodes. Element 0 is tested on
// the candidate itself and its search mode is not read. The rule must have at least one element.
bool RuleMatcher::MatchAt(GenerationNode* candidate) {
    std::fill(slots_.begin(), slots_.end(), nullptr);
    remembered_ = nullptr;
    collected_.clear();
    if (!ElementHolds(0, candidate)) return false;
    slots_[0] = candidate;
    return MatchElements(candidate, 1, elements_[0].OverlapMark(), false);
}

// Gives the caller a node to own. Kind 21 hands out capture n, counted from 1, and empties its
// place so that it goes into the tree once and Apply does not delete it. A second use, or a text
// that is no number from 1 to 5, gives null.
GenerationNode* NewRuleNode(std::vector<GenerationNode*>& captures, const RuleItem& item) {
    if (item.kind != 21) return new GenerationNode();
    int n = std::atoi(item.text.c_str());
    if (n < 1 || n > static_cast<int>(captures.size())) return nullptr;
    GenerationNode* node = captures[n - 1];
    captures[n - 1] = nullptr;
    return node;
}

// Sets the contents back field by field; the links to parent and siblings are not among them,
// because MakeGone keeps the node in its place. A new field of the node needs a line here.
void ResetToBlank(GenerationNode* node) {
    DestroyContents(node);
    node->categoryCode = 0;
    std::memset(node->featureStrings, 0, sizeof node->featureStrings);
    node->flags = 0;
    node->inflectionBits = 0;
    node->generationRule = 0;
    node->spanLength = 0;
    node->lastWord = 0;
    node->forestNode = nullptr;
    node->targetStart = node->targetEnd = kNoTextOffset;
    node->sourceStart = node->sourceEnd = kNoTextOffset;
    node->text.reset();
    node->caseFrameText.reset();
    node->conjugationClass = 0;
    node->baseConjugationClass = 0;
    node->entryPair.reset();
    for (SemanticSlot& slot : node->semanticSlots) slot.Clear();
    node->reserved1 = node->reserved2 = 0;
}

void RuleMatcher::MakeGone(GenerationNode* a, GenerationNode*& resume) {
    // What pointed into the deleted children now points at the node itself.
    for (GenerationNode*& slot : slots_) {
        if (slot != nullptr && slot != a && IsDescendantOrSelf(slot, a)) slot = a;
    }
    if (remembered_ != nullptr && remembered_ != a && IsDescendantOrSelf(remembered_, a)) remembered_ = a;
    if (resume != nullptr && resume != a && IsDescendantOrSelf(resume, a)) resume = a;
    // The redirection has to come before the deletion, as it follows the links of the nodes about
    // to go.
    for (GenerationNode*& node : collected_) {
        if (node != a && IsDescendantOrSelf(node, a)) node = a;
    }
    if (a->firstChild != nullptr) DeleteSubtree(DetachFirstChild(a));
    ResetToBlank(a);
    // Set after the reset, which would put the category back to 0.
    a->categoryCode = kCatGONE;
}

void RuleMatcher::ApplyAction(std::size_t k, const RuleItem& item, std::vector<GenerationNode*>& captures,
                              GenerationNode*& resume) {
    GenerationNode* a = slots_[k];
    // The offset runs from -16 to 15: a stored 29 reads as -3, which in mode 1 means three back.
    int offset = item.NavigationOffset();
    switch (item.NavigationMode()) {
        case 0:
            if (a != nullptr && offset > 0) a = Up(a, offset);
            break;
        case 1:
            if (a != nullptr && offset > 0) a = Forward(a, offset);
            if (a != nullptr && offset < 0) a = Back(a, -offset);
            break;
        case 2:
            if (a != nullptr && Parent(a) != nullptr) a = Forward(FirstSibling(a), offset);
            break;
        case 3:
            if (a != nullptr && Parent(a) != nullptr) a = Forward(FirstSibling(a), -offset);
            break;
        // Does not depend on the slot, so it also works for a mode 3 element, whose slot is null.
        case 4: a = remembered_; break;
        default: break;
    }
    // A navigation that leads nowhere drops this one action; the rule's other actions still run.
    if (a == nullptr) return;
    // The element's next action starts from this node, so the steps of several actions add up.
    slots_[k] = a;
    if ((item.flags & (kItemInsertAfter | kItemInsertBefore)) != 0) {
        bool before = (item.flags & kItemInsertBefore) != 0;
        if (before && a->backLink == nullptr) return;  // nowhere to put it
        GenerationNode* s = NewRuleNode(captures, item);
        if (s == nullptr) return;  // capture already used: nothing changes
        if (before) {
            InsertBefore(a, s);
        } else {
            InsertionPoint{a, InsertionPoint::kAfter}.Insert(s);
        }
        a = s;
        // The items that follow act on the inserted node, which is how it gets its category and
        // text.
        slots_[k] = s;
    }
    const std::string& text = item.text;
    switch (item.kind) {
        case 1:
            // A node made GONE is one later rules may look for, as any category set here.
            scan_.AddWord(kTrieCategories, text);
            if (text == "GONE") {
                // The top of the tree has no back link and is left as it is.
                if (a->backLink != nullptr) MakeGone(a, resume);
            } else {
                // Code 0 means the name is unknown, and the node keeps its category. The word was
                // reported all the same; an extra feature bit costs a search at most.
                if (std::int32_t code = CategoryCodeOfName(text); code != 0) a->categoryCode = code;
            }
            break;
        case 2: {
            char* features = a->featureStrings[item.secondValue];
            // Writes over the string without lengthening it: &&P turns 3SX into 3SP and leaves an
            // empty string empty.
            for (std::size_t i = 0; i < text.size() && features[i] != '\0'; ++i) {
                if (!IsWildcardFeature(text[i])) features[i] = text[i];
            }
            break;
        }
        case 11:
            scan_.AddWord(kTrieJapaneseCategories, text);
            if (std::int32_t code = JapaneseCategoryCodeOfName(text); code != 0) a->conjugationClass = code;
            break;
        case 12: {
            std::string word = a->text.value_or("");
            std::uint16_t missing = 0;
            std::size_t place = EndingStart(word, text, missing);
            // The count is in characters: a double-byte replacement is never cut inside
            // a character, and a word that ends otherwise gets nothing of it.
            std::string replacement(AfterCharacters(item.secondText, missing));
            word = word.substr(0, place) + replacement;
            scan_.AddWord(kTrieTexts, word);
            SetBufferText(a->text, word);
            break;
        }
        case 13:
            // With gloms switched off the node keeps the text it had.
            if (!scan_.Options().showGloms && text == kGlomMark) break;
            scan_.AddWord(kTrieTexts, text);
            SetBufferText(a->text, text);
            break;
        case 14:
        case 15:
        case 17:
        case 18:
        case 24:
        case 25:
        case 26:
        case 28:
        case 53: {
            // All the kinds above set an inflection mark; the number comes from the text, not from
            // the kind. A text that is no number reads as 0 and sets nothing.
            int mark = std::atoi(text.c_str());
            if (mark >= 1 && mark <= 6) a->inflectionBits |= GenerationNode::MarkBit(mark);
            break;
        }
        case 19: {
            std::string word = a->text.value_or("");
            // A word that does not start with the text stays as it was, and the mismatch is put
            // into the diagnostic texts.
            if (word.compare(0, text.size(), text) == 0) {
                word = item.secondText + word.substr(text.size());
            } else {
                SetDiagnosticTexts("In synthesis, word " + word + " should start with " + text + " but does not",
                                   word + ", " + text);
            }
            scan_.AddWord(kTrieTexts, word);
            SetBufferText(a->text, word);
            break;
        }
        case 27: {
            // When the pattern does not match, the result is the old text, so the node is
            // unchanged.
            std::string result = PatternReplace(text, item.secondText, a->text.value_or(""));
            scan_.AddWord(kTrieTexts, result);
            SetBufferText(a->text, result);
            break;
        }
        default: break;
    }
}

// Works in two passes: the first copies the captured nodes, the second runs the actions. The
// copies must come first so that they show the tree as it was matched. The caller's resume pointer
// moves when its node is deleted.
void RuleMatcher::Apply(GenerationNode*& resume) {
    std::vector<GenerationNode*> captures(5, nullptr);
    for (std::size_t k = 0; k < elements_.size(); ++k) {
        GenerationNode* node = slots_[k];
        if (node == nullptr) continue;
        for (const RuleItem& item : table_.Items(elements_[k])) {
            if (item.kind != 20) continue;
            int n = std::atoi(item.text.c_str());
            if (n < 1 || n > 5) continue;
            GenerationNode* next = node->nextSibling;
            // The sibling link is cut while copying so that the copy cannot take the following
            // siblings along, and is put back right after.
            node->nextSibling = nullptr;
            GenerationNode* copy = DeepCopy(node);
            node->nextSibling = next;
            // When two items use the same number the later copy wins, and the earlier one is freed
            // here.
            if (captures[n - 1] != nullptr) DeleteSubtree(captures[n - 1]);
            captures[n - 1] = copy;
        }
    }
    for (std::size_t k = 0; k < elements_.size(); ++k) {
        for (const RuleItem& item : table_.Items(elements_[k])) {
            if (item.IsAction()) ApplyAction(k, item, captures, resume);
        }
    }
    // Captures no action has inserted still belong to this method and are freed.
    for (GenerationNode* capture : captures) {
        if (capture != nullptr) DeleteSubtree(capture);
    }
}

GenerationNode* DeepestFirst(GenerationNode* node) {
    while (node->firstChild != nullptr) node = node->firstChild;
    return node;
}

// Post-order: after a node, the deepest first descendant of its next sibling, else its parent.
GenerationNode* NextPostOrder(GenerationNode* node, const GenerationNode* root) {
    // Checked first, so that the walk ends at the root and does not go on to what may lie beside
    // or above it.
    if (node == root) return nullptr;
    if (node->nextSibling != nullptr) return DeepestFirst(node->nextSibling);
    return Parent(node);
}

// Uses the same trie sets as the actions do when they report a new word, so prerequisites mean the
// same before and after a change.
void RuleScan::FillFeatureSet(GenerationNode* root) {
    features_.Clear();
    for (GenerationNode* node = root; node != nullptr; node = NextInPreOrder(node)) {
        features_.AddSemanticNames(*node, table_.tries[kTrieSemanticNames]);
        AddWord(kTrieCategories, CategoryNameOf(node->categoryCode));
        if (std::optional<std::string> key = EntryKeyOf(*node)) AddWord(kTrieEntryKeys, *key);
        if (std::optional<std::string> key = BaseFormKeyOf(*node)) AddWord(kTrieBaseFormKeys, *key);
        AddWord(kTrieJapaneseCategories, JapaneseCategoryNameOf(node->conjugationClass));
        if (node->text) AddWord(kTrieTexts, *node->text);
    }
}

bool RuleScan::OptionsHold(const TransferRule& rule) const {
    const auto& values = options_.values;
    // Each flag is a demand, not an alternative: a rule with two politeness flags cannot hold,
    // since values[0] is one number.
    if ((rule.ruleFlags & kRuleDesu) != 0 && values[0] != 22) return false;
    if ((rule.ruleFlags & kRuleDa) != 0 && values[0] != 21) return false;
    if ((rule.ruleFlags & kRuleDearu) != 0 && values[0] != 23) return false;
    if ((rule.ruleFlags & kRuleMode0) != 0 && values[1] != 0) return false;
    if ((rule.ruleFlags & kRuleMode1) != 0 && values[1] != 1) return false;
    // Per option: the values its set bits allow; an option with bits must have one of them.
    if (const std::array<std::uint32_t, 30>* allowedValues = index_.AllowedOptionValues(
            static_cast<std::size_t>(&rule - table_.rules.data()))) {
        const std::array<std::uint32_t, 30>& allowed = *allowedValues;
        // Options 0 and 1 are left out because the rule flags above test them.
        for (int option = 2; option < 30; ++option) {
            if (allowed[option] == 0) continue;
            std::int32_t value = values[option];
            // The range is checked before the shift, which is undefined for a negative count or
            // one above 31. Such a value fails every restricted option.
            if (value < 0 || value > 31 || (allowed[option] & (1u << value)) == 0) return false;
        }
    }
    for (int k = 0; k < 20; ++k) {
        // Bit k asks that byte k is not 0. Bit 5, for example, looks at the second lowest byte of
        // option 31.
        if ((rule.optionBytes >> k) & 1u && options_.OptionByte(k) == 0) return false;
    }
    return true;
}

// All prerequisites up to the first 0 must be set. Bits are not taken back when a node goes, so
// this can let through a rule that no longer fits, and the match then fails.
bool RuleScan::RuleApplies(const TransferRule& rule) const {
    for (std::uint16_t bit : rule.prerequisites) {
        if (bit == 0) break;
        if (!features_.IsSet(bit)) return false;
    }
    return OptionsHold(rule);
}

void RuleScan::Gather(GenerationNode* root) {
    // Rules that change nothing share one gathering, which keeps the many rules without a match
    // cheap.
    if (!treeChanged_) return;
    treeCategories_.Clear();
    preOrder_.clear();
    for (GenerationNode* node = root; node != nullptr; node = NextInPreOrder(node)) {
        const std::size_t slot = CategorySet::SlotOf(node->categoryCode);
        treeCategories_.Add(slot);
        preOrder_.emplace_back(node, slot);
    }
    treeChanged_ = false;
    postOrderStale_ = true;
}

void RuleScan::GatherPostOrder(GenerationNode* root) {
    // Must come before the stale test, because Gather is what marks the post-order stale after a
    // change.
    Gather(root);
    if (!postOrderStale_) return;
    postOrder_.clear();
    for (GenerationNode* node = DeepestFirst(root); node != nullptr; node = NextPostOrder(node, root))
        postOrder_.emplace_back(node, CategorySet::SlotOf(node->categoryCode));
    postOrderStale_ = false;
}

bool RuleScan::TreeHasCategory(GenerationNode* root, const CategorySet& categories) {
    Gather(root);
    return treeCategories_.Intersects(categories);
}

void RuleScan::Run(GenerationNode* root, const TransferRule& rule, const CategorySet* firstCategories) {
    // Made at the first node that may start a match: most rules find none.
    std::optional<RuleMatcher> matcher;
    const bool postOrder = (rule.ruleFlags & kRulePostOrder) != 0;
    int applications = 0;
    auto next = [&](GenerationNode* node) { return postOrder ? NextPostOrder(node, root) : NextInPreOrder(node); };
    const std::size_t ruleIndex = static_cast<std::size_t>(&rule - table_.rules.data());
    auto mayStart = [&](std::size_t slot, const GenerationNode* node) {
        return (firstCategories == nullptr || firstCategories->Has(slot)) &&
               index_.FirstMayHaveJapaneseCategory(ruleIndex, node->conjugationClass);
    };
    // Applies the rule where it matches; the search goes on after the node it leaves in candidate.
    auto applied = [&](GenerationNode*& candidate) {
        if (!matcher) matcher.emplace(table_, rule, *this);
        if (!matcher->MatchAt(candidate)) return false;
        GenerationNode* resume = candidate;
        // Set before the actions, so the next rule gathers the tree anew.
        treeChanged_ = true;
        matcher->Apply(resume);
        // Apply may have deleted the matched node; resume then names the GONE node that took its
        // place, and the walk can go on from there.
        candidate = resume;
        ++applications;
        return true;
    };
    // Until the rule first changes the tree, the nodes gathered in order are the nodes to try.
    if (postOrder)
        GatherPostOrder(root);
    else
        Gather(root);
    GenerationNode* candidate = nullptr;
    const std::vector<GatheredNode>& order = postOrder ? postOrder_ : preOrder_;
    std::size_t j = 0;
    for (; j < order.size(); ++j) {
        if (!mayStart(order[j].slot, order[j].node)) continue;
        candidate = order[j].node;
        // From here on the gathered list may name deleted nodes, so it is left at the first
        // application.
        if (applied(candidate)) break;
    }
    if (j == order.size() || applications >= kMaxApplicationsPerRule) return;
    // Goes on by the links of the live tree and looks each category up afresh. Nodes the rule has
    // just made can be reached again, which is what the limit on applications guards against.
    for (candidate = next(candidate); candidate != nullptr; candidate = next(candidate)) {
        if (!mayStart(CategorySet::SlotOf(candidate->categoryCode), candidate)) continue;
        if (applied(candidate) && applications >= kMaxApplicationsPerRule) return;
    }
}

}  // namespace

// A star at the front compares the end of the value; a star further on accepts whatever follows,
// and the pattern behind it is not read. N* takes NP, while N alone does not. The index counts on
// a pattern without a star being plain equality.
bool MatchesNamePattern(std::string_view text, std::string_view value) {
    if (!text.empty() && text.front() == '*') return SjisEndsWithOnBoundary(value, text.substr(1));
    for (std::size_t i = 0;; ++i) {
        if (i < text.size() && text[i] == '*') return true;
        if (i == text.size() || i == value.size()) return i == text.size() && i == value.size();
        if (text[i] != value[i]) return false;
    }
}

// Compares position by position, with C standing for both P and S on either side. 3S holds for
// 3CM, because S accepts C and the features may be longer than the text. A text longer than the
// features fails.
bool MatchesFeaturePositions(std::string_view text, std::string_view features) {
    std::size_t i = 0;
    for (; i < text.size() && i < features.size(); ++i) {
        char t = text[i];
        char f = features[i];
        if (IsWildcardFeature(t)) continue;
        if (t == 'C' && (f == 'C' || f == 'P' || f == 'S')) continue;
        if (t == 'P' && (f == 'P' || f == 'C')) continue;
        if (t == 'S' && (f == 'S' || f == 'C')) continue;
        if (t != f) return false;
    }
    return i == text.size();
}

bool MatchesGlob(std::string_view glob, std::string_view value) { return GlobFrom(glob, 0, value, 0, nullptr); }

// Rewrites a value through the captures of the glob: a*c with the template x\1y turns abbc into
// xbby. A value the glob does not match comes back unchanged.
std::string PatternReplace(std::string_view glob, std::string_view templateText, std::string_view value) {
    std::vector<std::string_view> captures;
    if (!GlobFrom(glob, 0, value, 0, &captures)) return std::string(value);
    std::string out;
    for (std::size_t i = 0; i < templateText.size();) {
        if (templateText[i] == '\\' && i + 1 < templateText.size()) {
            char c = templateText[i + 1];
            if (c >= '1' && c <= '9') {
                std::size_t n = static_cast<std::size_t>(c - '1');
                if (n < captures.size()) {
                    out.append(captures[n]);
                } else {
                    // A reference past the last capture writes its digit: \3 with one capture
                    // gives 3.
                    out += c;
                }
                i += 2;
                continue;
            }
            // Before any other character the backslash is dropped and that character is copied as
            // it stands.
            ++i;
        }
        std::size_t length = SjisCharLength(templateText, i);
        out.append(templateText.substr(i, length));
        i += length;
    }
    return out;
}

// Decides whether the rules behind the scan limit take part. The cast is needed because the tree
// walk takes a node that may be changed; nothing is written here.
bool TreeHasNumberCategory(const GenerationNode* root) {
    for (const GenerationNode* node = root; node != nullptr; node = NextInPreOrder(const_cast<GenerationNode*>(node))) {
        if (CategoryNameOf(node->categoryCode).find("NUMBER") != std::string_view::npos) return true;
    }
    return false;
}

// Returns how many rules of the table were in range, not how many were applied. An empty tree
// gives 0.
std::size_t SelectRulesFromTable(GenerationNode* root, bool singleElementOnly, const TransferRuleTable& table,
                                 std::size_t recordCount, std::size_t scanLimit, const TransferOptions& options) {
    if (root == nullptr) return 0;
    recordCount = std::min(recordCount, table.rules.size());
    const std::size_t end = TreeHasNumberCategory(root) ? recordCount : std::min(recordCount, scanLimit);
    std::optional<TransferRuleIndex> ownIndex;
    // A table that did not come from Load has no index, so one is built for this call alone.
    if (table.index == nullptr) ownIndex.emplace(table);
    const TransferRuleIndex& index = table.index != nullptr ? *table.index : *ownIndex;
    RuleScan scan(table, index, options);
    scan.FillFeatureSet(root);
    // Only the rules whose first prerequisite occurs are visited, still in
    // table order; a rule that changes the tree may add words and categories,
    // and with them candidates further on.
    std::vector<std::uint64_t> candidates;
    index.AddCandidates(candidates, scan.Features());
    scan.NoteNewFeatures();
    // The end is at most the number of rules, so w stays inside the mask.
    for (std::size_t w = 0; w * 64 < end; ++w) {
        // The word is read again on each turn, because the rule just run may have added candidates
        // to it.
        while (std::uint64_t bits = candidates[w]) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            // Clears the lowest set bit, the rule about to be visited, so it is done even if one
            // of the checks below turns it away.
            candidates[w] &= bits - 1;
            if (i >= end) break;
            const TransferRule& rule = table.rules[i];
            if (singleElementOnly && rule.elementCount > 1) continue;
            // Being a candidate proves the first prerequisite alone; the others and the options
            // are checked now, against the bits set so far.
            if (!scan.RuleApplies(rule)) continue;
            const CategorySet* first = index.FirstCategories(i);
            if (first != nullptr && !scan.TreeHasCategory(root, *first)) continue;
            scan.Run(root, rule, first);
            std::vector<std::uint16_t>& added = scan.AddedFeatures();
            if (added.empty()) continue;
            // Adds all the rules keyed by the new bit, including ones already passed, which the
            // lines below take out again.
            for (std::uint16_t bit : added) index.AddCandidatesOf(bit, candidates);
            added.clear();
            // Rules up to this one are done: only later ones may join.
            for (std::size_t v = 0; v < w; ++v) candidates[v] = 0;
            // Two shifts, because a single one by 64 would be undefined when i % 64 is 63. For
            // rule 70 this keeps bits 7 to 63 of word 1.
            candidates[w] &= ~std::uint64_t{0} << (i % 64) << 1;
        }
    }
    return end;
}

// Runs the built-in table over the tree; its first use in the program also loads that table, which
// can throw if the data is malformed.
std::size_t SelectTransferRules(GenerationNode* root, const TransferOptions& options, bool singleElementOnly) {
    const TransferRuleTable& table = BuiltInTransferRules();
    return SelectRulesFromTable(root, singleElementOnly, table, table.rules.size(), table.scanLimit, options);
}

}  // namespace mv

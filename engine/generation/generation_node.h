#pragma once
// The Japanese side of a sentence: a first-child / next-sibling tree of
// GenerationNode records with one back link per node (to the parent for a
// first child, to the previous sibling otherwise).
//
// Ownership runs along the links: a node owns its texts, its entry pair, its
// whole first-child subtree and the chain of siblings that follow it. A node's
// destructor frees only its own contents; trees are freed with DeleteSubtree
// (or held by a GenerationTree). forestNode points into the sentence's
// analysis and is never freed here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dictionary/entry_pair_handles.h"
#include "engine/dictionary/semantic_slot.h"

namespace mv {

struct ForestNode;  // a node of the sentence's parse forest (analysis)

// Bits of GenerationNode::flags.
enum GenerationNodeFlag : std::uint16_t {
    kNodePrimed = 0x0001,             // intermediate projection ("NP'")
    kNodeFromGrammar = 0x0004,        // made by the generation grammar
    kNodeLexical = 0x0008,            // entryPair holds the dictionary choice
    kNodeNameSpan = 0x0010,           // may be shown in English
    kNodeRememberedPriority5 = 0x0020,
    kNodeKeepSource = 0x0040,         // the English text of the span is the text
    kNodeRememberedNotOwn = 0x0080,
};

inline constexpr std::uint16_t kNoTextOffset = 0xFFFF;  // extents not known or not written
inline constexpr std::uint16_t kNoGenerationRule = 0xFFFF;

// Semantic slot positions.
enum GenerationSlot : int { kSlotN = 0, kSlotSubj = 1, kSlotObj1 = 2, kSlotObj2 = 3 };

struct GenerationNode {
    static constexpr int kFeatureStringCount = 3;
    static constexpr int kFeatureStringSize = 101;  // 100 characters and the NUL
    static constexpr int kSemanticSlotCount = 4;

    // A blank node (see the field defaults).
    GenerationNode() = default;
    ~GenerationNode() = default;
    GenerationNode(const GenerationNode&) = delete;
    GenerationNode& operator=(const GenerationNode&) = delete;

    GenerationNode* nextSibling = nullptr;
    GenerationNode* firstChild = nullptr;
    GenerationNode* backLink = nullptr;

    // Grammar category; codes of 15000 and above have no name of their own.
    std::int32_t categoryCode = 0;
    // One character per feature position, "_" where unset; NUL-terminated.
    char featureStrings[kFeatureStringCount][kFeatureStringSize] = {};

    std::uint16_t flags = 0;
    // Bits 15..10: transfer marks 1..6 (mark 1 is bit 15).
    std::uint16_t inflectionBits = 0;
    std::uint16_t generationRule = 0;  // kNoGenerationRule = none
    std::uint16_t spanLength = 0;      // last word index minus first word index
    std::uint16_t lastWord = 0;

    ForestNode* forestNode = nullptr;  // not owned

    // Byte offsets in the generated Japanese text.
    std::uint16_t targetStart = kNoTextOffset;
    std::uint16_t targetEnd = kNoTextOffset;
    // Character offsets of the English span in the source sentence.
    std::uint16_t sourceStart = kNoTextOffset;
    std::uint16_t sourceEnd = kNoTextOffset;

    // Shift-JIS; absent rather than empty when the node has none.
    std::optional<std::string> text;
    std::optional<std::string> caseFrameText;

    std::int32_t conjugationClass = 0;      // Japanese category number
    std::int32_t baseConjugationClass = 0;  // as first set from the dictionary

    std::unique_ptr<EntryPairHandles> entryPair;
    SemanticSlot semanticSlots[kSemanticSlotCount];  // "N", "SUBJ", "OBJ1", "OBJ2"

    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;

    int FirstWord() const { return static_cast<int>(lastWord) - static_cast<int>(spanLength); }
    bool HasFlag(std::uint16_t bit) const { return (flags & bit) != 0; }
    // Mark 1..6 of the transfer rules.
    static constexpr std::uint16_t MarkBit(int mark) { return static_cast<std::uint16_t>(0x8000u >> (mark - 1)); }

    std::string_view FeatureString(int group) const { return featureStrings[group]; }
    // Cut to 100 characters.
    void SetFeatureString(int group, std::string_view features);
};

// Frees a whole tree (its root's following siblings too) with DeleteSubtree.
struct GenerationTreeDeleter {
    void operator()(GenerationNode* root) const;
};
using GenerationTree = std::unique_ptr<GenerationNode, GenerationTreeDeleter>;

// ---- links; each keeps the back links consistent -------------------------

// The previous first child is not unlinked; callers detach it first. Returns child.
GenerationNode* SetFirstChild(GenerationNode* node, GenerationNode* child);
// The previous next sibling is not unlinked. Returns next.
GenerationNode* SetNextSibling(GenerationNode* node, GenerationNode* next);
GenerationNode* DetachFirstChild(GenerationNode* node);
GenerationNode* DetachNextSibling(GenerationNode* node);

bool IsFirstChild(const GenerationNode* node);
GenerationNode* Parent(const GenerationNode* node);
// The node before this one among its siblings, or null for a first child or a root.
GenerationNode* PreviousSibling(const GenerationNode* node);

// Puts newNode in node's place and node after it. Node must have a back link.
// Returns the node that now links to newNode.
GenerationNode* InsertBefore(GenerationNode* node, GenerationNode* newNode);

struct InsertionPoint {
    enum Mode : int { kFirstChild = 0, kBefore = 1, kAfter = 2 };
    GenerationNode* anchor = nullptr;
    int mode = kFirstChild;

    // kFirstChild: newNode becomes the anchor's first child, ahead of the old one.
    // kBefore: as InsertBefore(anchor, newNode). kAfter: newNode follows the anchor.
    // Returns the displaced node: the old first child, the anchor, or the
    // anchor's old next sibling (null when there was none).
    GenerationNode* Insert(GenerationNode* newNode) const;
};

// Hangs `other` (a detached node) beside a copy of the node: the copy takes over
// the node's children, and the node gets exactly two children, [other, copy]
// when otherFirst, else [copy, other]. The node loses its word: lexical and
// name-span flags, texts and entry pair go, its conjugation class becomes 0.
// Returns the copy.
GenerationNode* Split(GenerationNode* node, GenerationNode* other, bool otherFirst);

// ---- copy and delete ------------------------------------------------------

// Everything but the links (the destination's become null); texts and entry
// pair are copied.
void CopyContents(GenerationNode* destination, const GenerationNode* source);
// Null for null. Copies the node, its subtree and the siblings that follow it.
GenerationNode* DeepCopy(const GenerationNode* node);
// Frees both texts and the entry pair.
void DestroyContents(GenerationNode* node);
// Deletes the node's subtree and the siblings that follow it, unlinks the node
// from its back link and frees it. Null is a no-op.
void DeleteSubtree(GenerationNode* node);

// ---- navigation (stops quietly at the edges) ------------------------------

GenerationNode* Up(GenerationNode* node, int n);
GenerationNode* Forward(GenerationNode* node, int n);
GenerationNode* Back(GenerationNode* node, int n);
// The first child of the node's parent; the node must have a parent or be a first child.
GenerationNode* FirstSibling(GenerationNode* node);
// Appends the word nodes (lexical, with an entry) of the chain and its subtrees, in order.
void CollectLexicalNodes(GenerationNode* chain, std::vector<GenerationNode*>& out);

// ---- texts ----------------------------------------------------------------

// Replaces the buffer with a copy of the text; returns the text's length + 1.
std::size_t SetBufferText(std::optional<std::string>& buffer, std::string_view text);
// Makes room for `extra` after the node's text (an empty text when it had none).
void ReserveText(GenerationNode* node, std::string_view extra);

}  // namespace mv

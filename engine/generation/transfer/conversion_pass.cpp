/*
 * Reorders the children of each phrase by running the conversion steps of its generation rule,
 * bottom up over the tree. RunConversionPass walks the tree, ApplyRuleConversions picks the steps
 * of the pass and the node each one works on, and ApplyConversionCode takes that node's children
 * off, rearranges, wraps or drops them by the code's record, and hangs the result back. Nodes
 * taken off the tree must be attached again or deleted before the code returns.
 */
#include "engine/generation/transfer/conversion_pass.h"

#include <algorithm>
#include <vector>

#include "engine/base/diagnostic_text_buffers.h"
#include "engine/generation/generation_node.h"
#include "engine/generation/transfer/conversion_codes.h"
#include "engine/generation/transfer/node_names.h"
#include "engine/generation/transfer/tree_edits.h"

namespace mv {
namespace {

bool FromGrammar(const GenerationNode* node) { return node->HasFlag(kNodeFromGrammar); }

// Pre-order from the node's first child among grammar-made nodes (descending
// only into their children): the first of the category not used yet.
GenerationNode* FindTarget(GenerationNode* first, int category, const std::vector<GenerationNode*>& used) {
    for (GenerationNode* node = first; node != nullptr; node = node->nextSibling) {
        if (!FromGrammar(node)) continue;
        if (node->categoryCode == category && std::find(used.begin(), used.end(), node) == used.end()) return node;
        if (GenerationNode* found = FindTarget(node->firstChild, category, used)) return found;
    }
    return nullptr;
}

void DeleteAll(const std::vector<GenerationNode*>& nodes) {
    for (GenerationNode* node : nodes) {
        if (node != nullptr) DeleteSubtree(node);
    }
}

// The children are already off the node when a code is refused, so they are deleted here and the
// node is left childless. The format must contain %d, since its position is used unchecked.
void Refuse(const char* format, int code, const std::vector<GenerationNode*>& children) {
    std::string message(format);
    message.replace(message.find("%d"), 2, std::to_string(code));
    SetDiagnosticTexts(message, std::to_string(code));
    DeleteAll(children);
}

// Moves W's contents and children into a copy that becomes W's only child;
// W no longer stands for a word.
void PushDown(GenerationNode* w) {
    // The copy is made and given the children before w is cleared, so the word lives on one level
    // down.
    auto* copy = new GenerationNode();
    CopyContents(copy, w);
    AppendChildren(copy, DetachChildren(w));
    SetFirstChild(w, copy);
    w->text.reset();
    w->caseFrameText.reset();
    w->conjugationClass = 0;
    w->entryPair.reset();
    w->flags = static_cast<std::uint16_t>(w->flags & ~(kNodeLexical | kNodeNameSpan));
}

}  // namespace

// With entries A B C D, wrapCount 2 and topLevelCount 0, top is 1 and wrapped is 2: B and C go
// inside A after its own children, and D follows A under the node. With wrapCount -2 they go in
// before A's own children. With topLevelCount 1 the wrapped term is B, and C and D go inside it.
void ApplyConversionCode(GenerationNode* node, int code, const BracedSourceText& sourceText) {
    const ConversionCodeDef* def = FindConversionCode(code);
    if (def == nullptr) return;
    // Tested before the counts below, which would take 99 as a demand for that many children.
    if (def->terms == kSourceTextTerms) {
        std::string text = sourceText ? sourceText(node->FirstWord(), node->lastWord) : std::string();
        SetBufferText(node->text, text);
        DeleteAll(DetachChildren(node));
        return;
    }
    std::vector<GenerationNode*> children = DetachChildren(node);
    if (children.size() < def->terms) return Refuse("Data lacks enough terms for conv code %d", code, children);
    if (children.size() > def->terms && !def->extraAllowed) return Refuse("Too many data terms for conv code %d", code, children);
    std::vector<GenerationNode*> terms(children.begin(), children.begin() + def->terms);
    std::vector<GenerationNode*> extra(children.begin() + def->terms, children.end());
    std::vector<GenerationNode*> entries;
    for (const std::uint16_t* out = def->outputs; *out != 0; ++out) {
        if (*out == kConversionNewNode) {
            std::string_view text(def->text);
            // A lower-case first letter marks text to write; anything else, empty text included,
            // is looked up as a category name.
            bool japanese = !text.empty() && text.front() >= 'a' && text.front() <= 'z';
            GenerationNode* made = NewGrammarNode(japanese ? 0 : CategoryCodeOfName(text));
            if (japanese) SetBufferText(made->text, text);
            entries.push_back(made);
        } else if (*out <= terms.size()) {
            entries.push_back(terms[*out - 1]);  // a term taken twice yields nothing the second time
            terms[*out - 1] = nullptr;
        }
    }
    entries.erase(std::remove(entries.begin(), entries.end(), nullptr), entries.end());
    if (def->wrapCount == 0) {
        AppendChildren(node, entries);
    } else {
        std::size_t top = std::min<std::size_t>(def->topLevelCount + 1, entries.size());
        std::size_t wrapped = std::min<std::size_t>(static_cast<std::size_t>(std::abs(def->wrapCount)), entries.size() - top);
        AppendChildren(node, std::vector<GenerationNode*>(entries.begin(), entries.begin() + top));
        if (top > 0) {
            GenerationNode* w = entries[top - 1];
            // Split first, so that the new entries become siblings of the copy and do not end up
            // below it.
            if (def->pushDown) PushDown(w);
            std::vector<GenerationNode*> inside(entries.begin() + top, entries.begin() + top + wrapped);
            if (def->wrapCount > 0) {
                AppendChildren(w, inside);
            } else {
                std::vector<GenerationNode*> old = DetachChildren(w);
                inside.insert(inside.end(), old.begin(), old.end());
                AppendChildren(w, inside);
            }
        }
        AppendChildren(node, std::vector<GenerationNode*>(entries.begin() + top + wrapped, entries.end()));
    }
    AppendChildren(node, extra);
    DeleteAll(terms);
}

void ApplyRuleConversions(GenerationNode* node, int pass, const GenerationGrammar& grammar,
                          const BracedSourceText& sourceText) {
    const GenerationRuleRecord* rule = grammar.Rule(node->generationRule);
    if (rule == nullptr) return;
    std::vector<GenerationNode*> used;
    bool applying = pass == 0;
    for (const ConversionStepRecord& step : grammar.Steps(*rule)) {
        // Pass 0 runs the steps up to the first separator, any other pass the steps after it. For
        // steps a, separator, b, c, pass 0 applies a and pass 1 applies b and c; with no separator
        // pass 1 applies nothing.
        if (step.code == kPassSeparator) {
            if (pass == 0) return;
            applying = true;
            continue;
        }
        if (!applying) continue;
        GenerationNode* target = node;
        if (step.targetCategory != 0) {
            target = FindTarget(node->firstChild, step.targetCategory, used);
            // A missing target ends the pass for this rule, later steps included. The used list
            // lets two steps with the same category reach two different nodes.
            if (target == nullptr) return;
            used.push_back(target);
        }
        ApplyConversionCode(target, step.code, sourceText);
    }
}

void RunConversionPass(GenerationNode* root, int pass, const GenerationGrammar& grammar,
                       const BracedSourceText& sourceText) {
    if (root == nullptr) return;
    std::vector<GenerationNode*> children;
    for (GenerationNode* child = root->firstChild; child != nullptr; child = child->nextSibling) children.push_back(child);
    // Children go first, so a parent's codes move phrases whose own order is already settled for
    // this pass.
    for (GenerationNode* child : children) RunConversionPass(child, pass, grammar, sourceText);
    if (root->generationRule != 0 && root->generationRule != kNoGenerationRule) {
        ApplyRuleConversions(root, pass, grammar, sourceText);
    }
}

}  // namespace mv

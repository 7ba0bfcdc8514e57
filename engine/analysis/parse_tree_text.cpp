/*
 * Prints the forest as bracketed text, one tree per root. ParseTreeText follows the root chain and
 * Write descends from each root, taking the alternative BestAlternative picks at every node.
 * TraceParse sends the same text to standard error when the environment asks for it.
 */
#include "engine/analysis/parse_tree_text.h"

#include <cstdlib>
#include <iostream>

#include "engine/analysis/grammar_tables.h"
#include "engine/analysis/pos_names.h"
#include "engine/analysis/sentence_analysis.h"
#include "engine/base/escaped_cp932_text.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

// Deep enough for any tree the parser builds; a deeper one is cut with "...".
constexpr int kMaxDepth = 200;

// Gives null for a node without alternatives. On equal scores the one nearer the head of the list
// wins.
const NodeAlternative* BestAlternative(const ParseTreeNode& node) {
    const NodeAlternative* best = node.alternatives;
    for (const NodeAlternative* a = node.alternatives; a != nullptr; a = a->next)
        if (a->score > best->score) best = a;
    return best;
}

void Write(const SentenceAnalysis& analysis, const GrammarTables& grammar, const ParseTreeNode& node, int depth,
           std::string& out) {
    // A category without a name is printed as its number.
    std::string_view name = grammar.CategoryName(node.record.category);
    out += '(';
    out += name.empty() ? std::to_string(node.record.category) : std::string(name);
    // The check comes after the name, so a cut node still shows its category and its bracket is
    // closed.
    if (depth > kMaxDepth) {
        out += " ...)";
        return;
    }
    const NodeAlternative* best = BestAlternative(node);
    // No first daughter means a leaf, which prints the words of its span; the bound on
    // words.size() guards against a span reaching past the word list.
    if (best == nullptr || best->first == nullptr) {
        const std::size_t first = node.record.FirstWord();
        for (std::size_t w = first; w <= node.record.spanEnd && w < analysis.words.size(); ++w) {
            out += ' ';
            out += ToNarrow(WideFromEscapedCp932(analysis.words[w].text), CP_UTF8);
        }
        if (node.record.finePOS) {
            // The part of speech is added only where it says more than the category: X over w with
            // part of speech Y gives "(X w /Y)", but just "(X w)" if Y is X.
            if (const char* pos = POSName(node.record.finePOS->POSCode()); pos && name != pos) {
                out += " /";
                out += pos;
            }
        }
    } else {
        out += ' ';
        Write(analysis, grammar, *best->first, depth + 1, out);
        if (best->second != nullptr) {
            out += ' ';
            Write(analysis, grammar, *best->second, depth + 1, out);
        }
    }
    out += ')';
}

}  // namespace

std::string ParseTreeText(const SentenceAnalysis& analysis, const GrammarTables& grammar) {
    std::string out;
    for (const ParseTreeNode* root = analysis.forest.Roots(); root != nullptr; root = root->nextResult) {
        Write(analysis, grammar, *root, 0, out);
        out += '\n';
    }
    return out;
}

void TraceParse(const SentenceAnalysis& analysis, const GrammarTables& grammar, int result) {
    // Leaves before any text is built, so an untraced parse pays for one lookup. The variable's
    // value does not matter, even an empty one counts.
    if (std::getenv("MV_TRACE_PARSE") == nullptr) return;
    std::string text = "parse result " + std::to_string(result) + "\n" + ParseTreeText(analysis, grammar);
    std::cerr << text << std::flush;
}

}  // namespace mv

#pragma once
// Trees of the generation tests in one line: "S(NP'(N:inu) VPI(BE:BE))".
// A token is a category name, then optionally ' (primed), :text (the node's
// text, ASCII), %jcat (Japanese category name), #rule (generation rule),
// ! (made by the grammar) and =key (a dictionary entry with that key).
// Show prints trees back in the same notation (name, ', :text).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/entry_pair_handles.h"
#include "engine/generation/generation_node.h"
#include "engine/generation/transfer/node_names.h"

namespace mv::test {

class TreeNotation {
public:
    TreeNotation() : dictionary_(Dictionary_EX::CreateTemporaryDictionary()) {}

    GenerationTree Tree(const std::string& text) {
        std::size_t i = 0;
        return GenerationTree(ParseChain(text, i));
    }

    // A dictionary choice whose entry key is `key`.
    std::unique_ptr<EntryPairHandles> Pair(const std::string& key) {
        Entry_EX entry = dictionary_.Get()->AddEntry(key.c_str());
        FinePOS_EX finePOS = entry.AddFinePOS();
        Paraphrase_EX paraphrase = finePOS.AddParaphrase();
        return std::make_unique<EntryPairHandles>(finePOS, paraphrase);
    }

private:
    static bool Ends(char c) { return c == '(' || c == ')' || c == ' '; }
    static bool Marker(char c) { return c == '\'' || c == ':' || c == '%' || c == '#' || c == '!' || c == '='; }

    std::string Read(const std::string& s, std::size_t& i) {
        std::size_t start = i;
        while (i < s.size() && !Ends(s[i]) && !Marker(s[i])) ++i;
        return s.substr(start, i - start);
    }

    GenerationNode* ParseNode(const std::string& s, std::size_t& i) {
        auto* node = new GenerationNode;
        std::string name = Read(s, i);
        node->categoryCode = CategoryCodeOfName(name);
        EXPECT_TRUE(node->categoryCode != 0 || name == "<<BAD>>") << "no category " << name;
        while (i < s.size() && Marker(s[i])) {
            char marker = s[i++];
            switch (marker) {
                case '\'': node->flags |= kNodePrimed; break;
                case '!': node->flags |= kNodeFromGrammar; break;
                case ':': SetBufferText(node->text, Read(s, i)); break;
                case '%': node->conjugationClass = JapaneseCategoryCodeOfName(Read(s, i)); break;
                case '#': node->generationRule = static_cast<std::uint16_t>(std::stoi(Read(s, i))); break;
                case '=': node->entryPair = Pair(Read(s, i)); node->flags |= kNodeLexical; break;
            }
        }
        if (i < s.size() && s[i] == '(') {
            ++i;
            SetFirstChild(node, ParseChain(s, i));
            ++i;  // ')'
        }
        return node;
    }

    GenerationNode* ParseChain(const std::string& s, std::size_t& i) {
        GenerationNode* head = ParseNode(s, i);
        GenerationNode* tail = head;
        while (i < s.size() && s[i] == ' ') {
            ++i;
            tail = SetNextSibling(tail, ParseNode(s, i));
        }
        return head;
    }

    Dictionary_EX dictionary_;
};

// The chain in the notation; back links are checked on the way.
inline std::string Show(const GenerationNode* node) {
    std::string out;
    for (const GenerationNode* n = node; n != nullptr; n = n->nextSibling) {
        if (n != node) {
            out += ' ';
            EXPECT_EQ(n->backLink, PreviousSibling(n));
        }
        out += CategoryNameOf(n->categoryCode);
        if (n->HasFlag(kNodePrimed)) out += '\'';
        if (n->text) out += ":" + *n->text;
        if (n->firstChild != nullptr) {
            EXPECT_EQ(n->firstChild->backLink, n);
            out += "(" + Show(n->firstChild) + ")";
        }
    }
    return out;
}

}  // namespace mv::test

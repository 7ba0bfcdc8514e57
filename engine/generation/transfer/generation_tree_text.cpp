/*
 * Prints a tree in pre-order from a stack of node and depth pairs instead of by recursion. Each
 * popped node writes its line and then pushes its children one level deeper, so its whole subtree
 * is out before its next sibling.
 */
#include "engine/generation/transfer/generation_tree_text.h"

#include <vector>

#include "engine/base/escaped_cp932_text.h"
#include "engine/base/string_conversions.h"
#include "engine/generation/generation_node.h"
#include "engine/generation/transfer/node_names.h"
#include "platform/win32/codepage.h"

namespace mv {

std::string GenerationTreeText(const GenerationNode* root) {
    std::string out;
    // Explicit stack, since trees may be deep; the root's siblings follow it.
    std::vector<std::pair<const GenerationNode*, int>> roots;
    for (const GenerationNode* n = root; n != nullptr; n = n->nextSibling) roots.emplace_back(n, 0);
    // The stack is popped at the back, so the roots go in reversed to come out in their own order.
    std::vector<std::pair<const GenerationNode*, int>> pending(roots.rbegin(), roots.rend());
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        const std::string_view name = CategoryNameOf(node->categoryCode);
        // A code without a name prints as its number: 15003 gives "15003" rather than "<<BAD>>".
        out += name == "<<BAD>>" || name.empty() ? std::to_string(node->categoryCode) : std::string(name);
        if (node->HasFlag(kNodePrimed)) out += '\'';
        if (node->conjugationClass != 0) {
            out += " [";
            out += JapaneseCategoryNameOf(node->conjugationClass);
            out += ']';
        }
        if (node->featureStrings[0][0] != '\0') {
            out += " {";
            out += node->featureStrings[0];
            out += '}';
        }
        if (node->text) {
            out += " \"";
            out += ToNarrow(WideFromEscapedCp932(*node->text), CP_UTF8);
            out += '"';
        }
        if (const std::optional<std::string> key = EntryKeyOf(*node)) {
            out += " <";
            out += ToNarrow(WideFromEscapedCp932(*key), CP_UTF8);
            out += '>';
        }
        out += '\n';
        std::vector<const GenerationNode*> children;
        for (const GenerationNode* c = node->firstChild; c != nullptr; c = c->nextSibling) children.push_back(c);
        // Reversed for the same reason: of children A and B, B is pushed first, so A and
        // everything below it print before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, depth + 1);
    }
    return out;
}

}  // namespace mv

/*
 * Checks the links, ownership and copying of generation trees. Most tests parse a tree from a
 * short string, apply one operation and print the result, so an assertion compares a whole shape.
 * The backLink of a first child names its parent, that of a later sibling the sibling before it;
 * Show tests this as it prints, so shape comparisons cover back links too. A GenerationTree owns
 * its root and all that is linked from it: a node passed to an insertion belongs to the tree
 * afterwards, and a detached one needs a new owner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/generation/generation_node.h"

namespace mv {
namespace {

// Builds trees from a bracket notation, "a(b c(d)) e", and prints them back,
// so each case states its tree in one line.
GenerationNode* Named(const std::string& name) {
    auto* node = new GenerationNode;
    SetBufferText(node->text, name);
    return node;
}

// A dash stands for a node without text, which is different from one whose text is empty. Split
// leaves such a node behind.
std::string Name(const GenerationNode* node) { return node->text ? *node->text : std::string("-"); }

// Declared ahead because chains and nodes parse each other: a node's brackets hold a chain, and a
// chain is made of nodes.
GenerationNode* ParseChain(const std::string& s, std::size_t& i);

// Reads one name and, if a bracket follows, its children. The index is shared by reference, so
// each call resumes where the last one stopped. In "a(b c(d)) e" the inner chain stops at the
// bracket after c(d), this function steps over it, and the outer chain finds the space before e.
// Brackets must balance, as the closing one is skipped unchecked.
GenerationNode* ParseNode(const std::string& s, std::size_t& i) {
    std::size_t start = i;
    while (i < s.size() && s[i] != '(' && s[i] != ')' && s[i] != ' ') ++i;
    GenerationNode* node = Named(s.substr(start, i - start));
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
        // SetNextSibling hands back the node it linked, which becomes the new tail, so appending
        // does not walk the chain again.
        tail = SetNextSibling(tail, ParseNode(s, i));
    }
    return head;
}

GenerationTree Tree(const std::string& s) {
    std::size_t i = 0;
    return GenerationTree(ParseChain(s, i));
}

// Prints the chain and checks every back link on the way.
std::string Show(const GenerationNode* node) {
    std::string out;
    for (const GenerationNode* n = node; n; n = n->nextSibling) {
        // The first node of the chain is left out here because its backLink is the parent's
        // business; the check below handles it one level up.
        if (n != node) {
            out += ' ';
            EXPECT_EQ(n->backLink, PreviousSibling(n)) << Name(n);
        }
        out += Name(n);
        if (n->firstChild) {
            EXPECT_EQ(n, n->firstChild->backLink) << Name(n->firstChild);
            out += '(' + Show(n->firstChild) + ')';
        }
    }
    return out;
}

// Searches depth first through the node, its subtree and its following siblings, and returns the
// first match, so names must be unique within a test tree. Gives null when nothing matches.
GenerationNode* Find(GenerationNode* node, const std::string& name) {
    for (GenerationNode* n = node; n; n = n->nextSibling) {
        if (Name(n) == name) return n;
        if (GenerationNode* found = Find(n->firstChild, name)) return found;
    }
    return nullptr;
}

TEST(GenerationNodeTest, BlankNode) {
    GenerationNode node;
    EXPECT_EQ(nullptr, node.nextSibling);
    EXPECT_EQ(nullptr, node.backLink);
    EXPECT_EQ(0, node.generationRule);
    EXPECT_EQ(kNoTextOffset, node.targetStart);
    EXPECT_EQ(kNoTextOffset, node.sourceEnd);
    EXPECT_FALSE(node.text.has_value());
    EXPECT_FALSE(node.entryPair);
    EXPECT_TRUE(node.semanticSlots[kSlotObj2].IsEmpty());
    EXPECT_EQ("", node.FeatureString(2));
    // Marks count from 1 at the top bit: 0x8000 shifted right by 5 gives 0x0400 for mark 6.
    EXPECT_EQ(0x8000, GenerationNode::MarkBit(1));
    EXPECT_EQ(0x0400, GenerationNode::MarkBit(6));
}

TEST(GenerationNodeTest, FeatureStringsAreCutAtAHundred) {
    GenerationNode node;
    node.SetFeatureString(1, std::string(150, 'x'));
    EXPECT_EQ(std::string(100, 'x'), node.FeatureString(1));
    // A shorter string has to replace the long one completely, with none of the hundred x
    // characters left behind it.
    node.SetFeatureString(1, "_a_");
    EXPECT_EQ("_a_", node.FeatureString(1));
    EXPECT_EQ("", node.FeatureString(0));
}

TEST(GenerationNodeTest, Navigation) {
    GenerationTree root = Tree("r(a(a1 a2) b c(c1))");
    GenerationNode* c = Find(root.get(), "c");
    GenerationNode* a2 = Find(root.get(), "a2");
    // Going up from c means following back links through b and a before r is reached, since only a
    // points at the parent directly.
    EXPECT_EQ(root.get(), Parent(c));
    EXPECT_EQ(Find(root.get(), "a"), Parent(a2));
    EXPECT_EQ(nullptr, Parent(root.get()));
    EXPECT_FALSE(IsFirstChild(c));
    EXPECT_TRUE(IsFirstChild(Find(root.get(), "a1")));
    EXPECT_FALSE(IsFirstChild(root.get()));

    // Two steps, a2 to a to r, use up the path; the remaining three have no effect.
    EXPECT_EQ(root.get(), Up(a2, 5)) << "stops at the root";
    EXPECT_EQ(root.get(), Up(root.get(), 2));
    EXPECT_EQ("c", Name(Forward(Find(root.get(), "a"), 9)));
    EXPECT_EQ("b", Name(Forward(Find(root.get(), "a"), 1)));
    // Moving back must end at a even with steps left over. The backLink of a leads to r, so
    // following it blindly would climb out of the sibling chain.
    EXPECT_EQ("a", Name(Back(c, 7)));
    EXPECT_EQ("b", Name(Back(c, 1)));
    GenerationNode* a = Find(root.get(), "a");
    EXPECT_EQ(a, Back(a, 3)) << "a first child stays";
    EXPECT_EQ(a, FirstSibling(c));
    EXPECT_EQ(a, FirstSibling(a));
}

TEST(GenerationNodeTest, InsertionModes) {
    // The anchor is the parent for kFirstChild and a sibling for the other two modes. The value
    // returned is the node that now follows the inserted one, or null at the end of a chain;
    // "-none" marks that null and cannot be mistaken for the dash of a node without text.
    struct Case {
        const char* tree;
        const char* anchor;
        int mode;
        const char* expected;
        const char* displaced;
    };
    const Case cases[] = {
        {"r(a b)", "r", InsertionPoint::kFirstChild, "r(n a b)", "a"},
        {"r", "r", InsertionPoint::kFirstChild, "r(n)", "-none"},
        {"r(a b)", "a", InsertionPoint::kBefore, "r(n a b)", "a"},
        {"r(a b)", "b", InsertionPoint::kBefore, "r(a n b)", "b"},
        {"r(a b)", "a", InsertionPoint::kAfter, "r(a n b)", "b"},
        {"r(a b)", "b", InsertionPoint::kAfter, "r(a b n)", "-none"},
    };
    for (const Case& c : cases) {
        GenerationTree root = Tree(c.tree);
        InsertionPoint point{Find(root.get(), c.anchor), c.mode};
        GenerationNode* displaced = point.Insert(Named("n"));
        EXPECT_EQ(c.expected, Show(root.get())) << c.tree << " " << c.anchor << " " << c.mode;
        EXPECT_EQ(c.displaced, displaced ? Name(displaced) : "-none") << c.tree << " " << c.mode;
    }
}

TEST(GenerationNodeTest, InsertBeforeReturnsTheLinkingNode) {
    GenerationTree root = Tree("r(a b)");
    // The result is the node whose link now leads to the new one. In front of the first child that
    // is the parent r; once x stands there, inserting y before a gives x.
    EXPECT_EQ(root.get(), InsertBefore(Find(root.get(), "a"), Named("x")));
    EXPECT_EQ("x", Name(InsertBefore(Find(root.get(), "a"), Named("y"))));
    EXPECT_EQ("r(x y a b)", Show(root.get()));
}

TEST(GenerationNodeTest, DetachKeepsBothSidesClean) {
    GenerationTree root = Tree("r(a b)");
    // Detaching takes the whole chain, so b still hangs on a until the next step. Each piece gets
    // its own owner, which works only because the links are cleared on both sides; a link left in
    // root would free a twice.
    GenerationTree a(DetachFirstChild(root.get()));
    EXPECT_EQ(nullptr, a->backLink);
    EXPECT_EQ(nullptr, root->firstChild);
    GenerationTree b(DetachNextSibling(a.get()));
    EXPECT_EQ(nullptr, b->backLink);
    EXPECT_EQ("a", Show(a.get()));
    EXPECT_EQ(nullptr, DetachFirstChild(root.get()));
}

// The original node stays in place as the new parent, so pointers to it from above remain valid.
// Its word data and its children move down into the copy, and the other node becomes the copy's
// sibling on the side chosen by otherFirst.
TEST(GenerationNodeTest, SplitHangsTheOtherNodeBesideACopy) {
    for (bool otherFirst : {false, true}) {
        GenerationTree root = Tree("v(x y)");
        root->flags = kNodeLexical | kNodeNameSpan | kNodePrimed;
        root->categoryCode = 22;
        root->conjugationClass = 186;
        root->sourceStart = 3;
        SetBufferText(root->caseFrameText, "ga");
        GenerationNode* copy = Split(root.get(), Named("p"), otherFirst);

        EXPECT_EQ("v", Name(copy));
        EXPECT_EQ(otherFirst ? "-(p v(x y))" : "-(v(x y) p)", Show(root.get()));
        // Of the three flags set above only kNodePrimed remains on the parent. Category and source
        // start remain too, while the fields describing the word itself are emptied.
        EXPECT_EQ(kNodePrimed, root->flags);
        EXPECT_EQ(22, root->categoryCode);
        EXPECT_EQ(3, root->sourceStart);
        EXPECT_EQ(0, root->conjugationClass);
        EXPECT_FALSE(root->caseFrameText);
        EXPECT_EQ(kNodeLexical | kNodeNameSpan | kNodePrimed, copy->flags) << "the copy keeps the word";
        EXPECT_EQ(186, copy->conjugationClass);
        EXPECT_EQ("ga", copy->caseFrameText.value_or(""));
    }
}

TEST(GenerationNodeTest, DeleteSubtree) {
    struct Case {
        const char* tree;
        const char* target;
        const char* remains;
    };
    const Case cases[] = {
        {"r(a(a1) b c)", "a", "r"},             // a first child: the parent has no children left
        {"r(a b(b1 b2) c)", "b", "r(a)"},       // the following siblings go too
        {"r(a b(b1 b2) c)", "b2", "r(a b(b1) c)"},
        {"r(a b)", "b", "r(a)"},
    };
    for (const Case& c : cases) {
        GenerationTree root = Tree(c.tree);
        // The link that led to the target must be cleared as well, whether it is the parent's
        // firstChild or the previous node's nextSibling. Otherwise Show would read freed nodes and
        // root would free them again.
        DeleteSubtree(Find(root.get(), c.target));
        EXPECT_EQ(c.remains, Show(root.get())) << c.tree << " without " << c.target;
    }
    DeleteSubtree(nullptr);
}

TEST(GenerationNodeTest, DeepCopyCopiesSubtreeAndFollowingSiblings) {
    GenerationTree root = Tree("r(a(a1 a2) b(b1) c)");
    GenerationNode* b = Find(root.get(), "b");
    b->SetFeatureString(0, "_x_");
    b->semanticSlots[kSlotSubj].atoms[0] = 12;
    b->semanticSlots[kSlotSubj].flags = 1;
    b->reserved2 = 9;

    GenerationTree whole(DeepCopy(root.get()));
    EXPECT_EQ("r(a(a1 a2) b(b1) c)", Show(whole.get()));
    // Starting at b takes b1 and c along but not a. The head of the copy gets a null backLink
    // although b itself points back at a, so the copy is a tree of its own.
    GenerationTree fromB(DeepCopy(b));
    EXPECT_EQ("b(b1) c", Show(fromB.get()));
    EXPECT_EQ(nullptr, fromB->backLink);
    EXPECT_EQ("_x_", fromB->FeatureString(0));
    EXPECT_EQ(12, fromB->semanticSlots[kSlotSubj].atoms[0]);
    EXPECT_EQ(9, fromB->reserved2);
    EXPECT_NE(b->text->data(), fromB->text->data()) << "texts are copied, not shared";
    EXPECT_EQ(nullptr, DeepCopy(nullptr));
}

// Recursion per sibling or per level would need about 20000 stack frames, both in DeepCopy and
// when the trees are freed at the end of the test. The step count 1 << 20 exceeds both sizes, so
// Forward and Up must stop at the end by themselves.
TEST(GenerationNodeTest, LongChainsAndDeepTreesNeedNoDeepStack) {
    GenerationTree root(Named("r"));
    GenerationNode* tail = SetFirstChild(root.get(), Named("0"));
    for (int i = 1; i < 20000; ++i) tail = SetNextSibling(tail, Named(std::to_string(i)));
    GenerationTree copy(DeepCopy(root.get()));
    EXPECT_EQ("19999", Name(Forward(copy->firstChild, 1 << 20)));

    GenerationTree deep(Named("d"));
    GenerationNode* bottom = deep.get();
    for (int i = 0; i < 20000; ++i) bottom = SetFirstChild(bottom, Named("d"));
    EXPECT_EQ(deep.get(), Up(bottom, 1 << 20));
}

TEST(GenerationNodeTest, CopyContentsCopiesTextsOnlyWhenPresent) {
    GenerationNode source;
    source.categoryCode = 5;
    source.targetEnd = 12;
    GenerationNode destination;
    SetBufferText(destination.text, "old");
    CopyContents(&destination, &source);
    // A text missing in the source removes the one in the destination; keeping "old" would mix two
    // nodes.
    EXPECT_FALSE(destination.text);
    EXPECT_FALSE(destination.caseFrameText);
    EXPECT_EQ(5, destination.categoryCode);
    EXPECT_EQ(12, destination.targetEnd);
}

TEST(GenerationNodeTest, EntryPairsAreCopiedWithTheirUses) {
    // Declared first so that it is destroyed last, after the handles that refer to its entry.
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    Entry_EX entry = dictionary.Get()->AddEntry("word");
    FinePOS_EX finePOS = entry.AddFinePOS();
    Paraphrase_EX paraphrase = finePOS.AddParaphrase();
    const std::int32_t before = entry.Get()->UseCount();
    {
        GenerationTree root(Named("w"));
        root->entryPair = std::make_unique<EntryPairHandles>(finePOS, paraphrase);
        root->flags = kNodeLexical;
        GenerationTree copy(DeepCopy(root.get()));
        ASSERT_TRUE(copy->entryPair);
        EXPECT_NE(root->entryPair.get(), copy->entryPair.get());
        // A pair holds two handles, one for the fine POS and one for the paraphrase, and each
        // counts as a use of the entry. Two trees with a pair each make 2 * 2 = 4 more than
        // before.
        EXPECT_EQ(before + 4, entry.Get()->UseCount());
        Split(root.get(), Named("p"), false);
        EXPECT_FALSE(root->entryPair);
        EXPECT_EQ(before + 4, entry.Get()->UseCount()) << "the split moved the pair into the copy";
    }
    // Both trees are gone after the inner block, so a count that is still higher would mean a pair
    // was never released.
    EXPECT_EQ(before, entry.Get()->UseCount());
}

TEST(GenerationNodeTest, Texts) {
    std::optional<std::string> buffer;
    // The size returned includes the terminating zero: 1 for an empty text, 5 for the four letters
    // of "kaku".
    EXPECT_EQ(1u, SetBufferText(buffer, ""));
    EXPECT_EQ("", *buffer);
    EXPECT_EQ(5u, SetBufferText(buffer, "kaku"));
    GenerationNode node;
    // Without a text, reserving creates an empty one; with a text, it keeps the content and makes
    // room for the addition, here 2 + 3 = 5 characters.
    ReserveText(&node, "ta");
    EXPECT_EQ("", node.text.value_or("-"));
    SetBufferText(node.text, "ka");
    ReserveText(&node, "ita");
    EXPECT_EQ("ka", *node.text);
    EXPECT_GE(node.text->capacity(), 5u);
}

}  // namespace
}  // namespace mv

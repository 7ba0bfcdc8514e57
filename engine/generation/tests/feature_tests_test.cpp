/*
 * Checks how words and semantic records are turned into feature bits. A trie walk over the letters
 * of a word yields codes, the offset given when the trie was built says in which word of the bit
 * set they start, and IsBitSet reads the result back. Semantic codes take a second path: their
 * member lists in a small table answer yes-or-no questions, and the names of the members can be
 * sent through the same kind of trie. Tests that damage or extend a trie build their own first, so
 * no state leaks between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/generation/feature_tests.h"
#include "engine/generation/generation_node.h"
#include "engine/generation/subject_domains.h"

namespace mv {
namespace {

// A small code table: "abstractplus" (2) includes itself, "abstract" (1) and
// "all" (3); "human" (4) lists "abstract" only indirectly.
const SemanticCodeRecord kCodes[] = {
    {"<<BAD>>", 0, 0, 0, 0}, {"abstract", 0, 0, 1, 0}, {"abstractplus", 0, 1, 3, 0},
    {"all", 0, 4, 0, 0},     {"human", 0, 4, 2, 0},
};
// The member lists of all codes, laid end to end. In kCodes the second number is where a list
// starts and the third is its length: abstractplus (1, 3) covers entries 1 to 3, human (4, 2) the
// last two, and "all" has no members, not even itself. Inserting a relation here shifts the start
// of every later list.
const SemanticRelation kRelations[] = {
    {1, 0, 1.0f},                             // abstract
    {1, 0, 1.0f}, {2, 0, 1.0f}, {3, 0, 1.0f},  // abstractplus
    {1, 1, 1.0f}, {4, 0, 1.0f},                // human
};
const SemanticCodeTableView kTable{kCodes, kRelations};

// Fills the atoms from index 0 and leaves the rest at their defaults. There is no bounds check, so
// a list must not be longer than the atoms array; the longest one used here has ten codes.
SemanticSlot Record(std::vector<std::int16_t> codes, std::uint8_t flags = 0) {
    SemanticSlot slot;
    slot.flags = flags;
    for (std::size_t i = 0; i < codes.size(); ++i) slot.atoms[i] = codes[i];
    return slot;
}

TEST(FeatureTestsTest, BitSets) {
    FeatureBitSet bits(2);
    bits.Set(33);
    // 33 / 32 gives word 1 and 33 % 32 gives bit 1, so the word holds 1 << 1 = 2.
    EXPECT_EQ(2u, bits.Words()[1]) << "bit 33 is bit 1 of the second word";
    EXPECT_TRUE(IsBitSet(33, bits.Words()));
    EXPECT_FALSE(IsBitSet(1, bits.Words()));
    bits.Set(5, 1);
    EXPECT_TRUE(IsBitSet(37, bits.Words())) << "a word offset moves the bit by 32 per word";
    // Two words hold bits 0 to 63, so 64 is the first one outside. The next call asks for bit
    // 65535 at word offset 65535, which is word 67582 and no longer fits in 16 bits.
    bits.Set(64);
    bits.Set(0xFFFF, 0xFFFF);
    EXPECT_FALSE(IsBitSet(64, bits.Words())) << "bits past the set are neither set nor read";
}

TEST(FeatureTestsTest, RecordHasCode) {
    struct Case {
        SemanticSlot record;
        std::int16_t code;
        bool checkFlags;
        bool expected;
        const char* what;
    };
    // A positive code asks whether some code in the record lists it as a direct member; a negative
    // one asks that none does. With checkFlags, a record with both 0x02 and 0x04 set fails before
    // the sign matters, which is why -3 is false there although the record does not include 3.
    const Case cases[] = {
        {Record({}), -1, false, true, "a negated code on an empty record"},
        {Record({}), 1, false, false, "a code on an empty record"},
        {Record({2}), 1, false, true, "abstractplus includes abstract"},
        {Record({2}), -1, false, false, "negated and included"},
        {Record({4}), 1, false, false, "an indirect member does not count"},
        {Record({3, 2}), 2, false, true, "the second code"},
        {Record({-2}), 1, false, false, "a negative code in the record includes nothing"},
        {Record({-2}), 2, false, false, "nor matches its own absolute value"},
        {Record({1}, 0x06), 1, true, false, "flag bits 1 and 2 with checkFlags"},
        {Record({1}, 0x06), -3, true, false, "even for a negated code"},
        {Record({1}, 0x06), 1, false, true, "without checkFlags"},
        {Record({1}, 0x02), 1, true, true, "one flag bit is not enough"},
        {Record({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 3, false, false, "ten codes, none includes all"},
        {Record({99}), 1, false, false, "a code past the table has no members"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, FeatureRecordHasCode(c.record, c.code, c.checkFlags, kTable)) << c.what;

    GenerationNode node;
    node.semanticSlots[kSlotN] = Record({2}, 0x06);
    EXPECT_TRUE(SlotHasFeature(node, 3, kTable)) << "the node test does not check the flags";
    node.semanticSlots[kSlotN] = Record({});
    node.semanticSlots[kSlotSubj] = Record({2});
    EXPECT_FALSE(SlotHasFeature(node, 2, kTable)) << "only the first slot counts";
}

// Add takes a word, one code per letter passed, and a code for the word as a whole; a code of 0
// sets no bit. The argument true makes the builder walk words from the end. Build(1) shifts the
// suffix codes by one word, so code 10 becomes bit 42 and cannot collide with a prefix code.
AffixTrieSet Tries() {
    AffixTrieBuilder prefix(false);
    const std::uint16_t un[] = {3, 4};
    prefix.Add("un", un, 5);
    const std::uint16_t ab[] = {0, 0, 0, 0, 0, 0, 0, 0};
    prefix.Add("abstract", ab, 6);
    prefix.Add("ab", {}, 7);
    AffixTrieBuilder suffix(true);
    const std::uint16_t ing[] = {10, 11, 12};
    suffix.Add("ing", ing, 13);
    // The codes follow the walk, not the spelling: 20 belongs to x, the last letter reached. The
    // word shares g and n with "ing", and its zeros must not wipe out the 10 and 11 already stored
    // there.
    const std::uint16_t ng[] = {0, 0, 20};
    suffix.Add("xng", ng, 0);
    return {prefix.Build(0), suffix.Build(1)};
}

// Runs both tries over the word and lists the bits in ascending order, so expectations can be
// written as plain vectors. Three words give the 96 bits scanned below.
std::vector<int> BitsOf(std::string_view word, const AffixTrieSet& tries) {
    FeatureBitSet bits(3);
    LookupPrefixAndSuffixRules(tries, word, bits);
    std::vector<int> set;
    for (int b = 0; b < 96; ++b)
        if (IsBitSet(static_cast<std::uint16_t>(b), bits.Words())) set.push_back(b);
    return set;
}

TEST(FeatureTestsTest, AffixTries) {
    const AffixTrieSet tries = Tries();
    EXPECT_EQ((std::vector<int>{3, 4}), BitsOf("under", tries)) << "both pass bits, no whole-word bit";
    EXPECT_EQ((std::vector<int>{3, 4, 5}), BitsOf("un", tries));
    EXPECT_EQ((std::vector<int>{32 + 10, 32 + 11, 32 + 12}), BitsOf("sing", tries))
        << "the suffix walk passes g, n and i, no whole-word bit; its codes count from word 1";
    EXPECT_EQ((std::vector<int>{32 + 10, 32 + 11, 32 + 12, 32 + 13}), BitsOf("ing", tries));
    EXPECT_EQ((std::vector<int>{7}), BitsOf("ab", tries));
    // The walk goes through the node where "ab" ends, but bit 7 stays off because letters remain;
    // a whole-word bit needs word and trie path to end together.
    EXPECT_EQ((std::vector<int>{6}), BitsOf("abstract", tries));
    EXPECT_EQ((std::vector<int>{}), BitsOf("abstracts", tries)) << "the walk runs past the trie";
    EXPECT_EQ((std::vector<int>{}), BitsOf("", tries));
    EXPECT_EQ((std::vector<int>{}), BitsOf("x", tries));

    // Children are stored in descending byte order.
    const AffixTrieNode& a = tries.prefix.nodes[tries.prefix.root.firstChild];
    EXPECT_EQ('u', a.character);
    // Three words make two children, since "abstract" and "ab" share the node for a.
    EXPECT_EQ(2, tries.prefix.root.childCount);
}

TEST(FeatureTestsTest, DamagedTriesEndTheWalk) {
    AffixTrieSet tries = Tries();
    // The count now reaches past the node array. The prefix walk has to give up without bits 3 and
    // 4, while the suffix walk over the same word still delivers its three.
    tries.prefix.root.childCount = 500;
    EXPECT_EQ((std::vector<int>{32 + 10, 32 + 11, 32 + 12}), BitsOf("unsing", tries));
    tries = Tries();
    tries.suffix.nodes.back().childCount = 3;
    tries.suffix.nodes.back().firstChild = 0xFFF0;
    EXPECT_NO_FATAL_FAILURE(BitsOf("xxing", tries));
}

TEST(FeatureTestsTest, SlotAffixRules) {
    AffixTrieBuilder prefix(false);
    const std::uint16_t abstract[] = {0, 0, 0, 0, 0, 0, 0, 9};
    prefix.Add("abstract", abstract, 0);
    const std::uint16_t all[] = {0, 0, 8};
    prefix.Add("all", all, 0);
    AffixTrieSet tries{prefix.Build(0), AffixTrieBuilder(true).Build(0)};
    GenerationNode node;
    // The record stores only code 2, yet bit 8 sits on the last letter of "all". It can appear
    // only if the names of the member codes are looked up as well.
    node.semanticSlots[kSlotN] = Record({2});
    FeatureBitSet bits(1);
    LookupSlotAffixRules(node, tries, bits, kTable);
    EXPECT_TRUE(IsBitSet(9, bits.Words())) << "abstractplus includes abstract";
    EXPECT_TRUE(IsBitSet(8, bits.Words())) << "and all";
}

TEST(FeatureTestsTest, SubjectDomains) {
    EXPECT_EQ(79u, SubjectDomainNames::Names().size());
    EXPECT_STREQ("technical", SubjectDomainNames::Name(1));
    EXPECT_STREQ("email", SubjectDomainNames::Name(78));
    // Numbers run from 0 to 78, so the count itself is the first invalid one. The reverse lookup
    // compares case and gives -1 for an unknown name.
    EXPECT_EQ(nullptr, SubjectDomainNames::Name(79));
    EXPECT_EQ(20, SubjectDomainNames::Number("computers"));
    EXPECT_EQ(-1, SubjectDomainNames::Number("Computers"));
}

}  // namespace
}  // namespace mv

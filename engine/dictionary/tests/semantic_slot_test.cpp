/*
 * Checks that copying and clearing a semantic slot stop at the end of its lists and leave the
 * target's high flag bits alone.
 */
#include "engine/dictionary/semantic_slot.h"

#include <gtest/gtest.h>

#include <cstring>

namespace mv {
namespace {

TEST(SemanticSlot, AssignCopiesListsUpToTheirEndsAndKeepsHighFlagBits) {
    SemanticSlot source;
    source.flags = 0xFF;
    source.atoms[0] = 198;
    source.atoms[1] = -49;
    source.atoms[2] = 0;
    source.atoms[3] = 77;  // after the end: not copied
    std::strcpy(source.words[0], "word");
    source.words[1][0] = '\0';

    SemanticSlot target;
    // The top flag bit and the two leftover values show what Assign leaves in the target and what
    // it overwrites.
    target.flags = 0x80;
    target.atoms[3] = 5;
    std::strcpy(target.words[1], "kept");
    target.Assign(source);

    // Only the low three bits come from the source: 0x07 of 0xFF joins the target's own 0x80.
    EXPECT_EQ(target.flags, 0x87);
    EXPECT_EQ(target.atoms[0], 198);
    EXPECT_EQ(target.atoms[1], -49);
    EXPECT_EQ(target.atoms[2], 0);
    EXPECT_EQ(target.atoms[3], 5);
    EXPECT_STREQ(target.words[0], "word");
    EXPECT_STREQ(target.words[1], "");  // the empty word that ends the list is copied
    EXPECT_FALSE(target.IsEmpty());

    target.Clear();
    // The kept flag bit does not count as content.
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(target.flags, 0x80);
}

TEST(SemanticSlot, TenAtomsWithoutATerminatorAreAllCopied) {
    SemanticSlot source;
    // A full list has no room for a terminating zero, so the copy must also stop at kAtomCount.
    for (int i = 0; i < SemanticSlot::kAtomCount; ++i) source.atoms[i] = static_cast<std::int16_t>(i + 1);
    SemanticSlot target;
    target.Assign(source);
    for (int i = 0; i < SemanticSlot::kAtomCount; ++i) EXPECT_EQ(target.atoms[i], i + 1);
}

}  // namespace
}  // namespace mv

/*
 * Checks the conversion of label text into a SemanticSlot's codes and of codes back into label
 * names. Parsing cases reuse one slot, so they also show that a successful parse replaces the
 * former contents, while a refused label leaves them alone.
 */
#include "engine/userdict/semantic_labels.h"

#include <gtest/gtest.h>

#include <vector>

namespace mv {
namespace {

// A code of 0 ends the list early; a full slot has no such end mark, so kAtomCount bounds the loop
// too.
std::vector<int> Codes(const SemanticSlot& slot) {
    std::vector<int> out;
    for (int i = 0; i < SemanticSlot::kAtomCount && slot.atoms[i] != 0; ++i) out.push_back(slot.atoms[i]);
    return out;
}

TEST(SemanticLabelsTest, ParsesLabelTexts) {
    EXPECT_EQ(SemanticAtomCount(), 27);
    EXPECT_EQ(SemanticAtomName(0), u"abstract");
    EXPECT_EQ(SemanticAtomName(26), u"vehicle");

    SemanticSlot slot;
    UserSemantics::ParseLabels(slot, "place animate place", true);
    EXPECT_EQ(Codes(slot), (std::vector<int>{49, 325}));
    // The low three bits become 3 when the bool argument is true and 4 when it is false;
    // "automatic" leaves them 0 and stores no codes.
    EXPECT_EQ(slot.flags & 7, 3);
    UserSemantics::ParseLabels(slot, " time\tfood ", false);
    EXPECT_EQ(Codes(slot), (std::vector<int>{174, 421}));
    EXPECT_EQ(slot.flags & 7, 4);
    UserSemantics::ParseLabels(slot, "automatic", true);
    EXPECT_TRUE(Codes(slot).empty());
    EXPECT_EQ(slot.flags & 7, 0);

    struct Bad {
        const char* text;
        const char* word;
    };
    // "automatic" must stand alone: the word reported is whichever comes second. Names are matched
    // with their case.
    for (Bad bad : {Bad{"place automatic", "automatic"}, Bad{"automatic place", "place"}, Bad{"Animate", "Animate"},
                    Bad{"place nothing", "nothing"}}) {
        SemanticSlot untouched;
        UserSemantics::ParseLabels(untouched, "food", true);
        try {
            UserSemantics::ParseLabels(untouched, bad.text, true);
            ADD_FAILURE() << bad.text;
        } catch (const UserSemantics::InvalidSemanticLabel& e) {
            EXPECT_EQ(e.Word(), bad.word);
        }
        EXPECT_EQ(Codes(untouched), (std::vector<int>{174}));
    }

    bool overflow = true;
    UserSemantics::ParseLabels(slot, "abstract action animate artifact business cognition communication document "
                                     "entity food",
                               true, &overflow);
    EXPECT_FALSE(overflow);
    // Ten labels fit. The eleventh, "human", sets the flag without throwing, and the first ten
    // stay stored, ending with 174 for "food".
    UserSemantics::ParseLabels(slot, "abstract action animate artifact business cognition communication document "
                                     "entity food human",
                               true, &overflow);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(Codes(slot).size(), 10u);
    EXPECT_EQ(Codes(slot).back(), 174);
}

TEST(SemanticLabelsTest, CodesToLabels) {
    // One code can stand for several labels; below, repeated codes give one label each, in sorted
    // order.
    EXPECT_EQ(SemanticCodesToLabels({44}), (std::vector<std::u16string>{u"abstract", u"animate", u"inanimate", u"plant"}));
    EXPECT_TRUE(SemanticCodesToLabels({}).empty());
    EXPECT_EQ(SemanticCodesToLabels({325, 49, 325}), (std::vector<std::u16string>{u"animate", u"place"}));
}

}  // namespace
}  // namespace mv

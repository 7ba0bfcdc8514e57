// Semantic feature texts and the Japanese category tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dictionary/japanese_categories.h"
#include "engine/dictionary/semantic_features.h"

namespace mv {
namespace {

// A zero atom ends the list, and a full slot has no terminator, hence both loop conditions.
// Anything after the zero is left out, so leftovers there cannot fail a comparison.
std::vector<int> Atoms(const SemanticSlot& slot) {
    std::vector<int> atoms;
    for (int i = 0; i < SemanticSlot::kAtomCount && slot.atoms[i] != 0; ++i) atoms.push_back(slot.atoms[i]);
    return atoms;
}

std::vector<std::string> Words(const SemanticSlot& slot) {
    std::vector<std::string> words;
    for (int i = 0; i < SemanticSlot::kWordCount && slot.words[i][0] != '\0'; ++i) {
        // The length is bounded by kWordSize so that a word filling its whole field is read
        // correctly without a terminating zero.
        words.emplace_back(slot.words[i], strnlen(slot.words[i], SemanticSlot::kWordSize));
    }
    return words;
}

struct Expected {
    int flags;
    std::vector<int> atoms;
    std::vector<std::string> words;
};

// Record 0 takes SUBJ or N, record 1 OBJ1 and record 2 OBJ2. A keyword missing from the text
// leaves its record with flags 0 and no atoms.
struct ParseCase {
    const char* text;
    Expected records[3];
};

TEST(SemanticSlots, ParsesFeatureTexts) {
    const int human = SemanticAtomCode("human");
    const int food = SemanticAtomCode("food");
    const int place = SemanticAtomCode("place");
    // A human subject gets "dospeak" placed ahead of "human". A minus sign negates the code, so
    // "-animate" is -49. "Human" and "nosuchatom" match no atom name and are dropped without
    // disturbing "place". Quoted words are cut to ten letters, not counting a leading "!", and a
    // third word finds no room.
    const ParseCase cases[] = {
        {"SUBJ human OBJ1 food", {{4, {kDospeakAtom, kHumanAtom}, {}}, {4, {food}, {}}, {0, {}, {}}}},
        {"N -animate", {{3, {-49}, {}}, {0, {}, {}}, {0, {}, {}}}},
        {"OBJ2 +place Human nosuchatom", {{0, {}, {}}, {0, {}, {}}, {4, {place}, {}}}},
        {"N \"abcdefghijklmno\" \"!abcdefghijklmno\" \"third\"",
         {{3, {}, {"abcdefghij", "!abcdefghij"}}, {0, {}, {}}, {0, {}, {}}}},
        // A subject that cannot be human does not speak either.
        {"SUBJ food", {{4, {food}, {}}, {0, {}, {}}, {0, {}, {}}}},
        // A later keyword for the same record writes over it from the start.
        {"OBJ1 food place OBJ1 human", {{0, {}, {}}, {4, {human}, {}}, {0, {}, {}}}},
        {"", {{0, {}, {}}, {0, {}, {}}, {0, {}, {}}}},
    };
    for (const ParseCase& c : cases) {
        SemanticSlot records[4];
        // The reader must not rely on clean records.
        std::memset(static_cast<void*>(records), 0x55, sizeof records);
        ParseSemanticSlots(records, c.text);
        for (int r = 0; r < 3; ++r) {
            // Flags are masked because the word holds further bits that this comparison leaves
            // out.
            EXPECT_EQ(records[r].flags & SemanticSlot::kFlagBits, c.records[r].flags) << c.text << " record " << r;
            EXPECT_EQ(Atoms(records[r]), c.records[r].atoms) << c.text << " record " << r;
            EXPECT_EQ(Words(records[r]), c.records[r].words) << c.text << " record " << r;
        }
        // No keyword here fills the fourth record, so finding it empty after the 0x55 fill shows
        // that the parser clears it as well.
        EXPECT_TRUE(records[3].IsEmpty()) << c.text;
    }
}

TEST(SemanticSlots, KeepsTenAtomsAtMost) {
    SemanticSlot records[4];
    // Eleven atoms are named. The tenth, "lake", is the last one stored and "vehicle" is dropped.
    ParseSemanticSlots(records, "OBJ2 food place human animal bird fish tree town river lake vehicle");
    std::vector<int> atoms = Atoms(records[2]);
    ASSERT_EQ(atoms.size(), 10u);
    EXPECT_EQ(atoms.front(), SemanticAtomCode("food"));
    EXPECT_EQ(atoms.back(), SemanticAtomCode("lake"));

    // A full human subject gives up "human" for "dospeak" without room to add it back.
    ParseSemanticSlots(records, "SUBJ food place human animal bird fish tree town river lake");
    atoms = Atoms(records[0]);
    ASSERT_EQ(atoms.size(), 10u);
    // "human" stood third, after "food" and "place", so "dospeak" now has index 2. With all ten
    // places taken, the count stays at ten and "human" is gone.
    EXPECT_EQ(atoms[2], kDospeakAtom);
    EXPECT_EQ(std::count(atoms.begin(), atoms.end(), kHumanAtom), 0);

    // A null text behaves like an empty one: the subject left in record 0 by the previous call is
    // wiped.
    ParseSemanticSlots(records, nullptr);
    EXPECT_TRUE(records[0].IsEmpty());
}

TEST(SemanticSlots, ConstantNounRecords) {
    const SemanticSlot* noun = NounSemanticSlots();
    EXPECT_EQ(noun[0].flags & SemanticSlot::kFlagBits, 3);
    EXPECT_TRUE(Atoms(noun[0]).empty());
    const SemanticSlot* proper = ProperNounSemanticSlots();
    EXPECT_EQ(Atoms(proper[0]), (std::vector<int>{425, 320, 345}));
    EXPECT_TRUE(proper[1].IsEmpty() && proper[2].IsEmpty());
    // Both calls give the same address, so these constant records can be compared by pointer as
    // well as by content.
    EXPECT_EQ(ProperNounSemanticSlots(), proper);
}

TEST(SemanticSlots, CopyingANounRecordEmptiesTheOthers) {
    SemanticSlot parsed[4];
    ParseSemanticSlots(parsed, "SUBJ human OBJ1 food");
    // The parse buffer is used again for the noun, so the argument records are first copied into
    // an array of their own.
    const SemanticSlot arguments[3] = {parsed[0], parsed[1], parsed[2]};
    ParseSemanticSlots(parsed, "N place");
    const SemanticSlot noun[3] = {parsed[0], parsed[1], parsed[2]};

    SemanticSlot destination[3];
    CopySemanticSlots(destination, arguments);
    EXPECT_EQ(Atoms(destination[1]), std::vector<int>{SemanticAtomCode("food")});
    EXPECT_FALSE(SemanticSlotsAreEmpty(destination));
    // The destination still holds "food" in record 1 from the first copy. Copying a noun has to
    // clear it, or the noun would keep an object's features.
    CopySemanticSlots(destination, noun);
    EXPECT_EQ(Atoms(destination[0]), std::vector<int>{SemanticAtomCode("place")});
    EXPECT_TRUE(destination[1].IsEmpty());

    SemanticSlot empty[3] = {};
    EXPECT_TRUE(SemanticSlotsAreEmpty(empty));
}

TEST(SemanticAtoms, TableIsInItsStoredOrder) {
    // Codes are stored as numbers in the slots, so an atom inserted or moved in this table would
    // change the meaning of every code behind it. The samples pin positions along its whole
    // length.
    EXPECT_EQ(SemanticAtomTable().size(), 588u);
    const std::pair<const char*, int> atoms[] = {
        {"0", 1}, {"animate", 49}, {"any", 50}, {"dospeak", 151}, {"human", 198}, {"townname", 425},
        {"wkdayname", 450}, {"business_activity", 500}, {"idiom_legal", 550}, {"idiom_prison_fine", 587},
    };
    for (const auto& [name, code] : atoms) EXPECT_EQ(SemanticAtomCode(name), code) << name;
    // Code 0 stands for "no atom", which is what lets a zero end a slot's list. Names are matched
    // with their case, so "Human" is unknown.
    EXPECT_EQ(SemanticAtomCode("<<BAD>>"), 0);
    EXPECT_EQ(SemanticAtomCode("Human"), 0);
}

TEST(JapaneseCategories, NamesAndConjugationCodes) {
    EXPECT_EQ(JapaneseCategoryNames().size(), 263u);
    EXPECT_EQ(JapaneseConjugationCodes().size(), 85u);
    EXPECT_STREQ(JapaneseCategoryName(261), " <\x81\x46>");
    EXPECT_STREQ(JapaneseCategoryName(262), "S");
    EXPECT_STREQ(JapaneseCategoryName(218), "AuxFinal + ?Tns");
    // With 263 names the valid categories are 0 to 262, so 263 is the first one out of range and
    // gives null.
    EXPECT_EQ(JapaneseCategoryName(263), nullptr);

    // Case matters in these names: "DUMMY" leads to code 2 and "Dummy" to 0. The mapping need not
    // reverse: 134 and 11 lead to each other, but 234 gives 2 while 2 gives 0.
    const std::pair<int, int> toCode[] = {{234, 2}, {134, 11}, {147, 0}, {JapaneseCategoryCode("DUMMY"), 2},
                                          {JapaneseCategoryCode("Dummy"), 0}, {JapaneseCategoryCode("NAzero"), 174}};
    for (const auto& [category, code] : toCode) EXPECT_EQ(JapaneseCategoryToConjugationCode(category), code) << category;

    // Code 2 is first "SUPPRESS", which is no category.
    const std::pair<int, int> toCategory[] = {{2, 0}, {11, 134}, {999, 0}, {44, JapaneseCategoryCode("Vsu")}};
    for (const auto& [code, category] : toCategory) {
        EXPECT_EQ(ConjugationCodeToJapaneseCategory(code), category) << code;
    }
    EXPECT_EQ(FindConjugationCodeName(2), "SUPPRESS");
    EXPECT_EQ(FindConjugationCodeName(3), "");
}

TEST(JapaneseCategories, GrossClasses) {
    // The class does not follow from the first letters: "N" is 1, "N1" is 6 and "NAna" is 3.
    const std::pair<const char*, int> cases[] = {
        {"VADJck", 3}, {"VCk", 2}, {"NAna", 3}, {"ADJTAku", 3}, {"ADVP", 4}, {"N", 1},
        {"N1", 6},     {"Nom_ha", 5}, {"PostPwith", 5}, {"Acc", 5}, {"TAB", 6}, {"NUMBER", 6},
    };
    for (const auto& [name, gross] : cases) {
        int category = JapaneseCategoryCode(name);
        // A misspelled name would give category 0. Stopping here keeps it from being reported as a
        // wrong gross class.
        ASSERT_NE(category, 0) << name;
        EXPECT_EQ(GrossClassOfJapaneseCategory(category), gross) << name;
    }
}

}  // namespace
}  // namespace mv

// Generic entry templates: look-up by name and filling a reading and a
// translation from one.

#include "engine/dictionary/generic_entry_template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/dictionary/semantic_features.h"
#include "engine/dictionary/temporary_dictionary.h"

namespace mv {
namespace {

// Each member is built from the one before it, so the order of declaration matters: dictionary,
// entry, reading, paraphrase.
struct Reading {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    Entry_EX entry = dictionary->AddEntry("word");
    FinePOS_EX fp = entry.AddFinePOS();
    Paraphrase_EX pp = fp.AddParaphrase();

    // Copies the fields into a local buffer and returns a string, so the result stays valid after
    // the buffer is gone.
    std::string Code(int index) const {
        GrammarCodeFields codes;
        fp.GrammarCodes(codes);
        return codes[index];
    }
};

TEST(GenericEntryTemplates, TableHasUniqueNames) {
    ASSERT_EQ(kGenericEntryTemplateCount, 150);
    // The name is the look-up key, so of two templates sharing one, a look-up could reach just
    // one. The set drops duplicates, and its size must still be 150.
    std::set<std::string> names;
    for (int i = 0; i < kGenericEntryTemplateCount; ++i) names.insert(kGenericEntryTemplates[i].name);
    EXPECT_EQ(names.size(), 150u);
}

TEST(GenericEntryTemplates, LookUpByExactName) {
    int pos = -1;
    GrammarCodeFields codes;
    int conjugation = -1;
    std::int16_t weight = 0;
    ASSERT_TRUE(LookUpGenericEntryTemplate(&pos, &codes, &conjugation, &weight, "sb."));
    EXPECT_EQ(pos, 22);
    EXPECT_STREQ(codes[0], "SSSC1101110M00_");
    EXPECT_STREQ(codes[2], "________________________");
    EXPECT_EQ(conjugation, 134);
    EXPECT_EQ(weight, -1071);
    // Output pointers may be null for values the caller does not want.
    EXPECT_TRUE(LookUpGenericEntryTemplate(nullptr, nullptr, nullptr, &weight, "N_S"));
    EXPECT_EQ(weight, 616);

    // Matching is exact: wrong case, a missing period, an empty name and a trailing space all
    // fail. The preset -1 and 5 show that a failed look-up leaves the outputs alone.
    for (const char* name : {"SB.", "sb", "", "N_GENERIC "}) {
        pos = -1;
        weight = 5;
        EXPECT_FALSE(LookUpGenericEntryTemplate(&pos, nullptr, nullptr, &weight, name)) << name;
        EXPECT_EQ(pos, -1);
        EXPECT_EQ(weight, 5);
    }
}

struct ApplyCase {
    const char* name;
    int pos;
    int weight;
    const char* translation;
    const char* codes[3];
};

TEST(GenericEntryTemplates, ApplyingFillsTheReadingAndTheTranslation) {
    // The word goes into the first code field for the preposition template, while the others
    // listed keep their fixed codes. A template may add its own ending to the translation, such as
    // " su-" or " ni". The weight set can differ from the table's: N_S is looked up as 616 above
    // but sets 308 here.
    const ApplyCase cases[] = {
        {"PREP_Adverbial", 31, -227, "zxqUSE_SURFACE_FORM", {"over", "01101__________", ""}},
        {"INTR_PREP_INF", 945, -535, "zxqUSE_SURFACE_FORM", {"P1I0__0000______________", "#", ""}},
        {"VI01_GENERIC", 51, -5120, "zxqUSE_SURFACE_FORM su-", {"P1I0__0000______________", "", ""}},
        {"ADV_LY", 5, -227, "zxqUSE_SURFACE_FORM ni", {"111100100000____________", "", ""}},
        {"N_S", 22, 308, "zxqUSE_SURFACE_FORM", {"CCCC1101110M00_", "000000000000000", "________________________"}},
        {"CONJ", 179, -535, "zxqUSE_SURFACE_FORM", {"", "", ""}},
    };
    for (const ApplyCase& c : cases) {
        Reading r;
        ApplyGenericEntryTemplateByName(r.fp, r.pp, "over", kUseSurfaceForm, c.name);
        EXPECT_EQ(r.fp.POSCode(), c.pos) << c.name;
        EXPECT_EQ(r.fp.FinePOSWeight(), c.weight) << c.name;
        EXPECT_FALSE(r.fp.FinePOSFlagA()) << c.name;
        EXPECT_EQ(r.pp.StoredTranslation(), c.translation) << c.name;
        // The conjugation class is compared with the table entry itself, so it must arrive
        // unchanged.
        EXPECT_EQ(r.pp.ConjugationClass(), FindGenericEntryTemplate(c.name)->conjugationClass) << c.name;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(r.Code(i), c.codes[i]) << c.name << " code " << i;
    }
}

TEST(GenericEntryTemplates, ALongWordIsCutToTheCodeField) {
    Reading r;
    std::string word(150, 'w');
    ApplyGenericEntryTemplateByName(r.fp, r.pp, word.c_str(), "base", "PP");
    // PP puts the word into the code field as well, and of its 150 letters the first 100 are kept.
    EXPECT_EQ(r.Code(0), std::string(100, 'w'));
}

TEST(GenericEntryTemplates, NounsGetTheSemanticSlotsOfTheirSpelling) {
    struct Case {
        const char* name;
        const char* word;
        const SemanticSlot* expected;  // null: no slots set
    };
    // The spelling decides for nouns: a capital first letter gives the proper-noun slots, while a
    // small letter or a word of non-ASCII bytes gives the plain noun ones. The adjective template
    // sets no slots even for a capitalised word.
    const Case cases[] = {
        {"N_GENERIC", "Tokyo", ProperNounSemanticSlots()},
        {"N_GENERIC", "tokyo", NounSemanticSlots()},
        {"N_GENERIC", "\x93\x8C\x8B\x9E", NounSemanticSlots()},
        {"ADJ_GENERIC", "Tokyo", nullptr},
    };
    for (const Case& c : cases) {
        Reading r;
        ApplyGenericEntryTemplateByName(r.fp, r.pp, c.word, "x", c.name);
        const SemanticSlot* slots = r.pp.SemanticSlotsPointer();
        for (int i = 0; i < 3; ++i) {
            SemanticSlot expected = c.expected ? c.expected[i] : SemanticSlot{};
            EXPECT_EQ(slots[i].flags & SemanticSlot::kFlagBits, expected.flags & SemanticSlot::kFlagBits) << c.word;
            // Runs up to and including the first zero in the expected list, so a surplus atom is
            // noticed but whatever follows the terminator is not compared. For the proper noun's
            // three atoms, indexes 0 to 3 are checked.
            for (int k = 0; k < SemanticSlot::kAtomCount && (k == 0 || expected.atoms[k - 1] != 0); ++k) {
                EXPECT_EQ(slots[i].atoms[k], expected.atoms[k]) << c.name << " " << c.word << " atom " << k;
            }
        }
    }
}

TEST(GenericEntryTemplates, UnknownNameChangesNothing) {
    Reading r;
    // Values are set beforehand so that "unchanged" can be told from "reset to a default".
    r.entry->SetPOSCode(r.fp.Id(), 7);
    r.entry->SetStoredTranslation(r.pp.Id(), "before");
    ApplyGenericEntryTemplateByName(r.fp, r.pp, "Tokyo", "after", "NO_SUCH_TEMPLATE");
    EXPECT_EQ(r.fp.POSCode(), 7);
    EXPECT_EQ(r.pp.StoredTranslation(), "before");
    EXPECT_EQ(r.Code(0), "");
    EXPECT_TRUE(r.pp.SemanticSlotsPointer()[0].IsEmpty());
}

TEST(GenericEntryTemplates, SetGrammarCodeStringCutsAndTerminates) {
    GrammarCodeFields codes;
    // With every byte set to 'x', a missing terminator or a write into the next field would show.
    std::memset(codes, 'x', sizeof codes);
    std::string text(120, 'c');
    SetGrammarCodeString(codes, 1, text.c_str());
    // Of 120 characters 100 are kept and closed with a zero at index 100, and the neighbouring
    // field is untouched.
    EXPECT_EQ(std::string(codes[1]), std::string(100, 'c'));
    EXPECT_EQ(codes[2][0], 'x');
}

}  // namespace
}  // namespace mv

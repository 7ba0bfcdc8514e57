// The user's part-of-speech settings of a sentence.
#include <gtest/gtest.h>

#include "engine/analysis/pos_classes.h"
#include "engine/analysis/pos_names.h"
#include "engine/analysis/sentence_analysis.h"

namespace mv {
namespace {

// Three words at bytes [0,3) [4,9) [9,10), as in "The fox:" with a long fox.
class POSSettings : public ::testing::Test {
protected:
    // Ends are exclusive: byte 3 lies between the first two words, while the last two meet at 9.
    // Ranges can therefore be tried both across a gap and side by side.
    POSSettings() : analysis(TranslationOptions{}, Dictionary_EX::CreateTemporaryDictionary()) {
        std::vector<WordRecord> words(3);
        words[0].start = 0, words[0].end = 3;
        words[1].start = 4, words[1].end = 9;
        words[2].start = 9, words[2].end = 10;
        analysis.LoadPreparedSentence(words, {}, {}, false);
    }

    // Clears out first, so the values checked afterwards come from this call. Flags come last here
    // but second in POSSetting.
    std::uint16_t Add(std::uint8_t kind, std::uint16_t start, std::uint16_t end, std::uint8_t flags = 0) {
        out = POSSetting{};
        return analysis.AddPOSSetting(POSSetting{kind, flags, start, end}, out);
    }

    SentenceAnalysis analysis;
    POSSetting out;
};

TEST_F(POSSettings, RangesSnapToWordsAndTouchingRangesStandSideBySide) {
    EXPECT_EQ(Add(1, 5, 7), 0);  // inside "quick": widened to the word
    EXPECT_EQ(out, (POSSetting{1, 0, 4, 9}));
    // End 200 lies past the text and comes back as 10. Sharing only byte position 9 with the
    // stored [4,9) is no overlap, because that end is exclusive.
    EXPECT_EQ(Add(2, 9, 200), 0);  // touches at 9; clamped to the last word's end
    EXPECT_EQ(out, (POSSetting{2, 0, 9, 10}));
    EXPECT_EQ(Add(3, 0, 1), 0);
    EXPECT_EQ(analysis.CopyPOSSettings().size(), 3u);
}

TEST_F(POSSettings, ConflictsLeaveTheStoredSettingsAlone) {
    struct Case {
        const char* name;
        std::uint8_t storedKind;
        std::uint16_t storedStart, storedEnd;
        std::uint8_t kind;
        std::uint16_t start, end;
        std::uint16_t result;
    };
    // A phrase kind here is the word kind plus 64: 1 and 65 for nouns, 2 and 66 for verbs. Result
    // 131 refuses a nested range and 132 a crossing one: [0,9) and [4,10) share [4,9), yet neither
    // contains the other.
    const Case cases[] = {
        {"noun over a stored noun inside it", 1, 4, 9, 1, 0, 10, 131},
        {"noun over a stored noun phrase inside it", 65, 4, 9, 1, 0, 10, 131},
        {"noun phrase over a stored noun", 1, 4, 9, 65, 0, 10, 0},
        {"noun phrase inside a stored verb", 2, 0, 10, 65, 4, 9, 131},
        {"noun phrase inside a stored verb phrase", 66, 0, 10, 65, 4, 9, 0},
        {"crossing ranges", 65, 0, 9, 66, 4, 10, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SentenceAnalysis fresh(TranslationOptions{}, Dictionary_EX::CreateTemporaryDictionary());
        // Each case gets the fixture's words but no settings, so an earlier case cannot cause a
        // conflict.
        fresh.LoadPreparedSentence(analysis.words, {}, {}, false);
        POSSetting result;
        ASSERT_EQ(fresh.AddPOSSetting(POSSetting{c.storedKind, 0, c.storedStart, c.storedEnd}, result), 0);
        EXPECT_EQ(fresh.AddPOSSetting(POSSetting{c.kind, 0, c.start, c.end}, result), c.result);
        // On a refusal the output names the stored setting in the way, not the one requested. The
        // stored ranges already lie on word bounds, so they compare exactly.
        if (c.result != 0) {
            EXPECT_EQ(result, (POSSetting{c.storedKind, 0, c.storedStart, c.storedEnd}));
            EXPECT_EQ(fresh.CopyPOSSettings().size(), 1u);
        }
    }
}

TEST_F(POSSettings, SameRangeChangesKindTogglesFlagAndRemoves) {
    EXPECT_EQ(Add(0, 4, 9, POSSetting::kFlag), 0);
    EXPECT_EQ(out.kind, POSSetting::kAnyPart);  // flag-only setting
    EXPECT_EQ(Add(2, 4, 9), 0);                  // new kind keeps the flag
    EXPECT_EQ(out, (POSSetting{2, POSSetting::kFlag, 4, 9}));
    EXPECT_EQ(Add(0, 4, 9, 0x80), 0);  // kind-and-flags 0x8000 toggles
    EXPECT_EQ(out.flags, 0);

    // This second setting takes slot 1, behind [4,9) in slot 0. Removing the first must then leave
    // start 9 at index 0, so positions in the list are not stable.
    EXPECT_EQ(Add(1, 9, 10), 0);
    EXPECT_EQ(Add(130, 4, 9), 0);  // the last setting moves into its slot
    ASSERT_EQ(analysis.CopyPOSSettings().size(), 1u);
    EXPECT_EQ(analysis.CopyPOSSettings()[0].start, 9);
    EXPECT_EQ(Add(130, 0, 3), 0);  // nothing stored there: no change
    EXPECT_EQ(analysis.CopyPOSSettings().size(), 1u);
}

TEST(POSSettingsWithoutWords, AreIgnored) {
    SentenceAnalysis analysis(TranslationOptions{}, Dictionary_EX::CreateTemporaryDictionary());
    // The nines serve as a marker: they must survive the call, showing that result 3 leaves the
    // output unwritten.
    POSSetting out{9, 9, 9, 9};
    EXPECT_EQ(analysis.AddPOSSetting(POSSetting{1, 0, 0, 5}, out), 3);
    EXPECT_EQ(out, (POSSetting{9, 9, 9, 9}));
    EXPECT_TRUE(analysis.CopyPOSSettings().empty());
}

TEST(POSSettingKinds, AllowTheirClasses) {
    const int noun = POSCodeOfName("N");
    ASSERT_GE(noun, 0);
    EXPECT_TRUE(POSSettingKindAllowsPOS(1, noun));
    EXPECT_TRUE(POSSettingKindAllowsPOS(129, noun));
    EXPECT_FALSE(POSSettingKindAllowsPOS(129, 15000));
    EXPECT_FALSE(POSSettingKindAllowsPOS(7, noun));
}

}  // namespace
}  // namespace mv

// The chains that scan text without translating it: sentence ends of plain
// and markup text.

#include <gtest/gtest.h>

#include "engine/translator/eos_detector.h"
#include "engine/translator/eos_detector_sgml.h"
#include "engine/translator/eto_j_translator.h"
#include "engine/translator/tbe_archive_set.h"
#include "engine/translator/tests/text_source.h"
#include "platform/win32/codepage.h"

namespace mv::testing {
namespace {

using namespace tokentype;

std::string U8(std::u16string_view text) { return ToNarrow(text, CP_UTF8); }

TEST(EOSDetectorTest, PlainSentencesFromAStart) {
    struct Case {
        std::u16string text;
        std::uint32_t start;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"Hello there. How are you?", 0, u"Hello there."},
        // The blank after a sentence belongs to the next one.
        {u"Hello there. How are you?", 12, u" How are you?"},
        // Inside a word: the rest of the word opens the sentence.
        {u"Hello there. How are you?", 15, u"w are you?"},
        {u"", 0, u""},
        {u"Hi.", 3, u""},
        {u"Hi.", 9, u""},
        // A line feed counts two: 6 units are "One.\n".
        {u"One.\nTwo.", 6, u"Two."},
        {u"One.\nTwo.", 4, u"\nTwo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text) + " @" + std::to_string(c.start));
        TextSource source(c.text);
        const FoundSentence found = FindNextEnglishSentence(source, c.start, TranslationSettings{});
        EXPECT_EQ(U8(c.expected), U8(found.text));
        EXPECT_TRUE(source.OwnStoreBack());
    }
}

TEST(EOSDetectorTest, SkippingCountsLineFeedsTwiceAndTracksLineStarts) {
    TextSource source(u"a \n  b\n\nc");
    SkippedInput skipped = SkipClientUnits(source, 4);
    EXPECT_EQ(4u, skipped.clientUnits);  // "a", " ", "\n"
    EXPECT_EQ(3u, skipped.characters);
    EXPECT_TRUE(skipped.startsOnNewLine);
    skipped = SkipClientUnits(source, 3);  // "  b"
    EXPECT_FALSE(skipped.startsOnNewLine);
    skipped = SkipClientUnits(source, 1);  // half of a line break: the whole of it
    EXPECT_EQ(2u, skipped.clientUnits);
    EXPECT_EQ(7u, ClientUnitLength(u"\n\nabc"));
    skipped = SkipClientUnits(source, 99);
    EXPECT_TRUE(skipped.endOfInput);
}

TEST(EOSDetectorTest, MarkupSentencesKeepTheirOwnText) {
    struct Case {
        std::u16string text;
        std::uint32_t start;
        std::u16string expected;
    };
    const Case cases[] = {
        // A block start tag is a sentence of its own.
        {u"<p>Tom &amp; Jerry ran. They hid.</p>", 0, u"<p>"},
        {u"<p>Tom &amp; Jerry ran. They hid.</p>", 3, u"Tom &amp; Jerry ran."},
        {u"<p>Tom &amp; Jerry ran. They hid.</p>", 23, u" They hid."},
        // A line break ends no sentence in markup text.
        {u"<b>One\nline</b> ends here. Next.", 0, u"<b>One\nline</b> ends here."},
        {u"<p>x</p>", 40, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text) + " @" + std::to_string(c.start));
        TextSource source(c.text);
        const FoundSentence found = FindNextHTMLSentence(source, TranslationSettings{}, c.start, nullptr);
        EXPECT_EQ(U8(c.expected), U8(found.text));
    }
}

TEST(EOSDetectorTest, ServiceChainsLeaveTheArchiveOptionsOfRunsAlone) {
    // As a run with archives and its own options left them.
    TBE_ArchiveSet& archives = TBE_ArchiveSet::Instance();
    archives.useFuzzy.store(false);
    archives.allowFuzzyMatchOfAnyFormality.store(true);
    TranslationSettings settings;
    settings.useFuzzy = true;
    settings.fuzzyMatchOfAnyFormality = false;
    TextSource source(u"One. Two.");
    EXPECT_EQ(u"One.", FindNextEnglishSentence(source, 0, settings).text);
    EXPECT_FALSE(archives.useFuzzy.load());
    EXPECT_TRUE(archives.allowFuzzyMatchOfAnyFormality.load());
    archives.useFuzzy.store(true);
    archives.allowFuzzyMatchOfAnyFormality.store(false);

    // A chain's own matching options come from its settings.
    settings.fuzzyStrength = 70;
    const ArchiveMatchOptions options = ArchiveMatchOptionsOf(settings);
    EXPECT_TRUE(options.useFuzzy);
    EXPECT_FALSE(options.allowAnyFormality);
    EXPECT_EQ(70, options.similarityThreshold);
}

}  // namespace
}  // namespace mv::testing

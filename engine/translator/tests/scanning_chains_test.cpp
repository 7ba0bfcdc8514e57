// The chains that scan text without translating it: sentence ends of plain
// and markup text.

#include <gtest/gtest.h>

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "platform/win32/codepage.h"
#include "engine/translator/eos_detector.h"
#include "engine/translator/eos_detector_sgml.h"

namespace mv::testing {
namespace {

using namespace tokentype;

// The converted text, one character per token, with a generator and store
// of its own as the facets give it.
class TextSource final : public Producer {
public:
    explicit TextSource(std::u16string text) : text_(std::move(text)) {
        SetTokenIdGenerator(&generator_);
        SetTokenTextStore(&store_);
    }
    Token NextToken() override {
        if (next_ >= text_.size()) return tokenIdGenerator_->NewToken(EndOfFile);
        const Token token = tokenIdGenerator_->NewToken(Word);
        tokenTextStore_->SetText(token, text_.substr(next_++, 1));
        return token;
    }
    bool OwnStoreBack() const { return GetTokenTextStore() == &store_ && GetTokenIdGenerator() == &generator_; }

private:
    TokenIdGenerator generator_;
    TokenTextStore store_;
    std::u16string text_;
    std::size_t next_ = 0;
};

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

}  // namespace
}  // namespace mv::testing

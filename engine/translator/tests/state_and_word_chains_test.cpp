// The element state at the end of markup text, and the first word the
// dictionaries do not know.

#include <gtest/gtest.h>

#include "engine/translator/sgml_state_chain.h"
#include "engine/translator/tests/text_source.h"
#include "engine/translator/tests/toy_translation_services.h"
#include "engine/translator/undefined_word_detector.h"

namespace mv::testing {
namespace {

using namespace tokentype;

using Texts = std::vector<std::u16string>;

Texts State(std::u16string text, const Texts& initial = {}) {
    TextSource source(std::move(text));
    return ComputeHTMLElementState(source, TranslationSettings{}, nullptr, MarkupLineRules::kMultilingual, initial);
}

TEST(SGMLStateChainTest, OpenElementsAtTheEnd) {
    EXPECT_EQ((Texts{u"<div>", u"<p>", u""}), State(u"<div><p>abc"));
    EXPECT_EQ(Texts{}, State(u"</p></div>", {u"<div>", u"<p>", u""}));
    EXPECT_EQ((Texts{u"<div>", u"<p class=\"x\">", u""}), State(u"", {u"<div>", u"<p class=\"x\">", u""}));
    EXPECT_EQ((Texts{u"<div>", u""}), State(u"Text.</p> More", {u"<div>", u"<p>", u""}));
    EXPECT_EQ(Texts{}, State(u"<b>closed</b> and plain."));
    EXPECT_EQ(Texts{}, State(u""));
}

class UndefinedWordTest : public ::testing::Test {
protected:
    // The first word the toy analysis was told is unknown; (0, 0) for none.
    std::pair<std::uint32_t, std::uint32_t> First(std::u16string text) {
        TextSource source(std::move(text));
        UndefinedWordDetector detector(&source, TranslationSettings{});
        EtoJTranslator translator(toy.Services());
        detector.SetTranslator(&translator);
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        if (!detector.FindFirst(offset, length)) return {0, 0};
        return {offset, length};
    }

    ToyServices toy;
};

TEST_F(UndefinedWordTest, OffsetAndLengthOfTheFirstUnknownWord) {
    toy.recorder.unknownWords = {"blorfen", "zqxwv"};
    using Result = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(Result(19, 7), First(u"We saw a big black blorfen today."));
    // Only the first, though the second sentence has one too.
    EXPECT_EQ(Result(6, 5), First(u"Hello zqxwv. A blorfen."));
    EXPECT_EQ(Result(0, 0), First(u"Every word is known."));
    EXPECT_EQ(Result(0, 0), First(u""));
}

}  // namespace
}  // namespace mv::testing

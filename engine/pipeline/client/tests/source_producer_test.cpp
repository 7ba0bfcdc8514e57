// The source producer: characters to Word tokens, line breaks, e-mail
// prefixes, part-of-speech and selection markers, failures and cancel.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/pipeline/client/ej_producer_from_translation_source.h"
#include "engine/pipeline/client/tests/client_doubles.h"
#include "engine/pipeline/tests/pipeline_test_support.h"
#include "engine/pipeline/user_canceled_exception.h"

namespace mv {
namespace {

using testing::Lexeme;
using testing::ChunkSource;
using testing::SentenceSource;
using testing::Settings;
using testing::SourceSentence;

// A producer on a chain's generator and store.
struct ProducerRig {
    // The producer is given the addresses of the generator and the store, so both are declared
    // before it: members are destroyed in reverse order, and the producer goes first.
    TokenIdGenerator generator;
    TokenTextStore store;
    std::unique_ptr<EJProducerFromITranslationSource> producer;

    explicit ProducerRig(IUnknown* source, bool preSplit = false) {
        producer = std::make_unique<EJProducerFromITranslationSource>(source, &generator);
        producer->SetTokenTextStore(&store);
        producer->SetPreSplit(preSplit);
    }

    // Everything up to and including the first EOF.
    std::vector<Lexeme> Drain() {
        std::vector<Token> tokens;
        // The bound keeps a producer that fails to deliver EOF from hanging the test. After 10000
        // tokens the list is described as it is, and the comparison in the test then fails.
        for (int k = 0; k < 10000; ++k) {
            tokens.push_back(producer->NextToken());
            if (TokenTypeOf(tokens.back()) == tokentype::EndOfFile) break;
        }
        return testing::Describe(tokens, store);
    }
};

// The texts of the Word tokens joined, markers shown as <type name>.
std::string Render(const std::vector<Lexeme>& lexemes) {
    // Word texts are joined without a separator, so "abc" does not tell whether it came as one
    // Word or three. A test that cares about the split compares the lexemes from Drain instead.
    std::string out;
    for (const Lexeme& lexeme : lexemes)
        out += lexeme.type == "Word" ? testing::Narrow(lexeme.text) : "<" + lexeme.type + ">";
    return out;
}

TEST(SourceProducer, PlainChunkBecomesOneWordPerCharacterWithLFLineBreaks) {
    auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"a\r\nb"});
    ProducerRig rig(source.Get());
    // The four input units a, CR, LF, b give three Words, because the pair is converted to one LF
    // before it is cut into characters. The count checked next is taken after that conversion and
    // leaves out the EOF.
    EXPECT_EQ(rig.Drain(), (std::vector<Lexeme>{{"Word", u"a"}, {"Word", u"\n"}, {"Word", u"b"}, {"EOF", u""}}));
    EXPECT_EQ(rig.producer->CharactersHandedOn(), 3u);
}

TEST(SourceProducer, ReadsChunksUntilAnEmptyOneAndStopsAtANul) {
    // The explicit length 3 keeps the NUL and the d in the string; built from the bare literal, it
    // would end after the c.
    auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"ab", std::u16string(u"c\0d", 3), u"", u"e"});
    ProducerRig rig(source.Get());
    EXPECT_EQ(Render(rig.Drain()), "abc<EOF>");
    // The three reads are "ab", the piece with the NUL and the empty one. The NUL cuts off the d
    // but does not end the input; the empty chunk does, which leaves "e" unread for the second
    // Drain.
    EXPECT_EQ(source->reads, 3);
    EXPECT_EQ(Render(rig.Drain()), "e<EOF>") << "asked again after EOF, it reads on";
}

TEST(SourceProducer, EMailPrefixesAreBlankedAtLineStartsOnly) {
    // Each > is replaced by a space instead of being removed, so "> > " becomes four spaces and
    // offsets into the line stay valid. The lone CR still comes out as LF, although the > behind
    // it is kept.
    auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"> > x-y\r\n-- z\r> w"});
    ProducerRig rig(source.Get());
    rig.producer->SetEMailPrefixHandling(true);
    // A lone CR does not start a line for the blanking, which runs first.
    EXPECT_EQ(Render(rig.Drain()), "    x-y\n-- z\n> w<EOF>");
}

TEST(SourceProducer, DashesAreNoPrefix) {
    // Options, list items and separator lines keep their dashes.
    auto source = MakeComObject<ChunkSource>(
        std::vector<std::u16string>{u"--verbose\n> -5 degrees\n- item\n-x -y\n-----\n > - quoted item"});
    // In the last line a space stands before the >, and the > is still blanked: " > - " becomes
    // three spaces, the dash and a space. The scan for prefixes therefore passes over leading
    // blanks and stops at the first other character.
    ProducerRig rig(source.Get());
    rig.producer->SetEMailPrefixHandling(true);
    EXPECT_EQ(Render(rig.Drain()), "--verbose\n  -5 degrees\n- item\n-x -y\n-----\n   - quoted item<EOF>");
}

TEST(SourceProducer, EMailPrefixBlankingFollowsLinesAcrossPieces) {
    // The same text cut differently is blanked the same way.
    for (const auto& pieces : {std::vector<std::u16string>{u"a -", u"- b\n", u"> c"},
                               std::vector<std::u16string>{u"a --", u" b\n>", u" c"}}) {
        // The first cut puts the > at the start of a piece and the second at the end of one. The
        // state "at a line start" must live from one piece to the next: "- b" and " c" begin
        // pieces but not lines, while "> c" begins both.
        auto source = MakeComObject<ChunkSource>(pieces);
        ProducerRig rig(source.Get());
        rig.producer->SetEMailPrefixHandling(true);
        EXPECT_EQ(Render(rig.Drain()), "a -- b\n  c<EOF>");
    }
}

TEST(SourceProducer, WithoutPrefixHandlingTheTextStays) {
    auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"> x"});
    // SetEMailPrefixHandling is not called here, so this also fixes the default: blanking is off.
    ProducerRig rig(source.Get());
    EXPECT_EQ(Render(rig.Drain()), "> x<EOF>");
}

TEST(SourceProducer, PreSplitSentencesEndWithTheirClosingTagsBeforeEndOfSentence) {
    // Both settings start at 0. The phrase covers all 7 units and the noun the first 2, so the
    // phrase must open first, although it is listed second, for the tags to nest. The second
    // sentence has no settings and gives plain Words.
    auto source = MakeComObject<SentenceSource>(std::vector<SourceSentence>{
        {u"red cat", Settings({0, 0}, {2, 7}, {u"Noun", u"Noun Phrase"})},
        {u"go", {}},
    });
    ProducerRig rig(source.Get(), true);
    EXPECT_EQ(Render(rig.Drain()),
              "<POSNounPhrase><POSNoun>re<EndPOSNoun>d cat<EndPOSNounPhrase><EndOfSentence>go<EndOfSentence><EOF>");
}

TEST(SourceProducer, NamesOutsideTheSettableTableCountAsGroup) {
    // The lookup is case-sensitive: "Noun" has a tag of its own in the test above, but "noun" is
    // not found and falls back to POSGroup. The setting starts at 1 with length 1, so it encloses
    // the b alone.
    auto source = MakeComObject<SentenceSource>(
        std::vector<SourceSentence>{{u"ab", Settings({1}, {1}, {u"noun"})}});
    ProducerRig rig(source.Get(), true);
    EXPECT_EQ(Render(rig.Drain()), "a<POSGroup>b<EndPOSGroup><EndOfSentence><EOF>");
}

TEST(SourceProducer, ACRLFBeforeASettingMovesItBackByOne) {
    // The setting counts in the text as the source gives it, where b is at 3 behind a, CR and LF.
    // Once the pair has become one LF, b is at 2; the length stays 2.
    auto source = MakeComObject<SentenceSource>(
        std::vector<SourceSentence>{{u"a\r\nbc", Settings({3}, {2}, {u"Verb"})}});
    ProducerRig rig(source.Get(), true);
    // The first NextToken makes the producer read and convert the sentence, so the moved settings
    // can be looked at only after it. That call also takes the "a", which is why the rest begins
    // with the line break.
    EXPECT_EQ(TokenTypeOf(rig.producer->NextToken()), tokentype::Word);
    EXPECT_EQ(rig.producer->POSSettings(), (std::vector<POSSetting>{{2, 2, u"Verb"}}));
    EXPECT_EQ(Render(rig.Drain()), "\n<POSVerb>bc<EndPOSVerb><EndOfSentence><EOF>");
}

// Settings arrays that are malformed in one way: the sentence is still read.
struct MalformedSettings {
    const char* what;
    // Fills the starts, the lengths and the names, in this order. An entry is described by the
    // same index in all three.
    std::function<void(VARIANT*, VARIANT*, VARIANT*)> fill;
    std::string expected;
};

class MalformedSettingsTest : public ::testing::TestWithParam<MalformedSettings> {};

TEST_P(MalformedSettingsTest, AreIgnoredWithoutFailingTheRead) {
    auto source = MakeComObject<SentenceSource>(std::vector<SourceSentence>{{u"ab", GetParam().fill}});
    ProducerRig rig(source.Get(), true);
    EXPECT_EQ(Render(rig.Drain()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSettingsTest,
    ::testing::Values(
        MalformedSettings{"starts and lengths of different sizes", Settings({0, 1}, {1}, {u"Noun", u"Verb"}),
                          "ab<EndOfSentence><EOF>"},
        MalformedSettings{"names that are numbers",
                          [](VARIANT* s, VARIANT* l, VARIANT* n) {
                              // Start and length are valid here, so the names alone are the reason
                              // that the setting is dropped.
                              testing::PutNumbers(s, {0});
                              testing::PutNumbers(l, {1});
                              testing::PutNumbers(n, {0x41}, VT_I4);
                          },
                          "ab<EndOfSentence><EOF>"},
        // Names inside VARIANTs are read up to the first one that is not text.
        MalformedSettings{"a name variant holding a number",
                          [](VARIANT* s, VARIANT* l, VARIANT* n) {
                              // Two settings are offered and the second name is a number. Reading
                              // the names stops there, so "Verb" is kept for the a and the setting
                              // for the b is lost.
                              testing::PutNumbers(s, {0, 1});
                              testing::PutNumbers(l, {1, 1});
                              std::vector<Variant> names;
                              names.emplace_back(u"Verb");
                              names.emplace_back(LONG{7});
                              testing::PutVariants(n, names);
                          },
                          "<POSVerb>a<EndPOSVerb>b<EndOfSentence><EOF>"},
        MalformedSettings{"starts that are not an array",
                          [](VARIANT* s, VARIANT* l, VARIANT* n) {
                              // A single number stands where an array is expected, although 0
                              // would be a valid start.
                              s->vt = VT_I4;
                              s->lVal = 0;
                              testing::PutNumbers(l, {1});
                              testing::PutNames(n, {u"Noun"});
                          },
                          "ab<EndOfSentence><EOF>"}),
    [](const ::testing::TestParamInfo<MalformedSettings>& info) {
        // Test name suffixes may hold only letters, digits and underscores, so "names that are
        // numbers" becomes names_that_are_numbers. Descriptions that differ only in other
        // characters would collide.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(SourceProducer, SelectionRegionsOpenLongestFirstAndCloseBeforePartOfSpeechTagsOpen) {
    auto source = MakeComObject<SentenceSource>(
        std::vector<SourceSentence>{{u"abcd", Settings({2}, {2}, {u"Adverb"})}});
    ProducerRig rig(source.Get(), true);
    // Regions are pairs of start and end, not start and length: {2, 4} has length 2 and sorts
    // before {1, 2} with length 1.
    rig.producer->SetSelectionRegions({{1, 2}, {0, 2}, {2, 4}});
    EXPECT_EQ(rig.producer->SelectionRegions(), (std::vector<SelectionRegion>{{0, 2}, {2, 4}, {1, 2}}));
    // At offset 2 the order is fixed: region {2, 4} opens, regions {0, 2} and {1, 2} close, then
    // the adverb opens. At offset 4 the adverb closes before the region does.
    EXPECT_EQ(Render(rig.Drain()),
              "<StartSelectionRegion>a<StartSelectionRegion>b"
              "<StartSelectionRegion><EndSelectionRegion><EndSelectionRegion><POSAdverb>cd"
              "<EndPOSAdverb><EndSelectionRegion><EndOfSentence>"
              // Regions are compared inside every chunk, the empty last one too.
              "<StartSelectionRegion><EOF>");
}

TEST(SourceProducer, FailuresOfTheSourceAreThrownAsTheirResult) {
    auto failing = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"x"});
    failing->failWith = E_ACCESSDENIED;
    ProducerRig rig(failing.Get());
    // The producer throws a bare HRESULT. EXPECT_THROW would check the type alone, so the value is
    // caught and compared.
    try {
        rig.producer->NextToken();
        FAIL() << "no failure";
    } catch (HRESULT hr) {
        EXPECT_EQ(hr, E_ACCESSDENIED);
    }

    auto notASource = MakeComObject<testing::PlainSink>();
    // Construction stands outside the try block: an object without the source interface is
    // accepted there, and the missing interface shows at the first NextToken.
    ProducerRig other(notASource.Get());
    try {
        other.producer->NextToken();
        FAIL() << "no failure";
    } catch (HRESULT hr) {
        EXPECT_EQ(hr, E_NOINTERFACE);
    }
}

TEST(SourceProducer, CancelHandsOnPendingTokensThenThrows) {
    auto source = MakeComObject<SentenceSource>(
        std::vector<SourceSentence>{{u"ab", Settings({0}, {1}, {u"Noun"})}});
    ProducerRig rig(source.Get(), true);
    // The opening tag and the Word "a" are made in one step, so the Word is already pending when
    // the cancel arrives. The closing tag, the "b" and the end of the sentence are not handed on.
    EXPECT_EQ(TokenTypeOf(rig.producer->NextToken()), tokentype::POSNoun);
    rig.producer->RequestCancel();
    EXPECT_EQ(TokenTypeOf(rig.producer->NextToken()), tokentype::Word) << "the pending Word still goes";
    EXPECT_THROW(rig.producer->NextToken(), UserCanceledException);
    // The cancel is not used up by the first throw; each further call throws again.
    EXPECT_THROW(rig.producer->NextToken(), UserCanceledException);
}

}  // namespace
}  // namespace mv

// The sink consumer: plain and fancy output, word entries as the client
// sees them, progress at the client's rate, failures and cancel.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/pipeline/client/ej_producer_from_translation_source.h"
#include "engine/pipeline/client/terminal_consumer_from_translation_sink.h"
#include "engine/pipeline/client/tests/client_doubles.h"
#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/tests/pipeline_test_support.h"
#include "engine/pipeline/user_canceled_exception.h"

namespace mv {
namespace {

using testing::BothSink;
using testing::FakeProgress;
using testing::FancySink;
using testing::PlainSink;
using testing::ScriptedSource;

// Translated tokens from a script, with the chain's databases beside them.
struct ScriptRig {
    // The generator and the store must stay declared before script, which is built from references
    // to both; members are initialized in declaration order.
    TokenIdGenerator generator;
    TokenTextStore store;
    ScriptedSource script{generator, store};
    CompoundTokenDatabase sentences;
    CompoundTokenDatabase references;
    CorrespondenceMap correspondences;
    TMAMatchMap matches;
    // Pairs up with numbers by index: the second name carries the engine number 3. The consumer's
    // list has that name in its third place, so engine number 3 becomes client number 2.
    std::vector<std::string> mangledNames{"builtin://system", "file:///d/tech.udej"};
    std::vector<std::uint32_t> numbers{1, 3};

    // Makes a token that has text but is not part of the script, which is how the tests build
    // source words the consumer never pulls.
    Token Make(const std::u16string& text) {
        Token token = generator.NewToken(tokentype::Word);
        store.SetText(token, text);
        return token;
    }

    // The consumer keeps pointers to the rig's members and a lambda that captures this, so the rig
    // has to outlive it. No producer is passed, which means no progress figure; the reference
    // database is left for the test to set.
    std::unique_ptr<TerminalConsumerFromITranslationSink> Consumer(IUnknown* sink, IUnknown* progress = nullptr) {
        auto consumer = std::make_unique<TerminalConsumerFromITranslationSink>(
            [this] {
                return DictionaryList(mangledNames, numbers, {"x", "y", "file:///d/tech.udej"});
            },
            sink, &script, &store, nullptr, progress, nullptr);
        consumer->SetSentenceDatabase(&sentences);
        consumer->SetCorrespondenceMap(&correspondences);
        consumer->SetMatchMap(&matches);
        return consumer;
    }
};

TEST(SinkConsumer, PlainSinkGetsEachSentenceWithLFAndNothingAfterTheLast) {
    ScriptRig rig;
    // The line break sits inside the first sentence, since EndOfSentence is what closes one. The
    // final text has no closing token and must not reach the sink.
    rig.script.Text(u"a").Text(u"\n").Text(u"b").Bare(tokentype::EndOfSentence);
    rig.script.Text(u"c").Bare(tokentype::EndOfSentence).Text(u"tail");
    auto sink = MakeComObject<PlainSink>();
    auto consumer = rig.Consumer(sink.Get());
    EXPECT_FALSE(consumer->Pump());
    EXPECT_EQ(sink->written, (std::vector<std::u16string>{u"a\nb", u"c"}));
}

// Sentences of markup alone (nested elements) go out with the next sentence
// that has words, or at the end, or once they pile up: one write, not one
// per element, each a round trip to a sink in another process.
TEST(SinkConsumer, PlainSinkGetsMarkupOnlySentencesWithTheNextWords) {
    ScriptRig rig;
    // Each round yields a sentence of a tag and a space, so a space does not count as a word and
    // is held back along with the markup.
    for (int k = 0; k < 3; ++k)
        rig.script.Text(u"<div>", tokentype::MarkupStartTag).Text(u" ", tokentype::Space).Bare(tokentype::EndOfSentence);
    rig.script.Text(u"Hi").Bare(tokentype::EndOfSentence);
    rig.script.Text(u"</div>", tokentype::MarkupEndTag).Bare(tokentype::EndOfSentence);
    rig.script.Text(u"</div>", tokentype::MarkupEndTag).Bare(tokentype::EndOfSentence);
    auto sink = MakeComObject<PlainSink>();
    // Two writes are expected: the three openings leave in front of "Hi", and the two closings
    // have no words after them and leave at the end of the input.
    EXPECT_FALSE(rig.Consumer(sink.Get())->Pump());
    EXPECT_EQ(sink->written, (std::vector<std::u16string>{u"<div> <div> <div> Hi", u"</div></div>"}));

    // A long run of markup leaves in pieces of a few thousand characters.
    ScriptRig deep;
    for (int k = 0; k < 5000; ++k) deep.script.Text(u"<div>", tokentype::MarkupStartTag).Bare(tokentype::EndOfSentence);
    auto deepSink = MakeComObject<PlainSink>();
    EXPECT_FALSE(deep.Consumer(deepSink.Get())->Pump());
    std::u16string all;
    for (const std::u16string& piece : deepSink->written) {
        // The extra 5 is the length of one "<div>", so a piece may run over 8192 by the element
        // that fills it up.
        EXPECT_LE(piece.size(), 8192u + 5u);
        all += piece;
    }
    // Together with the order of appending, this shows that nothing is lost between pieces. Three
    // pieces of 8197 would carry 24591 of the 25000 characters, so a fourth is needed, and the
    // limit below rules out a fifth.
    EXPECT_EQ(all.size(), 5000u * 5u);
    EXPECT_GE(deepSink->written.size(), 3u);
    EXPECT_LE(deepSink->written.size(), 4u);
}

// Source "Red\ncat" and translation "赤い\n猫", with one dictionary word
// each way and one archive word.
TEST(SinkConsumer, FancySinkGetsCRLFTextsWithRangesAndClientNumbers) {
    ScriptRig rig;
    const Token red = rig.Make(u"Red");
    const Token lineBreak = rig.Make(u"\n");
    const Token cat = rig.Make(u"cat");
    rig.script.Text(u"赤い").Text(u"\n").Text(u"猫").Bare(tokentype::EndOfSentence);
    const std::vector<Token>& out = rig.script.Tokens();
    // The closing token is the key for everything known about a sentence: its source tokens, its
    // word entries and its match kind are all filed under it.
    const Token closing = out.back();
    rig.sentences.SetComponents(closing, {red, lineBreak, cat});
    // Each entry holds four numbers, then its source tokens and its target tokens. In the first
    // entry the low half of 0x10004 is the word length 4, and 7 is the source part of speech.
    rig.correspondences[TokenSerialOf(closing)] = {
        // Dictionary 3, with the target part of speech 5 in the high half.
        {{(5u << 16) | 3u, 0x10004u, 7, 99}, {cat}, {out[2]}},
        {{1000, 3, 7, 0}, {red}, {out[0]}},  // an archive match
    };
    // Decides which number archive words show as their part of speech; the 7 in the archive entry
    // is replaced by 65002.
    rig.matches[TokenSerialOf(closing)] = kArchiveMatchSimilar;

    auto sink = MakeComObject<FancySink>();
    auto consumer = rig.Consumer(sink.Get());
    EXPECT_FALSE(consumer->Pump());
    ASSERT_EQ(sink->calls.size(), 1u);
    const testing::FancyCall& call = sink->calls[0];
    // Each LF grows to CR LF, and offsets count the grown text. The source is 3 + 2 + 3 = 8
    // characters with "cat" starting at 5, and in the output 猫 starts at 2 + 2 = 4.
    EXPECT_EQ(call.outputText, u"赤い\r\n猫");
    EXPECT_EQ(call.inputTextConsumed, 8) << "Red CR LF cat";
    ASSERT_EQ(call.infos.size(), 2u);

    EXPECT_EQ(call.infos[0].DictID(), 2u) << "third entry of the preferences' list";
    EXPECT_EQ(call.infos[0].DictWordLen(), 4u);
    EXPECT_EQ(call.infos[0].SourcePOS(), 7u);
    EXPECT_EQ(call.infos[0].TargetPOS(), 5u);
    // Ranges are a start and a length, so {5, 3} covers "cat".
    EXPECT_EQ(call.infos[0].SourceRanges(), (std::vector<TextRange>{{5, 3}}));
    EXPECT_EQ(call.infos[0].TargetRanges(), (std::vector<TextRange>{{4, 1}}));

    // 1000 is not a dictionary number but marks an archive match, so no entry of the client's list
    // can stand for it.
    EXPECT_EQ(call.infos[1].DictID(), DictionaryList::kNotInList);
    EXPECT_EQ(call.infos[1].SourcePOS(), 65002u) << "similar archive match";
    EXPECT_EQ(call.infos[1].SourceRanges(), (std::vector<TextRange>{{0, 3}}));
    EXPECT_EQ(call.infos[1].TargetRanges(), (std::vector<TextRange>{{0, 2}}));
}

TEST(SinkConsumer, ArchiveWordsOfAnExactMatchAndSentencesWithoutWords) {
    ScriptRig rig;
    const Token word = rig.Make(u"Hi");
    // The second sentence gets neither source tokens nor word entries, to show that the sink is
    // still called for it.
    rig.script.Text(u"やあ").Bare(tokentype::EndOfSentence).Text(u"x").Bare(tokentype::EndOfSentence);
    const std::vector<Token>& out = rig.script.Tokens();
    rig.sentences.SetComponents(out[1], {word});
    // 4999 is treated as an archive number like the 1000 used above. No match kind is stored for
    // this sentence, which leads to 65001.
    rig.correspondences[TokenSerialOf(out[1])] = {{{4999, 2, 1, 0}, {word}, {out[0]}}};
    auto sink = MakeComObject<FancySink>();
    rig.Consumer(sink.Get())->Pump();
    ASSERT_EQ(sink->calls.size(), 2u);
    EXPECT_EQ(sink->calls[0].infos.at(0).SourcePOS(), 65001u) << "no match kind on file counts as exact";
    EXPECT_EQ(sink->calls[1].arraySizes, std::vector<std::size_t>(10, 0)) << "ten empty arrays";
    // The count comes from the source tokens filed under the closing token, not from the
    // translation "x", so without them it is 0.
    EXPECT_EQ(sink->calls[1].inputTextConsumed, 0);
}

TEST(SinkConsumer, ReferencesAreWrittenBackIntoTheSourceText) {
    ScriptRig rig;
    const Token amp = rig.Make(u"&");
    const Token space = rig.Make(u" ");
    const Token cat = rig.Make(u"cat");
    const Token written = rig.Make(u"&amp;");
    // Files the written form under the token that replaced it in the source, so the consumer can
    // put "&amp;" back where the sentence has "&".
    rig.references.SetComponents(amp, {written});
    rig.script.Text(u"猫").Bare(tokentype::EndOfSentence);
    const std::vector<Token>& out = rig.script.Tokens();
    rig.sentences.SetComponents(out[1], {amp, space, cat});
    rig.correspondences[TokenSerialOf(out[1])] = {{{3, 1, 0, 0}, {cat}, {out[0]}}};
    auto sink = MakeComObject<FancySink>();
    auto consumer = rig.Consumer(sink.Get());
    consumer->SetReferenceDatabase(&rig.references);
    consumer->Pump();
    ASSERT_EQ(sink->calls.size(), 1u);
    // "&amp;" has 5 characters, the space 1 and "cat" 3, which makes 9. With the bare "&" it would
    // be 5, and "cat" would start at 2 instead of 6.
    EXPECT_EQ(sink->calls[0].inputTextConsumed, 9);
    EXPECT_EQ(sink->calls[0].infos.at(0).SourceRanges(), (std::vector<TextRange>{{6, 3}}));
}

TEST(SinkConsumer, ASinkWithBothInterfacesOnlyGetsWriteSentence) {
    ScriptRig rig;
    rig.script.Text(u"a").Bare(tokentype::EndOfSentence);
    auto sink = MakeComObject<BothSink>();
    // The cast picks one of the two interface bases, as a direct conversion to IUnknown would be
    // ambiguous. Passing the plain one also shows that the consumer asks the object for the fancy
    // interface instead of using the pointer it was given.
    rig.Consumer(static_cast<ITranslationSink*>(sink.Get()))->Pump();
    EXPECT_EQ(sink->fancyCalls, 1);
    EXPECT_EQ(sink->plainCalls, 0);
}

TEST(SinkConsumer, SinkFailuresEndTheRunWithTheirResult) {
    struct Case {
        const char* what;
        ComPtr<IUnknown> sink;
        HRESULT expected;
    };
    auto plain = MakeComObject<PlainSink>();
    plain->failWith = E_ACCESSDENIED;
    auto fancy = MakeComObject<FancySink>();
    fancy->failWith = E_OUTOFMEMORY;
    auto progress = MakeComObject<FakeProgress>(0.0f);  // answers neither sink interface
    const Case cases[] = {
        {"plain", ComPtr<IUnknown>(static_cast<IDispatch*>(plain.Get())), E_ACCESSDENIED},
        {"fancy", ComPtr<IUnknown>(static_cast<IDispatch*>(fancy.Get())), E_OUTOFMEMORY},
        {"neither", ComPtr<IUnknown>(static_cast<IDispatch*>(progress.Get())), E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, because a throw leaves the script partly consumed.
        ScriptRig rig;
        rig.script.Text(u"a").Bare(tokentype::EndOfSentence);
        auto consumer = rig.Consumer(c.sink.Get());
        // Caught by hand because EXPECT_THROW checks only the type, and here the HRESULT value
        // matters. The sink without either interface also fails inside Pump, not when the consumer
        // is built.
        try {
            consumer->Pump();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (HRESULT hr) {
            EXPECT_EQ(hr, c.expected) << c.what;
        }
    }
}

// A pre-split source straight into the consumer: each chunk is a sentence.
struct RunRig {
    TokenIdGenerator generator;
    TokenTextStore store;
    ComPtr<testing::SentenceSource> source;
    std::unique_ptr<EJProducerFromITranslationSource> producer;
    ComPtr<PlainSink> sink = MakeComObject<PlainSink>();
    // Milliseconds of the fake clock. It starts far above the intervals in the cases, so the first
    // sentence is already due against a last notification of 0.
    DWORD now = 100000;

    explicit RunRig(int sentences) {
        std::vector<testing::SourceSentence> chunks;
        // Two characters per sentence, so the progress figures in the cases are multiples of 2.
        // The empty braces leave the setting arrays unfilled.
        for (int k = 0; k < sentences; ++k) chunks.push_back({u"ab", {}});
        source = MakeComObject<testing::SentenceSource>(chunks);
        producer = std::make_unique<EJProducerFromITranslationSource>(source.Get(), &generator);
        producer->SetTokenTextStore(&store);
        producer->SetPreSplit(true);
    }

    // Each sentence written takes `step` milliseconds of the fake clock.
    std::unique_ptr<TerminalConsumerFromITranslationSink> Consumer(IUnknown* progress, DWORD step,
                                                                   std::function<void()> options = nullptr) {
        // The producer is passed twice, as the source of tokens and as the object that supplies
        // the character count. The null dictionary source is enough here because the sink is a
        // plain one.
        auto consumer = std::make_unique<TerminalConsumerFromITranslationSink>(
            nullptr, static_cast<IDispatch*>(sink.Get()), producer.get(), &store, producer.get(), progress,
            std::move(options));
        // Time moves on with each reading and not with each write, so the expected notes rely on
        // the consumer reading the clock once per sentence. The rig must outlive the consumer, as
        // the lambda changes its clock.
        consumer->SetTickSource([this, step] {
            const DWORD tick = now;
            now += step;
            return tick;
        });
        return consumer;
    }
};

struct ProgressCase {
    const char* what;
    // Seconds between notes, as the client object reports them; the consumer turns them into
    // milliseconds. Zero asks for a note after every sentence and a negative value for none.
    float frequency;
    DWORD step;
    int sentences;
    // Running totals of source characters, not the amount added since the last note.
    std::vector<int> notes;
};

class ProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTest, NotesCharactersAtTheClientsRate) {
    const ProgressCase& c = GetParam();
    RunRig rig(c.sentences);
    auto progress = MakeComObject<FakeProgress>(c.frequency);
    auto consumer = rig.Consumer(static_cast<IDispatch*>(progress.Get()), c.step);
    EXPECT_FALSE(consumer->Pump());
    EXPECT_EQ(progress->notes, c.notes);
    EXPECT_EQ(rig.sink->written.size(), static_cast<std::size_t>(c.sentences));
    // The total is kept up whether or not a note goes out, so it holds for the "never" case too.
    EXPECT_EQ(consumer->CharactersProcessed(), static_cast<std::uint32_t>(2 * c.sentences));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressTest,
                         ::testing::Values(ProgressCase{"never", -1.0f, 10, 3, {}},
                                           ProgressCase{"every_sentence", 0.0f, 0, 3, {2, 4, 6}},
                                           ProgressCase{"short_run", 2.5f, 100, 5, {2}},
                                           // Ticks 0, 1000, ... 5000: notes at 0 and 3000.
                                           ProgressCase{"long_run", 2.5f, 1000, 6, {2, 8}},
                                           ProgressCase{"interval_truncated", 0.0019f, 1, 4, {2, 4, 6, 8}}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) { return info.param.what; });

TEST(SinkConsumerProgress, AFailingProgressObjectIsDroppedAndTheRunGoesOn) {
    RunRig rig(3);
    auto progress = MakeComObject<FakeProgress>(0.0f);
    progress->failNotes = E_FAIL;
    auto consumer = rig.Consumer(static_cast<IDispatch*>(progress.Get()), 0);
    EXPECT_FALSE(consumer->Pump());
    // The refused note is the only one, although a frequency of 0 asks for one after each of the
    // three sentences; all three still reach the sink.
    EXPECT_EQ(progress->notes, std::vector<int>{2});
    EXPECT_EQ(rig.sink->written.size(), 3u);

    RunRig other(2);
    auto silent = MakeComObject<FakeProgress>(1.0f, E_FAIL);
    auto quiet = other.Consumer(static_cast<IDispatch*>(silent.Get()), 0);
    // The frequency is asked for while the consumer is built, so a failure there drops the object
    // before Pump starts.
    EXPECT_FALSE(quiet->HasProgress());
    EXPECT_FALSE(quiet->Pump());
    EXPECT_TRUE(silent->notes.empty());
}

TEST(SinkConsumer, CancelStopsThePumpBeforeTheNextPull) {
    RunRig rig(5);
    // The refresh needs the consumer, which does not exist until the factory returns. The lambda
    // therefore captures this variable by reference, and it is filled in before Pump runs.
    TerminalConsumerFromITranslationSink* consumer = nullptr;
    int refreshes = 0;
    auto owned = rig.Consumer(nullptr, 0, [&] {
        // Each sentence is three pulls: a, b, EndOfSentence.
        if (++refreshes == 4) consumer->RequestCancel();
    });
    consumer = owned.get();
    // Three refreshes cover the first sentence, which is written. The fourth requests the cancel,
    // so "ab" stays the only write and no fifth refresh takes place.
    EXPECT_THROW(consumer->Pump(), UserCanceledException);
    EXPECT_EQ(rig.sink->written, std::vector<std::u16string>{u"ab"});
    EXPECT_EQ(refreshes, 4);
}

}  // namespace
}  // namespace mv

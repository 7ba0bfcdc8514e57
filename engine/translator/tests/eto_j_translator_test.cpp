/*
 * Runs the English-to-Japanese stage on scripted tokens with toy language services and checks what
 * comes out and what the services were asked. A test scripts its sentences into a source, pulls
 * tokens from the stage up to EndOfFile, and then compares the text, the filed word
 * correspondences, the rejections or the recorder of the toy services. The toy puts each
 * translated word in brackets and leaves out blanks and punctuation, so bare source text in an
 * expectation means a sentence that passed through untranslated. Tests that need fresh counts
 * build their own services and stage for each case and do not use the fixture's.
 */
#include "engine/translator/eto_j_translator.h"

#include <gtest/gtest.h>

#include "engine/pipeline/tests/pipeline_test_support.h"
#include "platform/win32/codepage.h"
#include "engine/translator/tests/toy_translation_services.h"

namespace mv::testing {
namespace {

using namespace tokentype;

class RejectionCountingTranslator final : public EtoJTranslator {
public:
    using EtoJTranslator::EtoJTranslator;
    std::vector<int> rejections;

protected:
    // The stage calls this hook with the reason whenever it finds a sentence it will not treat
    // normally. Collecting the reasons lets the tests check their number and order.
    void NoteRejection(int reason) override { rejections.push_back(reason); }
};

class EtoJTranslatorTest : public ::testing::Test {
protected:
    EtoJTranslatorTest() : source(generator, store), translator(toy.Services()) {
        translator.SetLink(&source);
        translator.SetTokenIdGenerator(&generator);
        translator.SetTokenTextStore(&store);
        translator.SetSentenceTokensDatabase(&sentences);
        translator.SetCorrespondenceMap(&correspondences);
        translator.SetUndefinedWordSet(&undefined);
        // These tests concern the analysis alone, so no archive set takes part.
        translator.SetArchiveSet(nullptr);
    }

    // A sentence of words separated by spaces, closed by EndOfSentence.
    void Sentence(int words, const std::u16string& lead = u"") {
        if (!lead.empty()) source.Text(lead, Space);
        // Sentence(2) scripts w0, a blank, w1, a full stop and EndOfSentence. The blank stands
        // only between words, so the last word touches the full stop.
        for (int i = 0; i < words; ++i) {
            if (i > 0) source.Text(u" ", Space);
            source.Text(u"w" + ToWide(std::to_string(i)));
        }
        source.Text(u".", Period).Bare(EndOfSentence);
    }

    // Everything up to EOF, as text, with "|" marking each EndOfSentence.
    std::u16string Drain() {
        std::u16string out;
        // The bound makes a stream that never reaches EndOfFile end in a failed comparison and not
        // in a hang.
        for (int guard = 0; guard < 10000; ++guard) {
            const Token token = translator.NextToken();
            if (TokenTypeOf(token) == EndOfFile) break;
            // The bar stands for the token itself and comes before any text stored for it.
            if (TokenTypeOf(token) == EndOfSentence) out += u"|";
            out += store.TextOf(token);
        }
        return out;
    }

    // The order of these members matters, because they are built in the order declared: the source
    // needs the generator and store, and the translator needs the toy services.
    TokenIdGenerator generator;
    TokenTextStore store;
    ScriptedSource source;
    SentenceTokensDatabase sentences;
    CorrespondenceMap correspondences;
    std::set<std::uint32_t> undefined;
    ToyServices toy;
    RejectionCountingTranslator translator;
};

TEST_F(EtoJTranslatorTest, LongSentencesAreTranslatedInChunksNeverPassedThrough) {
    // The cases sit on both sides of two limits. Up to 60 words a sentence is analysed whole; from
    // 61 it goes in pieces, 61 in two and 120 in four. From 121 it is also noted as having too
    // many words, yet it is still translated, 300 words in eight pieces.
    struct Case {
        int words;
        int analyses;  // 1: whole; more: one per piece
        bool overLimit;
    };
    for (const Case c : {Case{1, 1, false}, Case{60, 1, false}, Case{61, 2, false}, Case{120, 4, false},
                         Case{121, 4, true}, Case{300, 8, true}}) {
        SCOPED_TRACE(c.words);
        // New services for each case keep the count of analyses to this sentence alone.
        ToyServices services;
        TokenIdGenerator g;
        TokenTextStore s;
        ScriptedSource input(g, s);
        for (int i = 0; i < c.words; ++i) input.Text(u"x");
        input.Bare(EndOfSentence);
        RejectionCountingTranslator stage(services.Services());
        stage.SetLink(&input);
        stage.SetTokenIdGenerator(&g);
        stage.SetTokenTextStore(&s);
        stage.SetArchiveSet(nullptr);
        std::u16string out;
        for (Token t = stage.NextToken(); TokenTypeOf(t) != EndOfFile; t = stage.NextToken()) out += s.TextOf(t);
        EXPECT_EQ(c.analyses, services.recorder.analyses);
        // Every word translated, in order.
        std::u16string all;
        for (int i = 0; i < c.words; ++i) all += u"<x>";
        EXPECT_EQ(all, out);
        // The reason is noted once for the sentence, however many pieces it is cut into.
        EXPECT_EQ(c.overLimit ? std::vector<int>{EtoJTranslator::kTooManyWords} : std::vector<int>{},
                  stage.rejections);
    }
}

TEST_F(EtoJTranslatorTest, LeadingBlanksComeFirstAndTheClosingTokenLast) {
    Sentence(2);
    Sentence(1, u"  ");
    // The toy renders words only; the end of the input files an empty list.
    EXPECT_EQ(u"<w0><w1>|  <w0>|", Drain());
    // Two of the entries belong to the sentences and the third to the end of the input.
    EXPECT_EQ(3u, correspondences.size());
}

TEST_F(EtoJTranslatorTest, TheMarkOfAListItemGoesBeforeItsTranslationAndNeverIntoIt) {
    struct Case {
        const char* what;
        std::u16string mark;
        std::uint32_t type;
        std::u16string out;
    };
    const Case cases[] = {
        {"bullet", u"*", Bullet, u"* <w0><w1>|"},
        {"dash", u"\u2022", Dash, u"  \u2022 <w0><w1>|"},
        // Written onto a word it is the analysis's to read (the toy renders words only).
        {"no blank after the mark", u"*", Bullet, u"<w0><w1>|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The input is derived from the expected output: two leading blanks there put a Space
        // token before the mark, and an output without the mark means that no blank follows the
        // mark in the input.
        if (c.out.starts_with(u"  ")) source.Text(u"  ", Space);
        source.Text(c.mark, c.type);
        if (c.out != u"<w0><w1>|") source.Text(u" ", Space);
        source.Text(u"w0").Text(u" ", Space).Text(u"w1").Bare(EndOfSentence);
        // All cases share one stage and one source. Each Drain stops at EndOfFile and the next
        // case adds tokens after it, so the stage has to be able to carry on after an end of
        // input.
        EXPECT_EQ(c.out, Drain());
    }
}

TEST_F(EtoJTranslatorTest, UnacceptableSentencesPassThroughUnchanged) {
    struct Case {
        const char* what;
        std::u16string word;
        std::uint32_t type;
        bool translated;
    };
    // A word may have 80 characters and not 81. The limit does not apply to blanks, so 81 of them
    // leave the sentence translatable, whereas a separator rules it out at any length.
    const Case cases[] = {
        {"80 characters", std::u16string(80, u'a'), Word, true},
        {"81 characters", std::u16string(81, u'a'), Word, false},
        {"81 blanks", std::u16string(81, u' '), Space, true},
        {"separator", u"----", Separator, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source.Text(u"go", Word).Text(c.word, c.type).Bare(EndOfSentence);
    }
    const std::u16string out = Drain();
    // The four sentences in order: translated with the long word, unchanged because of the 81st
    // character, translated with its blanks dropped, and unchanged because of the separator.
    EXPECT_EQ(u"<go><" + std::u16string(80, u'a') + u">|go" + std::u16string(81, u'a') + u"|<go>|go----|", out);
    // Only the second and fourth sentences give a reason, in the order they were read.
    EXPECT_EQ((std::vector<int>{EtoJTranslator::kOverlongToken, EtoJTranslator::kSeparatorInSentence}),
              translator.rejections);
}

TEST_F(EtoJTranslatorTest, ASentenceOfOnlyItsClosingTokenPassesThrough) {
    source.Bare(EndOfSentence);
    EXPECT_EQ(u"|", Drain());
    // With no words before the closing token there is nothing to analyse, so the services are not
    // called at all.
    EXPECT_EQ(0, toy.recorder.analyses);
}

TEST_F(EtoJTranslatorTest, WithoutServicesEverySentencePassesThroughUntranslated) {
    // The sentence database and the set of undefined words are left unset here, so the stage must
    // also run without them.
    RejectionCountingTranslator bare(TranslationServices{});
    bare.SetLink(&source);
    bare.SetTokenIdGenerator(&generator);
    bare.SetTokenTextStore(&store);
    bare.SetCorrespondenceMap(&correspondences);
    bare.SetArchiveSet(nullptr);
    Sentence(2, u" ");
    std::u16string out;
    for (Token t = bare.NextToken(); TokenTypeOf(t) != EndOfFile; t = bare.NextToken()) out += store.TextOf(t);
    EXPECT_EQ(u" w0 w1.", out);
    // An untranslated sentence still files its entry, only with an empty list. The second entry
    // comes from the end of the input.
    ASSERT_EQ(2u, correspondences.size());
    EXPECT_TRUE(correspondences.begin()->second.empty());
}

TEST_F(EtoJTranslatorTest, AFailedParseIsRetriedOnceOnlyAtEffortZero) {
    struct Case {
        std::uint16_t effort;
        std::deque<int> results;
        bool limitThrows;
        std::vector<std::uint16_t> efforts;
        std::vector<bool> salvage;
        bool translated;
    };
    // Each case lists the outcomes of successive parses; once the list is used up, parses succeed.
    // At effort 0 the first try runs without salvage, and a failure brings one more at effort 25
    // with salvage. If that fails too, the source text comes out. At effort 10 the only try
    // already allows salvage, so a failure is final.
    const Case cases[] = {
        {0, {kParseNoSpanningAnalysis}, false, {0, 25}, {false, true}, true},
        {0, {kParseNoSpanningAnalysis}, true, {0, 25}, {false, true}, true},
        {0, {kParseNoSpanningAnalysis, kParseNoSpanningAnalysis}, false, {0, 25}, {false, true}, false},
        {10, {kParseNoSpanningAnalysis}, false, {10}, {true}, false},
        {0, {}, false, {0}, {false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effort);
        ToyServices services;
        services.recorder.parseResults = c.results;
        // The toy can report a failure as a result or as an exception. Both must lead to the same
        // retry.
        services.recorder.throwLimitOnFailure = c.limitThrows;
        TokenIdGenerator g;
        TokenTextStore s;
        ScriptedSource input(g, s);
        input.Text(u"hi").Bare(EndOfSentence).Text(u"again").Bare(EndOfSentence);
        EtoJTranslator stage(services.Services());
        stage.SetLink(&input);
        stage.SetTokenIdGenerator(&g);
        stage.SetTokenTextStore(&s);
        stage.SetArchiveSet(nullptr);
        TranslationOptions options;
        options.parseEffort = c.effort;
        stage.SetOptions(options);
        std::u16string first;
        // Reading stops at the end of the first sentence, before the second is parsed, so the
        // recorded efforts belong to the first sentence alone.
        for (Token t = stage.NextToken(); TokenTypeOf(t) != EndOfSentence; t = stage.NextToken()) first += s.TextOf(t);
        EXPECT_EQ(c.translated ? u"<hi>" : u"hi", first);
        EXPECT_EQ(c.efforts, services.recorder.parseEfforts);
        EXPECT_EQ(c.salvage, services.recorder.salvageFlags);
        // The configured values are back for the next sentence.
        EXPECT_EQ(c.effort, stage.Options().parseEffort);
        EXPECT_TRUE(stage.Options().salvageOnLimit);
    }
}

TEST_F(EtoJTranslatorTest, GenerationSpansAreClampedToTheText) {
    toy.recorder.customRecords = true;
    toy.recorder.customText = "abcdef";
    AlignmentRecord overlapping;
    overlapping.targetStart = 1;
    overlapping.targetLength = 3;  // b c d
    AlignmentRecord inside;
    inside.targetStart = 2;
    inside.targetLength = 4;  // overlaps c d, adds e f
    AlignmentRecord past;
    past.targetStart = 5;
    past.targetLength = 200;  // reaches far beyond the text
    AlignmentRecord beyond;
    beyond.targetStart = 300;
    beyond.targetLength = 4;
    // The records are given out of order and overlap, yet each character must come out once. Cut
    // to the six characters, they cover f, cdef, bcd and nothing. The leading a lies in no record
    // and must still appear.
    toy.recorder.records = {past, inside, overlapping, beyond};
    source.Text(u"go").Bare(EndOfSentence);
    EXPECT_EQ(u"abcdef|", Drain());
    ASSERT_EQ(2u, correspondences.size());
    // All four records are filed, even the one that starts at 300 and has no text of its own.
    EXPECT_EQ(4u, correspondences.begin()->second.size());
}

TEST_F(EtoJTranslatorTest, JapaneseTextOutsideTheRecordsStillComesOut) {
    toy.recorder.customRecords = true;
    toy.recorder.customText = "xxABxx";
    AlignmentRecord middle;
    middle.targetStart = 2;
    // The record covers offsets 2 and 3, the AB. The text before and after it becomes words of its
    // own, which belong to no record.
    middle.targetLength = 2;
    middle.info.dictID = 7;
    toy.recorder.records = {middle};
    source.Text(u"go").Bare(EndOfSentence);
    std::vector<std::u16string> words;
    for (Token t = translator.NextToken(); TokenTypeOf(t) == Word; t = translator.NextToken())
        words.emplace_back(store.TextOf(t));
    EXPECT_EQ((std::vector<std::u16string>{u"xx", u"AB", u"xx"}), words);
    const std::vector<WordCorrespondence>& filed = correspondences.begin()->second;
    // Only the word from the record is filed. The two pieces around it come out without a
    // correspondence.
    ASSERT_EQ(1u, filed.size());
    EXPECT_EQ(7u, filed[0].info.dictID);
    EXPECT_EQ(1u, filed[0].targetTokens.size());
}

TEST_F(EtoJTranslatorTest, LiteralAroundANounOfTheSameExtentIsOneSpan) {
    source.Text(u"a").Bare(POSLiteral).Bare(POSNoun).Text(u"cat").Bare(EndPOSNoun).Bare(EndPOSLiteral);
    source.Bare(EndOfSentence);
    Drain();
    // Without the marks the text is acat, where cat runs from offset 1 up to 4. The two nested
    // pairs enclose the same stretch and must give one span, not two.
    EXPECT_EQ((std::vector<POSSettingSpan>{{0x8001, 1, 4}}), toy.recorder.spans);
}

TEST_F(EtoJTranslatorTest, WordsThatFailLookUpAreRecordedByToken) {
    toy.recorder.unknownWords = {"zork"};
    source.Text(u"see").Text(u" ", Space).Text(u"zork").Bare(EndOfSentence);
    // The third scripted token, after see and the blank. Its serial is what the stage must record,
    // not the text of the word.
    const Token zork = source.Tokens()[2];
    Drain();
    EXPECT_EQ(std::set<std::uint32_t>{TokenSerialOf(zork)}, undefined);
}

TEST_F(EtoJTranslatorTest, ASubjectCarriesIntoTheNextSentencesAndFades) {
    // Each sentence: its words; whether the computing domain is active when
    // it starts. Every case is a new run, which starts in no domain.
    constexpr int kComputing = 20;
    struct Case {
        const char* name;
        std::vector<std::vector<std::u16string>> sentences;
        std::vector<bool> carried;
        // Whether a heading there would lean to computing; empty: not checked.
        std::vector<bool> leaning = {};
        // Whether a heading's own computing word may take the domain there.
        std::vector<bool> open = {};
    };
    const std::vector<std::u16string> plain{u"the", u"cat"};
    // The tables can be checked with a running sum that halves from one sentence to the next and
    // holds while above 2. A single kernel gives 3 and then 1.5, so it reaches one sentence
    // further; strong gives 12, 6, 3 and then 1.5, so it reaches three. Two mails give 2, too
    // little, but two more in the next sentence make 3.
    std::vector<Case> cases = {
        {"one technical sentence holds the next one", {{u"kernel"}, plain, plain, plain}, {false, true, false, false}},
        {"a strong one holds longer", {{u"strong"}, plain, plain, plain, plain}, {false, true, true, true, false}},
        {"weak words add up over sentences", {{u"mail", u"mail"}, {u"mail", u"mail"}, plain},
         {false, false, true}},
        {"renewed while the text stays technical", {{u"kernel"}, {u"kernel"}, plain, plain, plain},
         {false, true, true, true, false}},
        {"a heading leans to a technical text longer than a sentence starts in it",
         {{u"kernel", u"mail"}, plain, plain, plain},
         {false, true, false, false},
         {false, true, true, false}},
        {"weak words in the sentences before do not make a heading lean", {{u"mail"}, {u"mail"}, plain},
         {false, false, false}, {false, false, false}},
        {"a text kept clear of computing closes it to a heading's own word", {plain, {u"mail"}, plain, plain, plain},
         {false, false, false, false, false}, {}, {true, false, true, true, false}},
    };
    // Ten strong sentences and four plain ones. The last strong one is at index 9, and the domain
    // holds at 10, 11 and 12 and is gone at 13. That is the same three sentences as after a single
    // strong one, so what builds up must be capped.
    Case stretch{"a long technical stretch fades like one strong sentence", {}, {}};
    for (int i = 0; i < 10; ++i) stretch.sentences.push_back({u"strong"});
    for (int i = 0; i < 4; ++i) stretch.sentences.push_back(plain);
    stretch.carried.push_back(false);
    for (int i = 1; i < 13; ++i) stretch.carried.push_back(true);
    stretch.carried.push_back(false);
    cases.push_back(stretch);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToyServices services;
        // The number beside the domain is the weight the word adds to it: 3 for kernel, 12 for
        // strong and 1 for mail.
        services.recorder.domainWords = {{"kernel", {kComputing, 3}}, {"strong", {kComputing, 12}},
                                         {"mail", {kComputing, 1}}};
        TokenIdGenerator g;
        TokenTextStore s;
        ScriptedSource input(g, s);
        for (const auto& sentence : c.sentences) {
            for (const std::u16string& word : sentence) input.Text(word).Text(u" ", Space);
            input.Text(u".", Period).Bare(EndOfSentence);
        }
        EtoJTranslator stage(services.Services());
        stage.SetLink(&input);
        stage.SetTokenIdGenerator(&g);
        stage.SetTokenTextStore(&s);
        stage.SetArchiveSet(nullptr);
        // The output does not matter here. The tokens are pulled only so that every sentence gets
        // analysed and recorded.
        while (TokenTypeOf(stage.NextToken()) != EndOfFile) {
        }
        std::vector<bool> carried;
        // The sentences are short and parse at the first try, so there is one recorded start for
        // each of them and the lists can be compared position by position.
        for (const DomainSet& start : services.recorder.startDomains) carried.push_back(start.Contains(kComputing));
        EXPECT_EQ(c.carried, carried);
        auto holdsComputing = [](const std::vector<DomainSet>& sets) {
            std::vector<bool> held;
            for (const DomainSet& set : sets) held.push_back(set.Contains(kComputing));
            return held;
        };
        if (!c.leaning.empty()) {
            EXPECT_EQ(c.leaning, holdsComputing(services.recorder.surroundingDomains));
        }
        if (!c.open.empty()) {
            EXPECT_EQ(c.open, holdsComputing(services.recorder.openDomains));
        }
    }
}

TEST_F(EtoJTranslatorTest, SentencesTranslatedAheadComeOutAsOneAtATime) {
    // Subjects carried from sentence to sentence, first parses that fail
    // (retried, or cut into chunks when long), list items, leading blanks and
    // unknown words, over several batches of sentences collected ahead.
    constexpr int kComputing = 20;
    const auto script = [](ScriptedSource& input) {
        const std::vector<std::vector<std::u16string>> sentences = {
            {u"kernel", u"boots"}, {u"the", u"cat"}, {u"knot", u"kernel"}, {u"the", u"dog"},
            {u"strong"},           {u"zork", u"runs"}, {u"hard", u"word"},  {u"the", u"cat", u"sat"},
            {u"knot"},             {u"mail", u"mail"}, {u"mail"},           {u"plain", u"words"},
        };
        // Each round is twelve short sentences and one of 50 words, so four rounds give 52
        // sentences, and the subject left by one round reaches into the next.
        for (int round = 0; round < 4; ++round) {
            for (std::size_t i = 0; i < sentences.size(); ++i) {
                // Sentences 1, 6 and 11 start with blanks and 2, 6 and 10 with a list mark, so
                // sentence 6 has both, the blanks first.
                if (i % 5 == 1) input.Text(u"  ", Space);
                if (i % 4 == 2) input.Text(u"*", Bullet).Text(u" ", Space);
                for (const std::u16string& word : sentences[i]) input.Text(word).Text(u" ", Space);
                input.Text(u".", Period).Bare(EndOfSentence);
            }
            // Long enough to go in chunks once its whole parse fails.
            for (int i = 0; i < 50; ++i) input.Text(i == 7 ? u"hard" : u"x").Text(u" ", Space);
            input.Text(u".", Period).Bare(EndOfSentence);
        }
    };
    struct Result {
        std::u16string text;
        std::size_t undefined = 0;
        std::size_t correspondences = 0;
    };
    // Both runs build everything anew, from the services to the store. The flag for translating
    // ahead is then the only difference between them, and any difference in the results comes from
    // it.
    const auto run = [&](bool ahead) {
        ToyServices services;
        services.recorder.domainWords = {{"kernel", {kComputing, 3}}, {"strong", {kComputing, 12}},
                                         {"mail", {kComputing, 1}}};
        // In this domain the toy marks words with square brackets in place of angle ones. A
        // subject carried wrongly from one sentence to the next therefore shows in the text
        // itself.
        services.recorder.markedDomain = kComputing;
        services.recorder.knotWords = {"knot"};
        services.recorder.hardWords = {"hard"};
        services.recorder.unknownWords = {"zork"};
        TokenIdGenerator g;
        TokenTextStore s;
        ScriptedSource input(g, s);
        script(input);
        SentenceTokensDatabase filed;
        CorrespondenceMap map;
        std::set<std::uint32_t> unknown;
        EtoJTranslator stage(services.Services());
        stage.SetLink(&input);
        stage.SetTokenIdGenerator(&g);
        stage.SetTokenTextStore(&s);
        stage.SetSentenceTokensDatabase(&filed);
        stage.SetCorrespondenceMap(&map);
        stage.SetUndefinedWordSet(&unknown);
        stage.SetArchiveSet(nullptr);
        stage.SetTranslateAhead(ahead);
        Result result;
        for (Token t = stage.NextToken(); TokenTypeOf(t) != EndOfFile; t = stage.NextToken()) {
            if (TokenTypeOf(t) == EndOfSentence) result.text += u"|";
            result.text += s.TextOf(t);
        }
        result.undefined = unknown.size();
        // The lists are added up over all sentences, so a correspondence lost or filed twice
        // changes the total.
        for (const auto& [closing, list] : map) result.correspondences += list.size();
        return result;
    };
    const Result serial = run(false);
    // The script reaches every path: carried subjects, retries and chunks.
    EXPECT_NE(std::u16string::npos, serial.text.find(u"[the][cat]"));
    // A knot word fails its first parse and succeeds on the retry, so its brackets show that the
    // retry took place.
    EXPECT_NE(std::u16string::npos, serial.text.find(u"<knot>"));
    // A hard word fails the retry as well, so this sentence appears as its source text, with the
    // blank between the words.
    EXPECT_NE(std::u16string::npos, serial.text.find(u"hard word"));
    const Result ahead = run(true);
    // Working ahead may change when sentences are analysed but not what comes out, including the
    // domain each sentence inherits from the ones before it.
    EXPECT_EQ(serial.text, ahead.text);
    EXPECT_EQ(serial.undefined, ahead.undefined);
    EXPECT_EQ(serial.correspondences, ahead.correspondences);
}

}  // namespace
}  // namespace mv::testing

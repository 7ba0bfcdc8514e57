// The session alone, driven as the engine drives it, with a recording bar.

#include "browserbar/translation_session.h"

#include <gtest/gtest.h>

#include <thread>

#include "browserbar/tests/bar_doubles.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace mv::browserbar {
namespace {

using testing::RecordingBar;
using testing::Word;
using testing::WordArrays;

class SessionTest : public ::testing::Test {
protected:
    // The default index asks for a run over the whole text, which starts the records afresh. A row
    // number instead replaces that one record and keeps the others, so a test may call Start
    // several times on the same session.
    void Start(const std::u16string& text, int layout = kSideBySide, long index = TranslationSession::kWholeText) {
        session->Prepare(u"English to Japanese", text, u"S", u"T", 10, 12, layout, index);
    }
    // Plays the engine's sentence call: the word arrays, the number of source characters consumed
    // and the translation. The shorter form below sends default arrays, for tests in which word
    // links do not matter.
    HRESULT Write(const WordArrays& arrays, int consumed, std::u16string_view output) {
        return testing::WriteSentence(session.Get(), arrays, consumed, output);
    }
    HRESULT Write(int consumed, std::u16string_view output) { return Write(WordArrays(), consumed, output); }

    ComPtr<RecordingBar> bar = MakeComObject<RecordingBar>();
    ComPtr<TranslationSession> session = MakeComObject<TranslationSession>(bar.Get());
};

TEST_F(SessionTest, ServesTheTextInChunksOf1024) {
    Start(std::u16string(2500, u'a'));
    std::vector<std::size_t> lengths;
    for (int i = 0; i < 4; ++i) {
        Bstr chunk;
        ASSERT_EQ(S_OK, session->ReadCharacters(chunk.ReleaseAndGetAddressOf()));
        lengths.push_back(chunk.Length());
    }
    // 2500 characters are served as 1024, 1024 and 452. The end of the text is an empty string
    // with S_OK, not an error code.
    EXPECT_EQ((std::vector<std::size_t>{1024, 1024, 452, 0}), lengths);
    EXPECT_EQ(STG_E_INVALIDPOINTER, session->ReadCharacters(nullptr));
}

TEST_F(SessionTest, CountsCallbacksThatArriveOffItsThread) {
    Start(u"I have a book.");
    Bstr chunk;
    ASSERT_EQ(S_OK, session->ReadCharacters(chunk.ReleaseAndGetAddressOf()));
    EXPECT_EQ(0u, session->CallsOffItsThread());
    // The thread calls the object directly, with no COM marshalling in between, so the session
    // sees a foreign thread. The join comes before the count is read, so both calls are certain to
    // be in it.
    std::thread([&] {
        session->NoteBytesProcessed(5);
        session->Done(TRUE);
    }).join();
    EXPECT_EQ(2u, session->CallsOffItsThread());
}

TEST_F(SessionTest, AnswersItsInterfacesInOrderWithOneIdentity) {
    ComPtr<IUnknown> identity;
    ASSERT_EQ(S_OK, session->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddressOf()));
    for (REFIID iid : {IID_IDispatch, IID_ITranslationSource, IID_IFancyTranslationSink,
                       IID_ISimpleTranslationProgress}) {
        ComPtr<IUnknown> facet;
        ASSERT_EQ(S_OK, session->QueryInterface(iid, facet.ReleaseAndGetVoidAddressOf()));
        ComPtr<IUnknown> back;
        facet->QueryInterface(IID_IUnknown, back.ReleaseAndGetVoidAddressOf());
        // COM lets clients compare objects by their IUnknown pointer, so each interface has to
        // lead back to the same one.
        EXPECT_EQ(identity.Get(), back.Get());
    }
    ComPtr<IUnknown> sink;
    // The session offers the fancy sink but refuses the plain one.
    EXPECT_EQ(E_NOINTERFACE, session->QueryInterface(IID_ITranslationSink, sink.ReleaseAndGetVoidAddressOf()));
}

TEST_F(SessionTest, DecodesWordLinksFromTheArrays) {
    Start(u"big red cat. ");
    // Entry 0: two source words ("big", "red"), one target word; entry 1: no
    // target word; entry 2: no source word.
    const WordArrays arrays({{7, 3}, {8, 1}, {9, 2}},
                            {{0, 3, 11, 0}, {4, 3, 12, 0}, {8, 3, 13, 1}},
                            {{0, 1, 21, 0}, {1, 1, 23, 2}});
    // An entry holds a dictionary id and a word length; a word holds its start, length, part of
    // speech and the index of the entry it belongs to. "big" and "red" both name entry 0 and so
    // share one link with two source spans.
    ASSERT_EQ(S_OK, Write(arrays, 13, u"赤い猫。"));
    ASSERT_EQ(1u, session->Records().size());
    const SentenceRecord& record = session->Records()[0];
    EXPECT_EQ(u"big red cat. ", record.source);
    EXPECT_EQ(u"赤い猫。", record.target);
    ASSERT_EQ(3u, record.links.size());
    const auto& first = record.links[0];
    EXPECT_EQ((std::vector<TextRange>{{0, 3}, {4, 3}}), first.SourceRanges());
    // A link has room for one source part of speech. Of its two words, 11 for "big" and 12 for
    // "red", the last one stays.
    EXPECT_EQ(12u, first.SourcePOS());
    EXPECT_EQ(21u, first.TargetPOS());
    EXPECT_EQ(7u, first.DictID());
    EXPECT_EQ(3u, first.DictWordLen());
    // No target word names entry 1: it carries entry 0's target part of speech.
    EXPECT_TRUE(record.links[1].TargetRanges().empty());
    EXPECT_EQ(21u, record.links[1].TargetPOS());
    EXPECT_EQ(13u, record.links[1].SourcePOS());
    // No source word names entry 2: it carries entry 1's source part of speech.
    EXPECT_EQ(13u, record.links[2].SourcePOS());
    EXPECT_EQ(23u, record.links[2].TargetPOS());

    // 0 before the first entry.
    Start(u"cat.");
    // With no target word at all there is no earlier value to carry over, so the target part of
    // speech is 0.
    ASSERT_EQ(S_OK, Write(WordArrays({{1, 1}}, {{0, 3, 5, 0}}, {}), 4, u"猫。"));
    EXPECT_EQ(0u, session->Records()[0].links[0].TargetPOS());
}

TEST_F(SessionTest, EncodingTheLinksGivesTheArraysBack) {
    Start(u"big red cat.");
    const WordArrays arrays({{7, 3}, {8, 1}}, {{0, 3, 11, 0}, {4, 3, 12, 0}, {8, 3, 13, 1}},
                            {{0, 2, 21, 0}, {2, 1, 22, 1}});
    ASSERT_EQ(S_OK, Write(arrays, 12, u"赤い猫。"));
    VARIANT encoded[kWordEntryArrayCount];
    for (VARIANT& value : encoded) VariantInit(&value);
    EncodeWordLinks(session->Records()[0].links, encoded);
    // The arrays come back equal but for one value: the first word went in with part of speech 11
    // and comes out with 12, because its link kept only the last of the two.
    const WordArrays expected({{7, 3}, {8, 1}}, {{0, 3, 12, 0}, {4, 3, 12, 0}, {8, 3, 13, 1}},
                              {{0, 2, 21, 0}, {2, 1, 22, 1}});
    for (int i = 0; i < kWordEntryArrayCount; ++i) {
        // The bounds start out different, so two failed bound queries cannot pass for a match.
        LONG upper = -1, expectedUpper = -2;
        SafeArrayGetUBound(V_ARRAY(&encoded[i]), 1, &upper);
        SafeArrayGetUBound(V_ARRAY(&expected.values[i]), 1, &expectedUpper);
        ASSERT_EQ(expectedUpper, upper) << i;
        for (LONG k = 0; k <= upper; ++k) {
            std::uint32_t a = 0, b = 0;
            SafeArrayGetElement(V_ARRAY(&encoded[i]), &k, &a);
            SafeArrayGetElement(V_ARRAY(&expected.values[i]), &k, &b);
            EXPECT_EQ(b, a) << "array " << i << " element " << k;
        }
        // Clearing the variant frees the array that the encoder put into it.
        VariantClear(&encoded[i]);
    }
}

// Each case: what one sentence call does to the records, given that a
// second, well-formed sentence follows it.
TEST_F(SessionTest, SentencesThatAreKeptSkippedOrLost) {
    struct Case {
        const char* name;
        std::u16string text;
        int consumed;
        std::u16string output;
        int brokenArray;  // -1: arrays well formed
        std::vector<std::u16string> sources;
    };
    // Consuming nothing leaves no record. Blanks are skipped when their output is empty and kept
    // when there is some. A sentence with mismatched arrays is lost, but its text still counts as
    // consumed, so the next record is "Two." and not the whole text.
    const std::vector<Case> cases = {
        {"a sentence", u"One. Two.", 5, u"一。", -1, {u"One. ", u"Two."}},
        {"nothing consumed", u"One. Two.", 0, u"一。", -1, {u"One. Two."}},
        {"blanks with an empty output", u" \t\r\n Two.", 5, u"", -1, {u"Two."}},
        {"an ideographic space with an output", u"\u3000Two.", 1, u"x", -1, {u"\u3000", u"Two."}},
        {"a source that normalises to empty, with an output", u"\r\n Two.", 3, u"二", -1, {u"\r\n ", u"Two."}},
        {"shared arrays of 3 and 2", u"One. Two.", 5, u"一。", 1, {u"Two."}},
        {"source arrays of different lengths", u"One. Two.", 5, u"一。", 3, {u"Two."}},
        {"target arrays of different lengths", u"One. Two.", 5, u"一。", 9, {u"Two."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.text);
        WordArrays arrays({{1, 1}, {2, 1}, {3, 1}}, {{0, 3, 1, 0}}, {{0, 1, 1, 0}});
        // Replaces one array by two elements: too few for array 1, which should match 3 entries,
        // and too many for arrays 3 and 9, which should match one word.
        if (c.brokenArray >= 0) arrays.Put(c.brokenArray, {1, 2});
        EXPECT_EQ(S_OK, Write(arrays, c.consumed, c.output));
        const int rest = static_cast<int>(c.text.size()) - std::max(c.consumed, 0);
        // The second sentence takes whatever the first has left over. When the first consumed
        // nothing, that is the whole text, in one record.
        if (c.consumed > 0) EXPECT_EQ(S_OK, Write(rest, u"二。"));
        else EXPECT_EQ(S_OK, Write(static_cast<int>(c.text.size()), u"一。二。"));
        std::vector<std::u16string> sources;
        for (const SentenceRecord& record : session->Records()) sources.push_back(record.source);
        EXPECT_EQ(c.sources, sources);
    }
}

// The engine counts every line break it consumed as CR LF: the rows cut the
// selection where the engine cut it, whatever breaks the page gave.
TEST_F(SessionTest, SentencesAcrossParagraphsAreCutWhereTheEngineCutThem) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<int> consumed;
    };
    // "Come tomorrow." has 14 characters and a break counts as 2, whatever the page held, which
    // gives 16, or 18 for two breaks. "Please bring the report." has 24, or 26 with its break.
    const std::vector<Case> cases = {
        {"LF", u"Come tomorrow.\nPlease bring the report.", {16, 24}},
        {"LF LF", u"Come tomorrow.\n\nPlease bring the report.", {18, 24}},
        {"CR", u"Come tomorrow.\rPlease bring the report.", {16, 24}},
        {"CR LF", u"Come tomorrow.\r\nPlease bring the report.", {16, 24}},
        {"three paragraphs", u"Come tomorrow.\nPlease bring the report.\nThanks.", {16, 26, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.text);
        Bstr read;
        ASSERT_EQ(S_OK, session->ReadCharacters(read.ReleaseAndGetAddressOf()));
        int total = 0;
        for (int consumed : c.consumed) {
            EXPECT_EQ(S_OK, Write(consumed, u"訳。"));
            total += consumed;
        }
        // The session must serve breaks as CR LF too. If it passed on a lone LF, the engine's
        // count of 16 would reach one character into the next paragraph.
        EXPECT_EQ(static_cast<std::size_t>(total), read.Length()) << "the engine read as many as it consumed";
        std::vector<std::u16string> sources;
        for (const SentenceRecord& record : session->Records()) {
            std::u16string kept;
            // Breaks are left out of the comparison, so that one list of wanted sentences serves
            // every kind of break.
            for (char16_t ch : record.source) if (ch != u'\r' && ch != u'\n') kept.push_back(ch);
            sources.push_back(kept);
        }
        std::vector<std::u16string> wanted{u"Come tomorrow.", u"Please bring the report."};
        if (c.consumed.size() == 3) wanted.push_back(u"Thanks.");
        EXPECT_EQ(wanted, sources);
    }
}

TEST_F(SessionTest, ASpanPastItsSentenceDropsItsLinkOnly) {
    Start(u"cat sleeps");
    const WordArrays arrays({{1, 1}, {2, 1}, {3, 1}},
                            {{0, 3, 1, 0}, {4, 7, 1, 1}, {4, 6, 1, 2}},
                            {{0, 1, 1, 0}, {1, 2, 1, 1}, {3, 5, 1, 2}});
    // The source has 10 characters and the target 4. {4, 7} would end at 11 and {3, 5} at 8, while
    // {4, 6} ends at exactly 10 and is still within bounds.
    ASSERT_EQ(S_OK, Write(arrays, 10, u"猫が眠る"));
    const auto& links = session->Records()[0].links;
    ASSERT_EQ(1u, links.size());  // entry 1 reaches past the source, entry 2 past the target
    EXPECT_EQ(1u, links[0].DictID());
}

TEST_F(SessionTest, AWholeTextRunShowsProgressThenEveryRowAtOnce) {
    Start(std::u16string(2500, u'a'), kSideBySide);
    FLOAT frequency = 0;
    // Asking for the frequency is the session's cue to draw the first progress line and switch the
    // controls. 0.1 is the value it returns.
    ASSERT_EQ(S_OK, session->get_NotificationFrequency(&frequency));
    EXPECT_FLOAT_EQ(0.1f, frequency);
    EXPECT_EQ(u"English to Japanese エンジンにて翻訳中.        0 /     2500", bar->shown);
    EXPECT_EQ(0, bar->enabledViewType);
    EXPECT_EQ(1, bar->visibleStop);
    ASSERT_EQ(S_OK, session->NoteBytesProcessed(1200));
    EXPECT_EQ(u"English to Japanese エンジンにて翻訳中.     1200 /     2500", bar->shown);
    ASSERT_EQ(S_OK, Write(1200, u"あ"));
    EXPECT_TRUE(session->Running());
    // Writing a sentence leaves the display alone; only a progress note moves the number.
    EXPECT_EQ(u"English to Japanese エンジンにて翻訳中.     1200 /     2500", bar->shown);
    ASSERT_EQ(S_OK, Write(1300, u"い"));
    ASSERT_EQ(S_OK, session->Done(1));
    EXPECT_FALSE(session->Running());
    EXPECT_EQ(0u, bar->shown.find(u"<table cols=3><tbody id='G'><tr id='S0'>"));
    EXPECT_NE(std::u16string::npos, bar->shown.find(u"<tr id='S1'>"));
    EXPECT_TRUE(bar->shown.ends_with(u"</tbody></table>"));
    EXPECT_EQ(1, bar->enabledViewType);
    EXPECT_EQ(0, bar->visibleStop);
}

TEST_F(SessionTest, AnAbortedRunEmptiesTheResultAndLeavesTheControls) {
    Start(u"One.");
    FLOAT frequency = 0;
    session->get_NotificationFrequency(&frequency);
    Write(4, u"一。");
    // The calls of the progress line are cleared away, so the list below holds what Done alone
    // caused: one null text and no change to the controls.
    bar->calls.clear();
    ASSERT_EQ(S_OK, session->Done(0));
    EXPECT_EQ(u"", bar->shown);
    EXPECT_EQ((std::vector<std::u16string>{u"DisplayHTML(null)"}), bar->calls);
    EXPECT_FALSE(session->Running());
}

TEST_F(SessionTest, BlanksOnlyGiveAnEmptyTable) {
    Start(u" \t\r\n", kSideBySide);
    FLOAT frequency = 0;
    session->get_NotificationFrequency(&frequency);
    Write(4, u"");
    session->Done(1);
    EXPECT_EQ(u"<table cols=3></table>", bar->shown);
}

TEST_F(SessionTest, ARetranslationInsertsItsSentencesAndRedrawsAtTheEnd) {
    Start(u"A. B. C. D. E.", kTranslationOnly);
    FLOAT frequency = 0;
    session->get_NotificationFrequency(&frequency);
    // Five sentences of 3 ask for 15 characters where the text has 14. The last is cut at the end
    // of the text and becomes "E.".
    for (int i = 0; i < 5; ++i) Write(3, u"x");
    session->Done(1);

    Start(u"New. Two.", kTranslationOnly, 3);
    // Preparing the run for row 3 already takes out "D. ", before the engine has written anything.
    EXPECT_EQ(4u, session->Records().size());
    bar->calls.clear();
    session->get_NotificationFrequency(&frequency);
    EXPECT_TRUE(bar->calls.empty());  // no progress line for one row
    Write(5, u"新。");
    Write(4, u"二。");
    session->Done(1);
    std::vector<std::u16string> sources;
    for (const SentenceRecord& record : session->Records()) sources.push_back(record.source);
    EXPECT_EQ((std::vector<std::u16string>{u"A. ", u"B. ", u"C. ", u"New. ", u"Two.", u"E."}), sources);
    ASSERT_EQ(2u, bar->calls.size());  // one redraw: clear, then the table
    EXPECT_NE(std::u16string::npos, bar->shown.find(u"<tr id='S5'>"));

    // An edit that yields no sentence removes the record and redraws nothing.
    Start(u"  ", kTranslationOnly, 1);
    bar->calls.clear();
    Write(2, u"");
    session->Done(1);
    EXPECT_EQ(5u, session->Records().size());
    EXPECT_TRUE(bar->calls.empty());
}

TEST_F(SessionTest, ABarWithoutItsInterfaceLeavesEveryCallWithoutEffect) {
    // This object answers for IUnknown alone, so the session cannot get the bar interface it
    // needs.
    const auto stranger = MakeComObject<ComObject<IUnknown>>();
    const ComPtr<TranslationSession> lonely = MakeComObject<TranslationSession>(stranger.Get());
    lonely->Prepare(u"English to Japanese", u"One.", u"S", u"T", 10, 10, kSideBySide, -1);
    Bstr chunk;
    EXPECT_EQ(S_OK, lonely->ReadCharacters(chunk.ReleaseAndGetAddressOf()));
    // The engine is not given an error but an empty chunk, the same answer that marks the end of a
    // text, so it finds nothing to translate.
    EXPECT_TRUE(chunk.Empty());
    FLOAT frequency = 0;
    EXPECT_EQ(S_OK, lonely->get_NotificationFrequency(&frequency));
    EXPECT_EQ(S_OK, testing::WriteSentence(lonely.Get(), WordArrays(), 4, u"一。"));
    EXPECT_EQ(S_OK, lonely->Done(1));
    EXPECT_TRUE(lonely->Records().empty());
    EXPECT_FALSE(lonely->Running());
}

}  // namespace
}  // namespace mv::browserbar

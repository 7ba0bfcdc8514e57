// The facets that scan a client's text without translating it, through the
// engine object as a client calls them.

#include <gtest/gtest.h>

#include "engine/server/memory_translation_source.h"
#include "engine/server/tests/prefs_test_doubles.h"
#include "engine/server/translation_engine.h"
#include "platform/com/safearray.h"

namespace mv::testing {
namespace {

class ScanningFacetsTest : public PreferencesFixture {
protected:
    ScanningFacetsTest() {
        Dictionaries({WriteDictionary("s.sdej", 1)});
        engine->put_Preferences(prefs->AsDispatch());
    }

    IDispatch* Source(std::u16string_view text) {
        sources.push_back(MakeComObject<MemoryTranslationSource>(text));
        return static_cast<ITranslationSource*>(sources.back().Get());
    }
    IDispatch* Errors() { return static_cast<ITranslationError*>(errors.Get()); }
    ISentenceEndFinder3* Finder() { return engine.Get(); }

    UINT FindNextEnd(std::u16string_view text, UINT start) {
        UINT end = 0xDEAD;
        EXPECT_EQ(S_OK, Finder()->FindNextEnd(Source(text), start, Errors(), &end));
        return end;
    }

    std::vector<std::uint32_t> FindNextEndsTimed(std::u16string_view text, UINT start, UINT millisec) {
        Variant ends;
        EXPECT_EQ(S_OK, Finder()->FindNextEndsTimed(Source(text), start, Errors(), millisec, &ends));
        EXPECT_EQ(VT_ARRAY | VT_UI4, V_VT(&ends));
        std::vector<std::uint32_t> numbers;
        LONG upper = -1;
        SafeArrayGetUBound(V_ARRAY(&ends), 1, &upper);
        for (LONG i = 0; i <= upper; ++i) {
            std::uint32_t value = 0;
            SafeArrayGetElement(V_ARRAY(&ends), &i, &value);
            numbers.push_back(value);
        }
        return numbers;
    }

    ComPtr<TranslationEngine> engine = MakeComObject<TranslationEngine>();
    std::vector<ComPtr<MemoryTranslationSource>> sources;
};

using Ends = std::vector<std::uint32_t>;

TEST_F(ScanningFacetsTest, SentenceEndsOfPlainText) {
    const std::u16string two = u"Hello there. How are you?";
    EXPECT_EQ(12u, FindNextEnd(two, 0));
    EXPECT_EQ(25u, FindNextEnd(two, 12));
    EXPECT_EQ((Ends{12, 25}), FindNextEndsTimed(two, 0, 60000));
    // Started later, every end lies after the start.
    EXPECT_EQ((Ends{25}), FindNextEndsTimed(two, 12, 60000));
    // No time at all still gives the first end.
    EXPECT_FALSE(FindNextEndsTimed(two, 0, 0).empty());

    EXPECT_EQ(7u, FindNextEnd(u"", 7));
    EXPECT_EQ(Ends{}, FindNextEndsTimed(u"", 7, 60000));
    EXPECT_TRUE(errors->entries.empty());
}

TEST_F(ScanningFacetsTest, LineBreaksCountAsCRLFAndRestartsVisitEveryEndOnce) {
    const std::u16string text = u"First line.\r\nSecond one.\r\nThird one.";
    // Each restart at the previous end meets the next end, however many
    // line breaks lie before it.
    Ends visited;
    UINT end = 0;
    for (int guard = 0; guard < 10; ++guard) {
        const UINT next = FindNextEnd(text, end);
        if (next == end) break;
        visited.push_back(next);
        end = next;
    }
    EXPECT_EQ((Ends{11, 24, 36}), visited);
    EXPECT_EQ((Ends{11, 24, 36}), FindNextEndsTimed(text, 0, 60000));
    EXPECT_EQ((Ends{24, 36}), FindNextEndsTimed(text, 11, 60000));
    // A client that sends lone LFs gets the same positions.
    EXPECT_EQ((Ends{11, 24, 36}), FindNextEndsTimed(u"First line.\nSecond one.\nThird one.", 0, 60000));
}

TEST_F(ScanningFacetsTest, LongTextsAreSearchedThroughABoundedBuffer) {
    std::u16string text;
    Ends expected;
    for (int i = 0; i < 600; ++i) {
        text += u"This is a sentence.\r\n";
        expected.push_back(static_cast<std::uint32_t>(text.size() - 2));
    }
    Ends ends = FindNextEndsTimed(text, 0, 600000);
    // The last line break closes nothing: it ends the input as a blank.
    ASSERT_GE(ends.size(), expected.size());
    ends.resize(expected.size());
    EXPECT_EQ(expected, ends);
}

TEST_F(ScanningFacetsTest, SentenceEndsOfHTMLText) {
    Put(u"HTML", u"1");
    const std::u16string page = u"<p>Tom &amp; Jerry ran.\r\nThey hid.</p>";
    // The block start tag is a sentence of its own; the reference and the
    // line break keep their client lengths.
    EXPECT_EQ(3u, FindNextEnd(page, 0));
    EXPECT_EQ(23u, FindNextEnd(page, 3));
    EXPECT_EQ((Ends{3, 23, 34, 38}), FindNextEndsTimed(page, 0, 60000));
}

TEST_F(ScanningFacetsTest, BadSourcesFail) {
    UINT end = 0;
    EXPECT_EQ(E_INVALIDARG, Finder()->FindNextEnd(nullptr, 0, Errors(), &end));
    EXPECT_TRUE(errors->entries.empty());

    // An object that reads no text: E_FAIL, reported as code 13.
    EXPECT_EQ(E_FAIL, Finder()->FindNextEnd(Errors(), 0, Errors(), &end));
    EXPECT_EQ((std::vector<LONG>{13}), Codes());

    // The older interfaces reach the same search.
    ISentenceEndFinder* oldest = engine.Get();
    EXPECT_EQ(S_OK, oldest->FindNextEnd(Source(u"One. Two."), 0, &end));
    EXPECT_EQ(4u, end);
    ISentenceEndFinder2* older = engine.Get();
    EXPECT_EQ(S_OK, older->FindNextEnd(static_cast<IUnknown*>(Source(u"One. Two.")), 4, nullptr, &end));
    EXPECT_EQ(9u, end);
}

}  // namespace
}  // namespace mv::testing

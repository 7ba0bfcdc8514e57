/*
 * Checks search and replace as plain functions on UTF-16 strings, then the way the search settings
 * are stored, then the wording of the not-found message. Two tables drive the searches: each row
 * pairs a text with parameters built by Find and the expected position or result. The settings
 * test works on stored values, so it clears its registry key first and can read the defaults
 * before it saves anything.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/registry.h"
#include "quick/window/text_search.h"

namespace mv::quick {
namespace {

constexpr std::size_t npos = std::u16string::npos;

// The defaults let a row name just the options it tests: wrapping on, parts of words accepted,
// case ignored.
SearchParameters Find(std::u16string text, bool wrap = true, bool whole = false, bool matchCase = false) {
    return SearchParameters{std::move(text), wrap, whole, matchCase};
}

TEST(TextSearchTest, FindForwardWithWrapCaseAndWholeWords) {
    // A start of 99 in a text of three units is no error: the search wraps to the match at 0. An
    // empty find text matches nothing.
    const struct {
        const char16_t* text;
        SearchParameters parameters;
        std::size_t from;
        std::size_t found;
    } cases[] = {
        {u"xx abc yy", Find(u"abc"), 6, 3},                       // wraps back to the only match
        {u"xx abc yy", Find(u"abc", false), 6, npos},             // stop at end
        {u"xx abc yy abc", Find(u"abc", false), 4, 10},
        {u"ABC abc", Find(u"abc"), 0, 0},                         // case folded
        {u"ABC abc", Find(u"abc", true, false, true), 0, 4},      // exact case
        {u"cabc abc", Find(u"abc", true, true), 0, 5},            // whole words
        {u"abc_d abc", Find(u"abc", true, true), 0, 6},
        {u"a-b", Find(u"-", true, true), 0, 1},                   // a non-word find text has no edges
        {u"abc", Find(u""), 0, npos},
        {u"ab", Find(u"abc"), 0, npos},
        {u"abc", Find(u"abc"), 99, 0},
    };
    for (const auto& c : cases) {
        // The failure message copies three units of the text, so a row needs at least two
        // characters: for u"ab" the third unit is the terminating null.
        EXPECT_EQ(FindInText(c.text, c.parameters, c.from), c.found) << std::string(c.text, c.text + 3) << c.from;
    }
}

TEST(TextSearchTest, ReplaceAllStartsAtTheBeginningNeverWrapsAndEnds) {
    // Inserted text is not searched again: "aaa" with "a" replaced by "aa" ends after 3
    // replacements with six letters.
    const struct {
        const char16_t* text;
        SearchParameters parameters;
        const char16_t* replacement;
        const char16_t* result;
        std::size_t count;
    } cases[] = {
        {u"aaaa", Find(u"aa"), u"a", u"aa", 2},
        {u"aaa", Find(u"a"), u"aa", u"aaaaaa", 3},
        {u"x Cat cat catalog", Find(u"cat", true, true), u"dog", u"x dog dog catalog", 2},
        {u"abab", Find(u"ab"), u"", u"", 2},
        {u"none", Find(u"zz"), u"y", u"none", 0},
        {u"ab cab", Find(u"ab", true, true), u"a", u"a cab", 1},
    };
    for (const auto& c : cases) {
        std::u16string text = c.text;
        EXPECT_EQ(ReplaceAllInText(text, c.parameters, c.replacement), c.count);
        EXPECT_EQ(text, c.result);
    }
    std::u16string text = u"one two one";
    std::size_t last = npos;
    // The position counts in the finished text: the second "one" starts at 8, and the first
    // replacement shortens the text by 2, which gives 6.
    ReplaceAllInText(text, Find(u"one"), u"1", &last);
    EXPECT_EQ(text, u"1 two 1");
    EXPECT_EQ(last, 6u);
}

TEST(TextSearchTest, ParametersLiveInThePreferenceFile) {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\TenzoQuick");
    ViderAvovoPrefFile prefs;
    const SearchParameters defaults = ReadSearchParameters(prefs);
    EXPECT_EQ(defaults.findText, u"");
    EXPECT_TRUE(defaults.wrapAtEnd);
    EXPECT_FALSE(defaults.wholeWordsOnly);
    EXPECT_FALSE(defaults.matchCase);
    SaveSearchParameters(prefs, SearchParameters{u"語句", false, true, true});
    const SearchParameters read = ReadSearchParameters(prefs);
    EXPECT_EQ(read.findText, u"語句");
    EXPECT_FALSE(read.wrapAtEnd);
    EXPECT_TRUE(read.wholeWordsOnly);
    EXPECT_TRUE(read.matchCase);
    // The 7 is neither 0 nor 1, so it cannot pass for a stored flag.
    EXPECT_EQ(prefs.Read(DWordOption{"FindWrapAtEnd", 7}), 0u);
    EXPECT_EQ(prefs.Read(DWordOption{"FindMatchCaseExact", 7}), 1u);
}

TEST(TextSearchTest, NotFoundMessages) {
    EXPECT_EQ(NotFoundMessage(false, u"dog", 0), "Cannot find the string 'dog'");
    EXPECT_EQ(NotFoundMessage(true, u"dog", 0), "Cannot find another occurrence of the string 'dog'");
    // The last argument selects the language of the message, the first one the wording for a
    // repeated search.
    EXPECT_EQ(NotFoundMessage(false, u"犬", 1), "文字列 '犬' が見つかりません。");
    EXPECT_EQ(NotFoundMessage(true, u"perro", 2), "No es posible encontrar otra cadena del mismo tipo 'perro'");
}

}  // namespace
}  // namespace mv::quick

/*
 * Checks the URL text helpers on literal inputs, mostly at their edges: empty pieces, repeated
 * names, broken escapes and bytes outside ASCII.
 */
#include "webproxy/builtin/url_text.h"

#include <gtest/gtest.h>

namespace mv::webproxy {
namespace {

TEST(UrlTextTest, SplitAndQueries) {
    EXPECT_EQ((std::vector<std::string>{""}), SplitAtChar("", '&'));
    EXPECT_EQ((std::vector<std::string>{"a", "", "b", ""}), SplitAtChar("a&&b&", '&'));
    // " a " is trimmed to "a" and its 1 is replaced by the later 2. "b" has no "=" and is dropped,
    // while "c=x=y" is cut at its first "=" only.
    const QueryMap query = ParseQueryString(" a = 1 &b&c=x=y&a=2&=empty");
    EXPECT_EQ("2", query.at("a"));  // the later one wins
    EXPECT_EQ("x=y", query.at("c"));
    EXPECT_EQ("empty", query.at(""));
    EXPECT_EQ(0u, query.count("b"));
    EXPECT_EQ("%41", ParseQueryString("u=%41").at("u"));  // nothing decoded
}

// "%zz" gives 0xF0 | 0x0F = 0xFF. In "%252541" the "%25" becomes "%" and the following "2541" is
// copied, since decoded output is not read again. The expected "\xF1" and "A" are joined at run
// time because "\xF1A" would be read as one escape.
TEST(UrlTextTest, PercentDecoding) {
    struct Case {
        const char* text;
        bool hasEscape;
        std::string decoded;
    } cases[] = {
        {"a%41b", true, "aAb"},
        {"%3a%3A", true, "::"},
        {"%zz", false, std::string(1, '\xFF')},  // non-digits count as all ones
        {"%4", false, "%4"},
        {"x%", false, "x%"},
        {"%g1%41", false, std::string("\xF1") + "A"},  // only the first "%" is looked at
        {"%252541", true, "%2541"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hasEscape, HasPercentEscape(c.text)) << c.text;
        EXPECT_EQ(c.decoded, PercentDecode(c.text)) << c.text;
    }
    EXPECT_EQ(10, HexDigitValue('a'));
    EXPECT_EQ(-1, HexDigitValue('g'));
    EXPECT_EQ(0x4F, HexPairByte('4', 'F'));
}

TEST(UrlTextTest, NamesAndEscapes) {
    EXPECT_EQ("kOptions", TextBeforeLastDot("kOptions.gif"));
    EXPECT_EQ("kOptions", TextBeforeLastDot("kOptions"));
    EXPECT_EQ("a.b", TextBeforeLastDot("a.b.c"));
    EXPECT_EQ("", TextBeforeLastDot(".gif"));
    EXPECT_EQ("http://h/a%27b%3Cc%22%20d&amp;e=1|x%E6%97%A5", EscapeAddressForAttribute("http://h/a'b<c\" d&e=1|x\xE6\x97\xA5"));
}

}  // namespace
}  // namespace mv::webproxy

/*
 * Pins down how a tag's text is cut into an upper-cased name and a sorted attribute map, and how
 * ToText puts it together again, for narrow and wide text.
 */
#include "webproxy/page/tag_attributes.h"

#include <gtest/gtest.h>

namespace mv::page {
namespace {

using Map = std::map<std::string, std::string>;

TEST(TagAttributesTest, SplitsATagIntoNameAndAttributes) {
    // Quotes stay part of a value, and an unclosed one runs to the end of the text, '>' included.
    // An unquoted value ends at a space but not at a line feed. A word without '=' takes the next
    // word as its value: "nowrap align=left" gives NOWRAP the value "align=left". Of two equal
    // names the first counts.
    const struct {
        const char* tag;
        const char* name;
        Map attributes;
    } cases[] = {
        {"<META http-equiv=\"Content-Type\" content=\"text/html; charset=x\">", "META",
         {{"HTTP-EQUIV", "\"Content-Type\""}, {"CONTENT", "\"text/html; charset=x\""}}},
        {"  <a href='x y' id=top>", "A", {{"HREF", "'x y'"}, {"ID", "top"}}},
        {"<img src= \"p.png\" alt = x>", "IMG", {{"SRC", "\"p.png\""}, {"ALT", "x"}}},
        {"<meta\nhttp-equiv=refresh\ncontent=5>", "META", {{"HTTP-EQUIV", "refresh\ncontent=5"}}},
        {"<HEAD>", "HEAD>", {}},
        {"<td nowrap align=left>", "TD", {{"NOWRAP", "align=left"}}},
        {"<td align=left nowrap>", "TD", {{"ALIGN", "left"}, {"NOWRAP", ""}}},
        {"<p class=a class=b>", "P", {{"CLASS", "a"}}},
        {"<p title=\"open>", "P", {{"TITLE", "\"open>"}}},
        {"<p =x>", "P", {{"", "x"}}},
        {"<p >", "P", {}},
        {"", "", {}},
        {"<", "", {}},
    };
    for (const auto& c : cases) {
        const TagAttributes tag(c.tag);
        EXPECT_EQ(tag.Name(), c.name) << c.tag;
        EXPECT_EQ(tag.Attributes(), c.attributes) << c.tag;
    }
}

TEST(TagAttributesTest, WritesTheTagBackInNameOrder) {
    // The order comes from the map, not the tag, and x, which has no value, is written as "X=".
    const TagAttributes narrow("<meta http-equiv=\"Content-Type\" content=\"text/html\" x>");
    EXPECT_EQ(narrow.ToText(), "<META CONTENT=\"text/html\" HTTP-EQUIV=\"Content-Type\" X=>");
    const WideTagAttributes wide(u"<p title=\u00e9t\u00e9 \u00e9l=1>");
    EXPECT_EQ(wide.Name(), u"P");
    EXPECT_EQ(wide.ToText(), u"<P TITLE=\u00e9t\u00e9 \u00c9L=1>");
    // Narrow text upper-cases ASCII letters only.
    EXPECT_EQ(TagAttributes("<p \xc3\xa9l=1>").ToText(), "<P \xc3\xa9L=1>");
}

}  // namespace
}  // namespace mv::page

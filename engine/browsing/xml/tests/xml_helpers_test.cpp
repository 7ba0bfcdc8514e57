/*
 * Pins down the small text helpers under the entry writer and reader: element names, escaping and
 * tags, the hand-over of a parsed root, name comparison, and numbers as text. The expected values
 * are literals, so they record the exact output that exported files depend on. NameReader is the
 * least a reader can be and just records the roots it is given.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "engine/browsing/xml/c_number_text.h"
#include "engine/browsing/xml/xml_creator_helper.h"
#include "engine/browsing/xml/xml_reader_helper.h"

namespace mv {
namespace {

TEST(XMLCreatorHelper, MakesElementNamesOfLettersAndDigits) {
    const XMLCreatorHelper helper;
    // The first character has a stricter rule than the rest: "3rd Person" loses its 3, while a
    // later digit stays, as in "I-0". In "//x" one slash is kept as the end-tag mark and the
    // second counts as the first character, giving "/Xx". The last row is a surrogate pair, so one
    // character turns into two replacements.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Noun Base Form", u"Noun-Base-Form"},
        {u"3rd Person", u"Xrd-Person"},
        {u"Past Participle", u"Past-Participle"},
        {u"I-0", u"I-0"},
        {u"/Inflections", u"/Inflections"},
        {u"a:b", u"a-b"},
        {u"/", u"/"},
        {u"//x", u"/Xx"},
        {u"", u""},
        {u"xml", u"xml"},
        {u"\u52d5\u8a5e \u3066\u5f62", u"\u52d5\u8a5e-\u3066\u5f62"},  // ideographs and kana are letters
        {u"\u00e9t\u00e9_1", u"\u00e9t\u00e9-1"},
        {u"\U00020000", u"X-"},  // judged one code unit at a time
    };
    // The process locale plays no part.
    const char* before = std::setlocale(LC_ALL, "C");
    for (const auto& [text, name] : cases) EXPECT_EQ(name, helper.MakeElementName(text));
    if (before) std::setlocale(LC_ALL, before);
}

TEST(XMLCreatorHelper, BuildsTagsAndTextElements) {
    const XMLCreatorHelper helper;
    EXPECT_EQ(u"", helper.Indent(0));
    EXPECT_EQ(u"\t\t\t", helper.Indent(3));
    EXPECT_EQ(u"<Name></Name>", helper.TextElement(u"Name", u""));
    EXPECT_EQ(u"<Xrd-Person>a&lt;b &amp; c</Xrd-Person>", helper.TextElement(u"3rd Person", u"a<b & c"));
    // Control characters and tabs pass through unchanged; the five markup characters are replaced.
    EXPECT_EQ(u"&quot;&amp;&apos;&lt;&gt;\x01\t", helper.EscapeText(u"\"&'<>\x01\t"));
    EXPECT_EQ(u"<Language Name=\"English\">", helper.StartTagWithAttribute(u"Language", u"Name", u"English"));
    EXPECT_EQ(u"<a b=\"x&quot;y\">", helper.StartTagWithAttribute(u"a", u"b", u"x\"y"));
    XMLCreatorHelper::AttributeMap attributes;
    attributes[u"b"] = u"2";
    attributes[u"a"] = u"1";
    // Upper case sorts before lower case by code unit, so B comes out first although it was added
    // last.
    attributes[u"B"] = u"<";
    EXPECT_EQ(u"<e B=\"&lt;\" a=\"1\" b=\"2\">", helper.StartTagWithAttributes(u"e", attributes));
    EXPECT_EQ(u"</Entry>", helper.Tag(u"/Entry"));
}

class NameReader : public XMLReaderHelper {
public:
    void HandleDocumentElement(const xml::XmlNode& element) override { names.push_back(element.NodeName()); }
    std::vector<std::u16string> names;
};

TEST(XMLReaderHelper, HandsTheRootToTheReaderOnlyWhenTheTextIsAccepted) {
    NameReader reader;
    EXPECT_TRUE(reader.LoadFromText(u"<ns:Root/>"));
    EXPECT_FALSE(reader.LoadFromText(u"<Root>"));
    EXPECT_FALSE(reader.LoadFromText(u"<!DOCTYPE Root><Root/>"));
    // One name after three loads: the two refused texts never reached the reader. The root's name
    // keeps its prefix.
    EXPECT_EQ(std::vector<std::u16string>{u"ns:Root"}, reader.names);
}

TEST(XMLReaderHelper, ComparesLocalNames) {
    const NameReader reader;
    struct Case {
        std::u16string name, expected;
        bool equal;
    };
    // The cut is made at the first colon, so "a:b:c" equals "b:c" but not "c".
    const Case cases[] = {
        {u"ns:Entry", u"Entry", true}, {u"Entry", u"entry", false}, {u"a:b:c", u"b:c", true},
        {u"Entry", u"Entry", true},    {u":Entry", u"Entry", true},  {u"a:b:c", u"c", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.equal, reader.LocalNameEquals(c.name, c.expected));
        EXPECT_EQ(c.equal, reader.NameEquals(c.name, c.expected, nullptr));
    }
}

TEST(CNumberText, WritesAndScansAsTheCFormatDoesInTheCLocale) {
    EXPECT_EQ(u"0.250000", FormatFixedSix(0.25f));
    EXPECT_EQ(u"-1.000000", FormatFixedSix(-1.0f));
    EXPECT_EQ(u"0.000000", FormatFixedSix(0.0f));
    EXPECT_EQ(u"0.300000", FormatFixedSix(0.3f));  // widened: 0.30000001192...
    EXPECT_EQ(u"123456.000000", FormatFixedSix(123456.0f));
    struct Case {
        std::u16string text;
        bool scanned;
        float value;
    };
    // Scanning stops at the first character that does not fit, so "1,5" gives 1. The ideographic
    // space is not skipped as a blank, and that text fails.
    const Case cases[] = {
        {u"0.500000", true, 0.5f}, {u"  -0.5abc", true, -0.5f}, {u"+1e-1", true, 0.1f},   {u"1,5", true, 1.0f},
        {u"abc", false, 0.0f},     {u"", false, 0.0f},          {u"\u3000" u"1", false, 0.0f},
    };
    for (const Case& c : cases) {
        // A value no row expects, which shows that a failed scan leaves the output untouched.
        float value = 7.0f;
        EXPECT_EQ(c.scanned, ScanFloat(c.text, value));
        EXPECT_EQ(c.scanned ? c.value : 7.0f, value);
    }
}

}  // namespace
}  // namespace mv

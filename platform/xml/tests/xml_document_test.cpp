/*
 * Checks what a loaded document exposes, what the loader refuses, and how text converts between
 * UTF-8 and UTF-16. Accepted documents are read back through node navigation, Text and Xml;
 * refused ones must leave the document without a root. The conversion tests also cover broken
 * input, since loading and the helpers here pass text through the same functions.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/xml/xml_document.h"
#include "testsupport/temp_dir.h"

namespace mv::xml {
namespace {

std::u16string U(const std::string& utf8) { return FromUtf8(utf8); }

// The expectation is not fatal: after a refused text the test goes on with the null node.
XmlNode Load(XmlDocument& document, const std::u16string& text) {
    EXPECT_TRUE(document.LoadXML(text)) << ToUtf8(text);
    return document.DocumentElement();
}

// Text children are listed too, as "#text", so the result also shows whether white space or
// comments left a node behind.
std::vector<std::u16string> ChildNames(const XmlNode& node) {
    std::vector<std::u16string> names;
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) names.push_back(child.NodeName());
    return names;
}

TEST(XmlDocument, WalksElementsAndTextInDocumentOrder) {
    XmlDocument document;
    const XmlNode root = Load(document, u"<?xml version=\"1.0\"?>\r\n<Root a=\"1\">\r\n\t<Entry>\r\n\t\t<POS>Noun</POS>"
                                        u"\r\n\t</Entry>\r\n\t<!-- note --><ns:Entry>x</ns:Entry><?pi data?>\r\n</Root>\r\n");
    EXPECT_EQ(u"Root", root.NodeName());
    // The ns prefix is declared nowhere, yet the document loads and the name keeps the prefix.
    EXPECT_EQ(std::vector<std::u16string>({u"Entry", u"ns:Entry"}), ChildNames(root));
    const XmlNode pos = root.FirstChild().FirstChild();
    EXPECT_EQ(u"POS", pos.NodeName());
    EXPECT_EQ(u"#text", pos.FirstChild().NodeName());
    EXPECT_EQ(u"Noun", pos.Text());
    // The line break and tab after POS form no node, so POS is the last child.
    EXPECT_TRUE(pos.NextSibling().IsNull());
    EXPECT_TRUE(root.NextSibling().IsNull());
    EXPECT_EQ(u"1", root.Attribute(u"a"));
    EXPECT_FALSE(root.Attribute(u"b").has_value());
    EXPECT_EQ(u"Nounx", root.Text());
    EXPECT_EQ(u"<Root a=\"1\"><Entry><POS>Noun</POS></Entry><ns:Entry>x</ns:Entry></Root>", root.Xml());
}

TEST(XmlDocument, ResolvesThePredefinedEntitiesAndCharacterReferences) {
    XmlDocument document;
    const XmlNode root = Load(document, u"<r v=\"&quot;&apos;&lt;\">&amp;&gt;&#x3042;&#65;<![CDATA[<b>]]> x </r>");
    EXPECT_EQ(u"\"'<", root.Attribute(u"v"));
    EXPECT_EQ(u"&>\u3042A<b> x ", root.Text());
    EXPECT_EQ(1u, ChildNames(root).size());  // one text node
    // Writing back escapes the resolved text afresh: the CDATA markup returns as entities, while
    // the character references return as plain characters.
    EXPECT_EQ(u"<r v=\"&quot;&apos;&lt;\">&amp;&gt;\u3042A&lt;b&gt; x </r>", root.Xml());
}

TEST(XmlDocument, KeepsTextOutsideTheBasicPlaneAndIgnoresTheDeclaredEncoding) {
    XmlDocument document;
    // The text reaches the parser as UTF-8. Were the declared encoding followed, the two bytes of
    // U+00E9 would be read as two characters.
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\U00020000\u00e9\u65e5</r>";
    EXPECT_EQ(u"\U00020000\u00e9\u65e5", Load(document, text).Text());
}

TEST(XmlDocument, RefusesWhatIsNotAPlainWellFormedDocument) {
    const char* cases[] = {
        "",
        "   ",
        "<a>",
        "<a></b>",
        "<a>&undefined;</a>",
        "text only",
        "<a/><b/>",
        "<!DOCTYPE a><a/>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY a0 \"aaaa\"><!ENTITY a1 \"&a0;&a0;&a0;&a0;\"><!ENTITY a2 \"&a1;&a1;&a1;&a1;\">]><a>&a2;</a>",
        "<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\"><a/>",
    };
    for (const char* text : cases) {
        XmlDocument document;
        EXPECT_FALSE(document.LoadXML(U(text))) << text;
        EXPECT_TRUE(document.DocumentElement().IsNull()) << text;
    }
}

TEST(XmlDocument, AnExternalEntityReadsNoFile) {
    testing::TempDir dir;
    const auto secret = dir / "secret.txt";
    // The file really exists, so an entity that was resolved would have content to show.
    testing::WriteFile(secret, "SECRET");
    const std::string text = "<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + secret.string() + "\">]><a>&s;</a>";
    XmlDocument document;
    EXPECT_FALSE(document.LoadXML(U(text)));
    // Refused as a whole: nothing of the file can come back.
    EXPECT_TRUE(document.DocumentElement().IsNull());
}

TEST(XmlDocument, ALaterRefusalEmptiesTheDocument) {
    XmlDocument document;
    ASSERT_TRUE(document.LoadXML(u"<a/>"));
    const XmlNode kept = document.DocumentElement();
    EXPECT_FALSE(document.LoadXML(u"<a"));
    EXPECT_TRUE(document.DocumentElement().IsNull());
    // The kept node shares ownership of the first tree, which therefore outlives the failed load.
    EXPECT_EQ(u"a", kept.NodeName());  // nodes keep their own tree
}

TEST(Utf8, ConvertsBothWaysAndReplacesWhatIsBroken) {
    EXPECT_EQ(u"a\u00e9\u3042\U0001F600", FromUtf8("a\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80"));
    EXPECT_EQ("a\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80", ToUtf8(u"a\u00e9\u3042\U0001F600"));
    // The cut-off sequence E3 81 gives two replacements because decoding moves on by one byte
    // after each failure.
    EXPECT_EQ(u"\uFFFDa\uFFFD\uFFFD", FromUtf8("\xff" "a\xe3\x81"));  // byte by byte
    // ED A0 80 would decode to D800. Each of its bytes is replaced, so just the first result is
    // compared.
    EXPECT_EQ(u"\uFFFD", FromUtf8("\xed\xa0\x80").substr(0, 1));  // an encoded surrogate
    // The letter after the high surrogate is no low surrogate, so it must survive on its own.
    const char16_t lone[] = {0xD800, u'a', 0};
    EXPECT_EQ("\xef\xbf\xbd" "a", ToUtf8(lone));
}

}  // namespace
}  // namespace mv::xml

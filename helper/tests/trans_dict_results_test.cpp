// The TransDictResults document and the classification of dictionaries.

#include "helper/trans_dict_results.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/xml/xml_document.h"

namespace mv::helper {
namespace {

// Kinds by name: "sys:…" system, "tech:…" technical, "user:…" or "file:///…" or
// "builtin://…" user.
class ScriptedKinds final : public DictionaryKinds {
public:
    bool IsSystemDictionary(const std::u16string& name) const override { return name.starts_with(u"sys:"); }
    bool IsTechnicalDictionary(const std::u16string& name) const override { return name.starts_with(u"tech:"); }
    bool IsUserDictionary(const std::u16string& name) const override {
        return name.starts_with(u"user:") || name.starts_with(u"file:///") || name.starts_with(u"builtin://");
    }
};

// Gives the first element child with the name. Later siblings of the same name are not reachable
// through it, so the tests use it where the first match is the one they mean.
xml::XmlNode Child(const xml::XmlNode& parent, std::u16string_view name) {
    for (xml::XmlNode node = parent.FirstChild(); node; node = node.NextSibling()) {
        // The written document has line breaks and tabs between its elements. The IsElement check
        // passes over text nodes that a parser may keep for them.
        if (node.IsElement() && node.NodeName() == name) return node;
    }
    // An empty node tells the caller that there is no such child.
    return {};
}

// Builds a look-up entry whose single target inflection is the target itself, which is why the
// expected documents show the same word under Target and under TrgInflections.
LookupEntry Entry(std::u16string source, std::u16string pos, std::u16string target, std::u16string dictionary,
                  std::u16string subPos = u"", std::vector<std::u16string> inflections = {}) {
    LookupEntry entry;
    entry.source = std::move(source);
    entry.sourcePOS = std::move(pos);
    entry.sourceSubPOS = std::move(subPos);
    // Copied rather than moved, because the next line reads target again.
    entry.target = target;
    entry.targetInflections = {target};
    entry.dictionaryName = std::move(dictionary);
    entry.sourceInflections = std::move(inflections);
    return entry;
}

// Four entries go in and two Entry elements come out. The two identical sys:main entries for "run"
// give one TargetInfo, while the same target from user:mine gets a second one, so the dictionary
// is part of what makes a target a duplicate. "book" is passed last but written first, so the
// output does not keep the input order between groups.
TEST(TransDictResults, GroupsEntriesAndWritesEachTargetOncePerDictionary) {
    DictionaryDisplayLists lists;
    // The display name and the dictionary name belong together by position: user:mine at index 0
    // is shown as "My words", the text at index 0 of the other list.
    lists.userDisplayNames = {u"My words"};
    lists.userNames = {u"user:mine"};
    // The inflection list holds "run" twice on purpose. Both stay in the expected text, as each
    // place in the list is a form of its own and removing repeats would shift the ones after it.
    const std::vector<LookupEntry> entries = {
        Entry(u"run", u"Verb", u"走る", u"sys:main", u"",
              {u"run", u"ran", u"run", u"runs", u"running"}),
        Entry(u"run", u"Verb", u"走る", u"sys:main", u"", {u"run", u"ran", u"run", u"runs", u"running"}),
        Entry(u"run", u"Verb", u"走る", u"user:mine", u"", {u"run", u"ran", u"run", u"runs", u"running"}),
        Entry(u"book", u"Noun", u"本", u"tech:lib", u"Count", {u"book", u"books"}),
    };
    const std::u16string xml = WriteTransDictResults(entries, ScriptedKinds(), u"English to Japanese", lists);
    // The three DictName values come about in three ways. The system one is built from the pair
    // name, the user one is looked up in the lists, and tech:lib, which no list names, falls back
    // to its own path. POS carries a SubPOS attribute for "book" but none for "run", whose
    // sub-part is empty.
    const std::u16string expected =
        u"<TransDictResults>\n"
        u"\t<Entry>\n"
        u"\t\t<SourceInfo>\n"
        u"\t\t\t<Source>book</Source>\n"
        u"\t\t\t<POS SubPOS='Count'>Noun</POS>\n"
        u"\t\t\t<SrcInflections>\n"
        u"\t\t\t\t<Inflection>book</Inflection>\n"
        u"\t\t\t\t<Inflection>books</Inflection>\n"
        u"\t\t\t</SrcInflections>\n"
        u"\t\t</SourceInfo>\n"
        u"\t\t<TargetInfo>\n"
        u"\t\t\t<Target>本</Target>\n"
        u"\t\t\t<TrgInflections>\n"
        u"\t\t\t\t<Inflection>本</Inflection>\n"
        u"\t\t\t</TrgInflections>\n"
        u"\t\t\t<DictType>technical</DictType>\n"
        u"\t\t\t<DictPath>tech:lib</DictPath>\n"
        u"\t\t\t<DictName>tech:lib</DictName>\n"
        u"\t\t</TargetInfo>\n"
        u"\t</Entry>\n"
        u"\t<Entry>\n"
        u"\t\t<SourceInfo>\n"
        u"\t\t\t<Source>run</Source>\n"
        u"\t\t\t<POS>Verb</POS>\n"
        u"\t\t\t<SrcInflections>\n"
        u"\t\t\t\t<Inflection>run</Inflection>\n"
        u"\t\t\t\t<Inflection>ran</Inflection>\n"
        u"\t\t\t\t<Inflection>run</Inflection>\n"
        u"\t\t\t\t<Inflection>runs</Inflection>\n"
        u"\t\t\t\t<Inflection>running</Inflection>\n"
        u"\t\t\t</SrcInflections>\n"
        u"\t\t</SourceInfo>\n"
        u"\t\t<TargetInfo>\n"
        u"\t\t\t<Target>走る</Target>\n"
        u"\t\t\t<TrgInflections>\n"
        u"\t\t\t\t<Inflection>走る</Inflection>\n"
        u"\t\t\t</TrgInflections>\n"
        u"\t\t\t<DictType>system</DictType>\n"
        u"\t\t\t<DictPath>sys:main</DictPath>\n"
        u"\t\t\t<DictName>EtoJシステム辞書</DictName>\n"
        u"\t\t</TargetInfo>\n"
        u"\t\t<TargetInfo>\n"
        u"\t\t\t<Target>走る</Target>\n"
        u"\t\t\t<TrgInflections>\n"
        u"\t\t\t\t<Inflection>走る</Inflection>\n"
        u"\t\t\t</TrgInflections>\n"
        u"\t\t\t<DictType>user</DictType>\n"
        u"\t\t\t<DictPath>user:mine</DictPath>\n"
        u"\t\t\t<DictName>My words</DictName>\n"
        u"\t\t</TargetInfo>\n"
        u"\t</Entry>\n"
        u"</TransDictResults>";
    EXPECT_EQ(expected, xml);
}

// Source and part of speech are equal in all three entries, so the sub-part alone decides where an
// Entry ends. One, Two, One gives three of them, as the third is compared with its neighbour and
// not joined to the first.
TEST(TransDictResults, AChangeOfSubPartOfSpeechStartsANewEntry) {
    const std::vector<LookupEntry> entries = {Entry(u"a", u"Noun", u"x", u"sys:1", u"One"),
                                              Entry(u"a", u"Noun", u"y", u"sys:1", u"Two"),
                                              Entry(u"a", u"Noun", u"z", u"sys:1", u"One")};
    const std::u16string xml = WriteTransDictResults(entries, ScriptedKinds(), u"Japanese to English", {});
    std::size_t entriesWritten = 0;
    // The opening tag is searched with its bracket, so "</Entry>" is not counted. Going on from at
    // + 1 moves past the match just found; from at the loop would not end.
    for (std::size_t at = xml.find(u"<Entry>"); at != std::u16string::npos; at = xml.find(u"<Entry>", at + 1))
        ++entriesWritten;
    // Sub-parts of speech are no sort key: the input order stays, each change opens an Entry.
    EXPECT_EQ(3u, entriesWritten);
    // The prefix of the system dictionary's name follows the pair given as the third argument:
    // "Japanese to English" gives JtoE where the other tests get EtoJ.
    EXPECT_NE(std::u16string::npos, xml.find(u"JtoEシステム辞書"));
}

// Checks the escaping from both ends: the raw text holds the entities, and a parser turns them
// back into the strings that were put in.
TEST(TransDictResults, TextsAreEscapedAndTheDocumentParsesBackToThem) {
    // The sub-part holds an apostrophe because the attribute is written between single quotes.
    // Left as it is, the quote would end the value after "a" and the document would not parse.
    const std::vector<LookupEntry> entries = {
        Entry(u"R&D", u"Noun", u"<研究>", u"user:it's \"mine\"", u"a'b<c"),
    };
    DictionaryDisplayLists lists;
    lists.userDisplayNames = {u"Tom & Jerry"};
    lists.userNames = {u"user:it's \"mine\""};
    const std::u16string xml = WriteTransDictResults(entries, ScriptedKinds(), u"English to Japanese", lists);
    EXPECT_NE(std::u16string::npos, xml.find(u"<Source>R&amp;D</Source>"));
    EXPECT_NE(std::u16string::npos, xml.find(u"<Target>&lt;研究&gt;</Target>"));

    xml::XmlDocument document;
    // A fatal check, since the steps below walk the parsed tree and mean nothing without it.
    ASSERT_TRUE(document.LoadXML(xml));
    const xml::XmlNode root = document.DocumentElement();
    EXPECT_EQ(u"TransDictResults", root.NodeName());
    const xml::XmlNode entry = Child(root, u"Entry");
    const xml::XmlNode sourceInfo = Child(entry, u"SourceInfo");
    EXPECT_EQ(u"R&D", Child(sourceInfo, u"Source").Text());
    // value_or turns a missing attribute into an empty text, so its absence shows up as a failed
    // comparison instead of an access to an empty optional.
    EXPECT_EQ(u"a'b<c", Child(sourceInfo, u"POS").Attribute(u"SubPOS").value_or(u""));
    const xml::XmlNode target = Child(entry, u"TargetInfo");
    EXPECT_EQ(u"<研究>", Child(target, u"Target").Text());
    EXPECT_EQ(u"user:it's \"mine\"", Child(target, u"DictPath").Text());
    EXPECT_EQ(u"Tom & Jerry", Child(target, u"DictName").Text());
}

// Each row gives a dictionary name with the kind and the display name expected for it. The lists
// are the same for all rows, so the name alone makes the difference.
TEST(ClassifyDictionary, TableOfNames) {
    DictionaryDisplayLists lists;
    lists.userDisplayNames = {u"Mine shown", u"Second"};
    // The same name stands twice, with "Mine shown" and "Second" as its display texts. The table
    // expects "Mine shown", so the first match wins.
    lists.userNames = {u"file:///C:\\Dic\\Listed.DIC", u"file:///C:\\Dic\\Listed.DIC"};
    lists.technicalDisplayNames = {u"Law"};
    lists.technicalNames = {u"tech:law"};
    lists.builtinNames = {u"Merovance E to J Dictionary.sdej"};
    struct Case {
        std::u16string name;
        std::u16string kind;
        std::u16string displayName;
    };
    // For unlisted user files the display name is the last path part without its final extension,
    // with either slash as separator: C:\Dic\Mine.DIC gives "Mine", and Words.v2.mvuej gives
    // "Words.v2", losing only what follows the last dot. An unlisted technical name is shown
    // whole, and a name of no kind gets "unknown" with an empty display name.
    const Case cases[] = {
        {u"sys:main", u"system", u"EtoJシステム辞書"},
        {u"builtin://Extra.mvu", u"system", u"EtoJシステム辞書"},
        {u"file:///Merovance E to J Dictionary.sdej", u"system", u"EtoJシステム辞書"},
        {u"file:///C:\\Dic\\Listed.DIC", u"user", u"Mine shown"},
        {u"file:///C:\\Dic\\Mine.DIC", u"user", u"Mine"},
        {u"file:///home/me/dics/Words.v2.mvuej", u"user", u"Words.v2"},
        {u"tech:law", u"technical", u"Law"},
        {u"tech:other", u"technical", u"tech:other"},
        {u"plain", u"unknown", u""},
    };
    for (const Case& c : cases) {
        const DictionaryClass found = ClassifyDictionary(c.name, ScriptedKinds(), u"English to Japanese", lists);
        // The narrowing copies unit by unit and serves the failure message alone. It is enough
        // here because the names in the table are plain ASCII.
        EXPECT_EQ(c.kind, found.kind) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(c.displayName, found.displayName) << std::string(c.name.begin(), c.name.end());
    }
}

}  // namespace
}  // namespace mv::helper

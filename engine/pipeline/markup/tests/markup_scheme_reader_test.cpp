// The markup-scheme format: its scanner, its reader with the reports, the
// locations and the process-wide cache.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/file_exceptions.h"
#include "engine/pipeline/markup/markup_scheme_cache.h"
#include "engine/pipeline/markup/markup_tags_tokenizer.h"
#include "engine/pipeline/markup/tests/markup_test_support.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

using testing::RecordingErrorSink;
using testing::ReportedError;
using Item = MarkupSchemeItem;

// --- The scanner --------------------------------------------------------------

struct ScannedItem {
    Item kind;
    std::u16string text;
    // The defaulted comparison covers kind and text, which lets EXPECT_EQ compare whole vectors of
    // items.
    bool operator==(const ScannedItem&) const = default;
};

void PrintTo(const ScannedItem& item, std::ostream* out) {
    *out << static_cast<int>(item.kind) << " \"" << testing::Narrow(item.text) << '"';
}

std::vector<ScannedItem> ScanItems(const std::string& scheme) {
    std::istringstream input(scheme);
    MarkupTagsTokenizer tokenizer(&input);
    std::vector<ScannedItem> items;
    std::u16string text;
    // NextItem overwrites the same text on each call, so push_back must copy it before the next
    // one. The end marker itself is not stored.
    for (Item kind; (kind = tokenizer.NextItem(text)) != Item::EndOfInput;) {
        items.push_back({kind, text});
        // Stops at 101 items, so a scanner that never reported the end would fail the comparison,
        // not hang.
        if (items.size() > 100) break;
    }
    return items;
}

struct ItemCase {
    // Becomes part of the test name, so it may hold only ASCII letters, digits and underscores and
    // must be unique.
    const char* name;
    std::string scheme;
    std::vector<ScannedItem> items;
};

void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.name; }

class SchemeScanner : public ::testing::TestWithParam<ItemCase> {};

TEST_P(SchemeScanner, Items) { EXPECT_EQ(ScanItems(GetParam().scheme), GetParam().items); }

// An element takes in one line feed right after it, but not a carriage return, so CR LF stays
// behind as white space. A comment ends only at two dashes and a closing bracket, and the shortest
// one shares its dashes between opening and end. In the slash case neither the slash nor the
// bracket yields an item, but both cut: a/b gives two words, and the spaces around the bracket are
// two items, not one. An element or comment left open runs to the end of the input.
INSTANTIATE_TEST_SUITE_P(
    Format, SchemeScanner,
    ::testing::Values(
        ItemCase{"KeywordsIgnoreCase", "<tag name=b>", {{Item::TagStart, u"<tag name=b>"}}},
        ItemCase{"LongerKeywordIsUnrecognised", "<TAGS>x", {{Item::UnrecognisedStartElement, u"<TAGS>"}, {Item::Word, u"x"}}},
        ItemCase{"ElementAcrossLines", "<TAG\nNAME=P\nBREAKING>", {{Item::TagStart, u"<TAG\nNAME=P\nBREAKING>"}}},
        ItemCase{"LineFeedBelongsToElement", "<CANCONTAIN>\nA", {{Item::CanContainStart, u"<CANCONTAIN>\n"}, {Item::Word, u"A"}}},
        ItemCase{"CarriageReturnIsWhiteSpace", "<CANCONTAIN>\r\nA",
                 {{Item::CanContainStart, u"<CANCONTAIN>"}, {Item::WhiteSpace, u"\r\n"}, {Item::Word, u"A"}}},
        ItemCase{"CommentEndsOnlyAfterDashes", "<!-- a > b -->x", {{Item::Comment, u"<!-- a > b -->"}, {Item::Word, u"x"}}},
        ItemCase{"ShortestComment", "<!-->x", {{Item::Comment, u"<!-->"}, {Item::Word, u"x"}}},
        ItemCase{"OpenCommentRunsToTheEnd", "<!-- never closed", {{Item::Comment, u"<!-- never closed"}}},
        ItemCase{"OpenElementRunsToTheEnd", "a <FOO bar", {{Item::Word, u"a"}, {Item::WhiteSpace, u" "}, {Item::UnrecognisedStartElement, u"<FOO bar"}}},
        ItemCase{"UnrecognisedEndElement", "</FOO x>\n", {{Item::UnrecognisedEndElement, u"</FOO x>\n"}}},
        ItemCase{"SlashSplitsWords", "a/b > c", {{Item::Word, u"a"}, {Item::Word, u"b"}, {Item::WhiteSpace, u" "}, {Item::WhiteSpace, u" "}, {Item::Word, u"c"}}},
        ItemCase{"HeaderAndEndTag", "<MEROVANCESGML VERSION=0.0></TAG>",
                 {{Item::SchemeHeader, u"<MEROVANCESGML VERSION=0.0>"}, {Item::TagEnd, u"</TAG>"}}},
        ItemCase{"BytesAreCodePage1252", "\x93q\x94 \xe9", {{Item::Word, u"\u201Cq\u201D"}, {Item::WhiteSpace, u" "}, {Item::Word, u"\u00E9"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An element cut off by the end of input is still delivered once, as unrecognised. The calls after
// it give the end marker and leave the text empty, so stale text is not mistaken for an item.
TEST(SchemeScanner, EndOfInputRepeats) {
    std::istringstream input("<TAG");
    MarkupTagsTokenizer tokenizer(&input);
    std::u16string text;
    EXPECT_EQ(tokenizer.NextItem(text), Item::UnrecognisedStartElement);
    EXPECT_EQ(text, u"<TAG");
    EXPECT_EQ(tokenizer.NextItem(text), Item::EndOfInput);
    EXPECT_EQ(tokenizer.NextItem(text), Item::EndOfInput);
    EXPECT_TRUE(text.empty());
}

// --- Words of a definition ------------------------------------------------------

TEST(SchemeWords, SplitValueAndHex) {
    // The element name is dropped, tabs and line ends separate words like spaces, and nothing
    // after the closing bracket is read.
    EXPECT_EQ(SplitSchemeWords(u"<TAG NAME=\"B\"\tBREAKING\r\nEMPTY> ignored"),
              (std::vector<std::u16string>{u"NAME=\"B\"", u"BREAKING", u"EMPTY"}));
    EXPECT_EQ(SplitSchemeWords(u"<TAG>"), std::vector<std::u16string>{});
    EXPECT_EQ(SplitSchemeWords(u"<TAG NAME=P>BREAKING"), std::vector<std::u16string>{u"NAME=P"});

    EXPECT_EQ(SchemeAttributeValue(u"NAME=\"amp\""), u"amp");
    // Only double quotes are removed; single quotes stay part of the value.
    EXPECT_EQ(SchemeAttributeValue(u"NAME='x'"), u"'x'");
    EXPECT_EQ(SchemeAttributeValue(u"NAME="), u"");
    EXPECT_EQ(SchemeAttributeValue(u"NAME=\""), u"");
    EXPECT_EQ(SchemeAttributeValue(u"NAME"), u"");

    std::uint32_t value = 1;
    // The x and the quotes are optional. Digits are hexadecimal, so xA0 is 160; no digits at all
    // count as 0 and succeed, while a letter beyond F fails.
    EXPECT_TRUE(ParseSchemeHex(u"UNICODEHEX=xA0", &value));
    EXPECT_EQ(value, 0xA0u);
    EXPECT_TRUE(ParseSchemeHex(u"UNICODEHEX=\"2209\"", &value));
    EXPECT_EQ(value, 0x2209u);
    EXPECT_TRUE(ParseSchemeHex(u"UNICODEHEX=", &value));
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(ParseSchemeHex(u"UNICODEHEX=xG1", &value));
}

// --- The reader -------------------------------------------------------------------

class SchemeReaderTest : public ::testing::Test {
protected:
    void Read(const std::string& scheme) {
        std::istringstream input(scheme);
        MarkupSchemeReader reader;
        reader.ReadScheme(tags, "test-scheme", false, input, &store, &errors);
    }
    // Looks the name up exactly as given, so tests ask in upper case, the form the reader stores.
    // The pointer leads into the fixture's table, and null means the tag was not defined.
    const MarkupSchemeTagSets* Tag(std::u16string_view name) {
        auto found = tags.Tags().find(std::u16string(name));
        return found != tags.Tags().end() ? &found->second : nullptr;
    }

    TokenTextStore store;
    SGMLMarkupTags tags;
    RecordingErrorSink errors;
};

TEST_F(SchemeReaderTest, LowerCaseDefinitionDefinesUpperCaseTag) {
    Read("<tag name=p breaking>\n<cancontain>b i</cancontain>\n</tag>\n");
    const MarkupSchemeTagSets* p = Tag(u"P");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Breaking);
    EXPECT_FALSE(p->Empty);
    EXPECT_EQ(p->CanContain, (std::set<std::u16string>{u"B", u"I"}));
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_EQ(tags.GetTextStore(), &store);
}

// The same list element appears three times and its place decides the owner: ALT belongs to FONT,
// the other two to the whole scheme. A comment inside a list is skipped, so its words do not
// become names.
TEST_F(SchemeReaderTest, ListsBelongToTheirTag) {
    Read("<TRANSLATEATTRIBUTES> title </TRANSLATEATTRIBUTES>\n"
         "<TAG NAME=\"FONT\"><DONTCOPYATTRIBUTES>face</DONTCOPYATTRIBUTES>"
         "<TRANSLATEATTRIBUTES>alt</TRANSLATEATTRIBUTES>"
         "<REQUIREDCONTAINERS>body <!-- any comment --> td</REQUIREDCONTAINERS></TAG>\n"
         "<TRANSLATEATTRIBUTES>summary</TRANSLATEATTRIBUTES>\n");
    const MarkupSchemeTagSets* font = Tag(u"FONT");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->DontCopyAttributes, std::set<std::u16string>{u"FACE"});
    EXPECT_EQ(font->TranslateAttributes, std::set<std::u16string>{u"ALT"});
    EXPECT_EQ(font->RequiredContainers, (std::set<std::u16string>{u"BODY", u"TD"}));
    // Before the first TAG and after a TAG's end element the list is global.
    EXPECT_EQ(tags.GlobalTranslateAttributes(), (std::set<std::u16string>{u"TITLE", u"SUMMARY"}));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(SchemeReaderTest, ReportsWhatItCannotUseAndGoesOn) {
    Read("<MEROVANCESGML VERSION=0.0>\n"
         "stray\n"
         "<TAG NAME=\"Img\" EMPTY BOGUS>\n"
         "<TAG NAME=Script EMPTY TREATASEMPTY></TAG>\n"
         "</TAG>\n"
         "<FOO>\n"
         "<CANCONTAIN>\n");
    // Reports come in input order and reading goes on after each. The unclosed Img definition is
    // not among them, because the next TAG simply starts a new one. The end element reported is
    // the second, which has no open TAG, and its text includes the line feed the scanner took in.
    EXPECT_EQ(errors.reports, (std::vector<ReportedError>{
                                  {2, 28, u"stray"},
                                  {2, 30, u"BOGUS"},
                                  {2, 31, u"Script"},
                                  {2, 28, u"</TAG>\n"},
                                  {2, 28, u"<FOO>\n"},
                                  {2, 28, u"<CANCONTAIN>\n"},
                              }));
    ASSERT_NE(Tag(u"IMG"), nullptr);
    EXPECT_TRUE(Tag(u"IMG")->Empty);
    ASSERT_NE(Tag(u"SCRIPT"), nullptr);
    EXPECT_TRUE(Tag(u"SCRIPT")->TreatAsEmpty);
    // When both words are given, TREATASEMPTY wins and EMPTY is not set.
    EXPECT_FALSE(Tag(u"SCRIPT")->Empty);
}

// The later B is matched by its upper-case name and adds neither its DONTCOPY nor its list. Its
// content must still be consumed, or the reader would lose its place before U.
TEST_F(SchemeReaderTest, FirstDefinitionOfATagStays) {
    Read("<TAG NAME=B BREAKING><CANCONTAIN>I</CANCONTAIN></TAG>"
         "<TAG NAME=b DONTCOPY><CANCONTAIN>U</CANCONTAIN></TAG>"
         "<TAG NAME=U></TAG>");
    ASSERT_NE(Tag(u"B"), nullptr);
    EXPECT_TRUE(Tag(u"B")->Breaking);
    EXPECT_FALSE(Tag(u"B")->DontCopy);
    EXPECT_EQ(Tag(u"B")->CanContain, std::set<std::u16string>{u"I"});
    EXPECT_NE(Tag(u"U"), nullptr);  // the second B's list was read, not taken for the top level
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(SchemeReaderTest, CharacterReferences) {
    Read("<CHARREF NAME=\"nbsp\" UNICODEHEX=xA0 PRESERVE>"
         "<charref name=\"Amp\" unicodehex=\"26\">"
         "<CHARREF NAME=\"other\" UNICODEHEX=x26>"        // a code keeps its first name
         "<CHARREF NAME=\"nohex\">"                       // no code: left out
         "<CHARREF NAME=\"bad\" UNICODEHEX=xZZ>"
         "<CHARREF NAME=\"wide\" UNICODEHEX=x12345 COMMENT=ignored>");
    // Codes are cut to 16 bits, so 0x12345 is stored as 0x2345. The entries nohex and bad supply
    // no usable code and are left out without a report.
    EXPECT_EQ(tags.Characters(), (MarkupTags::CharacterTable{{0x26, u"Amp"}, {0xA0, u"nbsp"}, {0x2345, u"wide"}}));
    EXPECT_EQ(tags.PreservedEntities(), std::set<std::u16string>{u"nbsp"});
    char16_t code = 0;
    EXPECT_TRUE(tags.FindNamedEntity(u"&Amp;", &code));
    EXPECT_EQ(code, 0x26);
    EXPECT_FALSE(tags.FindNamedEntity(u"&amp;", &code));  // names keep their case
    EXPECT_TRUE(errors.reports.empty());
}

// --- Locations and the cache -----------------------------------------------------

class SchemeFileTest : public ::testing::Test {
protected:
    // The cache is one object for the process, so entries left by an earlier test could answer
    // here unless it is emptied first.
    SchemeFileTest() { MarkupSchemeCache::Instance().Clear(); }

    std::filesystem::path WriteScheme(const std::string& name, const std::string& text) {
        std::filesystem::path path = dir / name;
        testing::WriteFile(path, text);
        return path;
    }
    // Loads into a fresh table; true when the tag named B is BREAKING.
    bool LoadsBreakingB(const std::string& location) {
        SGMLMarkupTags fresh;
        MarkupSchemeReader reader;
        LoadMarkupScheme(reader, fresh, location, &store, &errors);
        storeSet = fresh.GetTextStore() == &store;
        auto found = fresh.Tags().find(u"B");
        return found != fresh.Tags().end() && found->second.Breaking;
    }
    static std::string FileURL(const std::filesystem::path& path) { return "file:///" + path.string(); }

    mv::testing::TempDir dir;
    TokenTextStore store;
    bool storeSet = false;
    RecordingErrorSink errors;
};

TEST_F(SchemeFileTest, RewrittenFileIsReadAgainUnchangedOneComesFromTheCache) {
    auto path = WriteScheme("s.mvsgml", "<TAG NAME=B BREAKING>");
    EXPECT_TRUE(LoadsBreakingB(FileURL(path)));
    EXPECT_TRUE(storeSet);

    // New text under the old time: the cached table answers.
    auto time = std::filesystem::last_write_time(path);
    // Writing the file changes its time, so the saved one is put back afterwards. With the time
    // equal, the cache cannot see the new text and B still loads as BREAKING.
    testing::WriteFile(path, "<TAG NAME=B>");
    std::filesystem::last_write_time(path, time);
    EXPECT_TRUE(LoadsBreakingB(FileURL(path)));
    EXPECT_TRUE(storeSet);

    // A new time: read again.
    std::filesystem::last_write_time(path, time + std::chrono::seconds(2));
    // Two seconds ahead is enough to differ even where file times are coarse; the text now read
    // has no BREAKING.
    EXPECT_FALSE(LoadsBreakingB(FileURL(path)));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(SchemeFileTest, MissingFileThrowsAndVanishedCachedFileToo) {
    EXPECT_THROW(LoadsBreakingB(FileURL(dir / "absent.mvsgml")), FileNotFoundException);

    auto path = WriteScheme("s.mvsgml", "<TAG NAME=B BREAKING>");
    // This load puts the table in the cache, so the next throw shows that a cached table is not
    // used once its file is gone.
    EXPECT_TRUE(LoadsBreakingB(FileURL(path)));
    std::filesystem::remove(path);
    EXPECT_THROW(LoadsBreakingB(FileURL(path)), FileNotFoundException);
}

TEST_F(SchemeFileTest, LocationsWithoutAKnownPrefixLoadNothing) {
    auto path = WriteScheme("s.mvsgml", "<TAG NAME=B BREAKING>");
    // The file exists, but a bare path has no prefix the loader knows. That is neither thrown nor
    // reported: B is not defined and the table gets no text store.
    EXPECT_FALSE(LoadsBreakingB(path.string()));
    EXPECT_FALSE(storeSet);
    EXPECT_FALSE(LoadsBreakingB(""));
    EXPECT_FALSE(LoadsBreakingB("http://example.invalid/s.mvsgml"));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(SchemeFileTest, BuiltinNamesIgnoreCaseAndShareOneEntry) {
    SGMLMarkupTags first;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, first, "builtin://htmlmarkup", &store, &errors);
    EXPECT_EQ(first.Tags().size(), 91u);

    // Whatever the cache holds under any spelling of the name answers.
    SGMLMarkupTags doctored;
    doctored.AddTag(u"ONLY", {});
    // Replaces the entry with a one-tag table under another spelling. The size of 1 below then
    // proves that the answer came from the cache, and the store check that loading sets the
    // caller's store, since doctored was given none.
    MarkupSchemeCache::Instance().Store("HtmlMarkup", false, doctored);
    SGMLMarkupTags second;
    LoadMarkupScheme(reader, second, "builtin://HTMLMARKUP", &store, &errors);
    EXPECT_EQ(second.Tags().size(), 1u);
    EXPECT_EQ(second.GetTextStore(), &store);
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(SchemeFileTest, MissingBuiltinSchemeIsReported) {
    SGMLMarkupTags tags;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, tags, "builtin://NoSuchScheme", &store, &errors);
    // Unlike a missing file, this does not throw. The name is reported without its prefix, and the
    // table stays empty.
    EXPECT_EQ(errors.reports, (std::vector<ReportedError>{{3, 27, u"NoSuchScheme"}}));
    EXPECT_TRUE(tags.Tags().empty());
}

TEST_F(SchemeFileTest, VariantSchemeDropsFontFaces) {
    SGMLMarkupTags plain;
    SGMLMarkupTags variant;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, plain, "builtin://HTMLMarkup", &store, &errors);
    LoadMarkupScheme(reader, variant, "builtin://HTMLMarkupJ", &store, &errors);
    EXPECT_EQ(variant.Tags().at(u"FONT").DontCopyAttributes, std::set<std::u16string>{u"FACE"});
    for (const char16_t* name : {u"B", u"I", u"BASEFONT"}) {
        EXPECT_TRUE(variant.Tags().at(name).DontCopy) << testing::Narrow(name);
        EXPECT_FALSE(plain.Tags().at(name).DontCopy) << testing::Narrow(name);
    }
    // The page's own style sheet stays in both.
    EXPECT_FALSE(variant.Tags().at(u"STYLE").DontCopy);
    EXPECT_FALSE(plain.Tags().at(u"STYLE").DontCopy);
    EXPECT_EQ(variant.Characters(), plain.Characters());
}

}  // namespace
}  // namespace mv

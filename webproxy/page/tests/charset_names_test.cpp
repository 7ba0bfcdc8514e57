/*
 * Checks how a page's code page is found: from charset names, Content-Type values, META tags,
 * language names and finally the bytes themselves. The tables pair each input with the expected
 * code page, and output variables start with marker values so that a failed lookup shows whether
 * it wrote to them. Tests of installed code pages swap the platform's enumerator for a fake one
 * fed from global variables, and must put the real one back at the end because the setting
 * outlives the test.
 */
#include "webproxy/page/charset_names.h"

#include <gtest/gtest.h>

#include <set>

#include "webproxy/page/charset_name_table.h"
#include "webproxy/page/code_pages.h"

namespace mv::page {
namespace {

TEST(CharsetNamesTest, TableHoldsEveryNameOnceInByteOrder) {
    const auto table = CharsetNameTable();
    EXPECT_EQ(table.size(), 135u);
    std::set<std::string> names;
    for (const CharsetName& entry : table) {
        // The insertion reports false for a name already in the set, which is how duplicates show
        // up.
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        // Zero is what a failed lookup reports, so no entry may use it.
        EXPECT_NE(entry.codePage, 0) << entry.name;
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::string(table.front().name), *names.begin());
}

// Letter case does not matter, but punctuation does: "windows 1257" is known and "windows-1257" is
// not. A name with a trailing zero byte is a different name, because the view's length counts.
TEST(CharsetNamesTest, LooksUpNamesAndCodePages) {
    const struct {
        std::string_view name;
        int codePage;
    } names[] = {
        {"Shift_JIS", 932}, {"X-SJIS", 932},     {"euc-jp", 51932},      {"windows 1257", 1257},
        {"windows-1257", 0}, {"iso-8859-8 visual", 28598}, {"UTF-8", 65001}, {"", 0}, {std::string_view("utf-8\0", 6), 0},
    };
    for (const auto& c : names) {
        // A failed lookup must overwrite this marker with 0, unlike the Content-Type lookup, which
        // leaves its output alone.
        int codePage = -1;
        EXPECT_EQ(CodePageForCharsetName(c.name, codePage), c.codePage != 0) << c.name;
        EXPECT_EQ(codePage, c.codePage) << c.name;
    }
    const struct {
        int codePage;
        const char* name;
    } codePages[] = {{65001, "unicode"}, {932, "csshiftjis"}, {1252, "1252"}, {1257, "windows 1257"},
                     {51932, "cseucpkdfmtjapanese"}, {50222, ""}, {0, ""}};
    for (const auto& c : codePages) {
        // The narrow form empties the name when the code page is unknown; the wide form, tried
        // below, keeps the old text.
        std::string name = "old";
        EXPECT_EQ(CharsetNameForCodePage(c.codePage, name), *c.name != 0) << c.codePage;
        EXPECT_EQ(name, c.name) << c.codePage;
    }
    std::u16string wide = u"kept";
    EXPECT_FALSE(CharsetNameForCodePageW(50222, wide));
    EXPECT_EQ(wide, u"kept");
    EXPECT_TRUE(CharsetNameForCodePageW(65001, wide));
    EXPECT_EQ(wide, u"unicode");
}

// The value must follow "charset=" directly and without quotation marks: a quoted name and one
// with blanks around "=" are both refused. A semicolon, blank or tab ends the name.
TEST(CharsetNamesTest, ReadsTheCharsetOfAContentType) {
    const struct {
        const char* text;
        int codePage;  // 0: no charset found
    } cases[] = {
        {"text/html; charset=Shift_JIS", 932},
        {"text/html;charset=x-euc", 51932},
        {"text/html; charset=UTF-8;", 65001},
        {"charset=iso-ir-138", 1255},
        {"TEXT/HTML; CHARSET=EUC-JP\t", 51932},
        {"text/html; charset=utf-8 ; x=y", 65001},
        {"text/html; charset=\"euc-jp\"", 0},
        {"text/html; charset=foo", 0},
        {"text/html", 0},
        {"text/html; charset = euc-jp", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        // The marker -7 must survive a failure, so a caller can keep an earlier code page.
        int codePage = -7;
        EXPECT_EQ(CodePageFromContentType(c.text, codePage), c.codePage != 0) << c.text;
        EXPECT_EQ(codePage, c.codePage != 0 ? c.codePage : -7) << c.text;
    }
}

// When nothing is found, scanEnd says how far the text is settled. For the unfinished tag it is
// 13, the length of "<html><head>" and the line feed, so the cut-off tag can be looked at again
// once more has arrived; for text without a tag it is the whole length. The http-equiv form is
// read from 51 characters on, while the short charset attribute has no such limit.
TEST(CharsetNamesTest, FindsMetaDeclarationsInCompleteTags) {
    const std::string eucMeta = "<META http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">";
    const struct {
        const char* name;
        std::string pending;
        bool found;
        int codePage;
        std::size_t scanEnd;  // when not found
    } cases[] = {
        {"declaration", "<html><head>" + eucMeta + "<title>", true, 51932, 0},
        {"right after a head tag", "<head><meta http-equiv=Content-Type content=\"text/html; charset=x-sjis\">", true,
         932, 0},
        {"refresh", "<meta http-equiv=\"Refresh\" content=\"text/html; charset=euc-jp; url=x.html\">", false, 0, 75},
        {"tag of 50 characters passed over", "<meta http-equiv=content-type content=charset=koi>", false, 0, 50},
        {"tag of 51 characters read", "<meta http-equiv=content-type content=charset=koi >", true, 20866, 0},
        {"short charset attribute", "<head><meta charset=\"utf-8\"><title>", true, 65001, 0},
        {"bare charset attribute", "<META CHARSET=Shift_JIS>", true, 932, 0},
        {"charset attribute closed by a slash", "<meta charset='iso-8859-1'/>", true, 1252, 0},
        {"unknown charset attribute", "<meta charset=\"foo\">", false, 0, 20},
        {"unknown charset", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=foo-bar\">", false, 0, 69},
        {"unfinished tag", "<html><head>\n<meta http-equiv=\"Content-Type\" content=\"text/", false, 0, 13},
        {"unfinished after a declaration", eucMeta + "<p", true, 51932, 0},
        {"no tag", "just text", false, 0, 9},
        {"empty", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Goes in as the length of the pending text and stays at that when a declaration is found.
        std::size_t scanEnd = c.pending.size();
        int codePage = -1;
        EXPECT_EQ(FindMetaCharset(c.pending, scanEnd, codePage), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(codePage, c.codePage) << c.name;
            EXPECT_EQ(scanEnd, c.pending.size()) << c.name;
        } else {
            EXPECT_EQ(codePage, -1) << c.name;
            EXPECT_EQ(scanEnd, c.scanEnd) << c.name;
        }
    }
}

// The value comes back with its quotation marks. The tag must carry HTTP-EQUIV, as NAME does not
// count, but the order of the two attributes is free.
TEST(CharsetNamesTest, MetaContentTypeValue) {
    EXPECT_EQ(MetaContentTypeValue("<META HTTP-EQUIV=content-type CONTENT=\"text/html; charset=x-euc\">"),
              "\"text/html; charset=x-euc\"");
    EXPECT_EQ(MetaContentTypeValue("<META HTTP-EQUIV=\"Content-Type\">"), "");
    EXPECT_EQ(MetaContentTypeValue("<META NAME=\"Content-Type\" CONTENT=\"text/html; charset=x-euc\">"), "");
    int codePage = 0;
    EXPECT_TRUE(CodePageOfMetaTag("<meta content=\"text/html; charset=koi8-r\" http-equiv=\"content-type\">", codePage));
    EXPECT_EQ(codePage, 20866);
    EXPECT_FALSE(CodePageOfMetaTag("<meta http-equiv=\"content-type\" content=\"\">", codePage));
}

// Language names match by exact case, so "japanese" falls back to 1252 just as an empty name does.
TEST(CodePagesTest, LanguageNames) {
    const struct {
        const char* name;
        int codePage;
    } cases[] = {{"Japanese", 932}, {"japanese", 1252}, {"Korean", 949},  {"Arabic", 1256},
                 {"Chinese", 950},  {"Russian", 1251},  {"English", 1252}, {"", 1252}};
    for (const auto& c : cases) EXPECT_EQ(CodePageForLanguageName(c.name), c.codePage) << c.name;
    EXPECT_EQ(CodePageOfCharset(130), 1361);
    EXPECT_EQ(CodePageOfCharset(238), 1250);
    EXPECT_EQ(CodePageOfCharset(0), 1252);
}

TEST(CodePagesTest, InstalledCodePagesAreThoseThePlatformConverts) {
    const std::vector<std::string> installed = InstalledCodePages();
    for (const char* codePage : {"932", "1252", "65001", "28592", "20866"}) {
        EXPECT_NE(std::find(installed.begin(), installed.end(), codePage), installed.end()) << codePage;
    }
    // A second call must return the same list and not append to it.
    EXPECT_EQ(InstalledCodePages(), installed);
    for (int codePage : {932, 1252, 51932, 50220, 65001}) EXPECT_TRUE(IsCodePageInstalled(codePage)) << codePage;
    EXPECT_FALSE(IsCodePageInstalled(12345));
}

// The enumerator is a plain function pointer without a context argument, so the fake takes its
// list and keeps its count in globals.
int g_enumerations = 0;
std::vector<const char*> g_offered;

BOOL FakeEnumeration(CODEPAGE_ENUMPROCA callback, DWORD flags) {
    EXPECT_EQ(flags, CP_INSTALLED);
    ++g_enumerations;
    for (const char* codePage : g_offered) {
        // The callback takes a writable string, so it gets a copy and not the literal.
        std::string text = codePage;
        // A callback that returns false ends the enumeration, as with the platform's own function.
        if (!callback(text.data())) break;
    }
    return TRUE;
}

TEST(CodePagesTest, TheListIsFilledOnce) {
    g_enumerations = 0;
    g_offered = {"1252", "932"};
    // Earlier tests may have filled the list from the platform, so the expectations below need
    // this call to discard it.
    SetCodePageEnumeratorForTesting(&FakeEnumeration);
    EXPECT_EQ(InstalledCodePages(), (std::vector<std::string>{"1252", "932"}));
    EXPECT_EQ(InstalledCodePages().size(), 2u);
    EXPECT_TRUE(IsCodePageInstalled(50220));
    // Three queries were made since the fake was installed, yet it may have run just once.
    EXPECT_EQ(g_enumerations, 1);
    // The checks above do not abort the test, so this line is reached even when one of them fails.
    SetCodePageEnumeratorForTesting(&EnumSystemCodePagesA);
}

// Japanese codes follow 932 and not their own entries: with 51932 offered but not 932, none of the
// three counts as installed.
TEST(CodePagesTest, JapaneseCodesAreInstalledExactlyWhen932Is) {
    for (bool with932 : {false, true}) {
        // The list must be set before the enumerator is installed and queried; each round installs
        // it again so that the new list is picked up.
        g_offered = with932 ? std::vector<const char*>{"1252", "932"} : std::vector<const char*>{"1252", "51932"};
        SetCodePageEnumeratorForTesting(&FakeEnumeration);
        EXPECT_EQ(IsCodePageInstalled(932), with932);
        EXPECT_EQ(IsCodePageInstalled(51932), with932);
        EXPECT_EQ(IsCodePageInstalled(50220), with932);
    }
    SetCodePageEnumeratorForTesting(&EnumSystemCodePagesA);
}

// A byte order mark wins over the language. "Japanese" and the empty name let the bytes decide,
// with 932 for plain text under "Japanese"; "English" gives 65001 even for EUC-JP bytes. A lone FF
// is not a complete mark, so the language decides.
TEST(DetectCodePageTest, ByteOrderMarksLanguagesAndSniffing) {
    const std::string esc = "\x1b";
    const struct {
        std::string bytes;
        const char* language;
        int codePage;
    } cases[] = {
        {"\xFF\xFE<\0h\0", "Japanese", 1200},
        {"\xFE\xFF\0<\0h", "", 1201},
        {"\xEF\xBB\xBF<html>", "Japanese", 65001},
        {"<p>\xC6\xFC\xCB\xDC</p>", "Japanese", 51932},
        {"<p>" + esc + "$B\x46\x7C" + esc + "(B</p>", "Japanese", 50220},
        {"<p>plain</p>", "Japanese", 932},
        {"<p>\x93\xFA\x96\x7B</p>", "Japanese", 932},
        {"<p>\xC6\xFC\xCB\xDC</p>", "japanese", 1252},
        {"<p>\xC6\xFC\xCB\xDC</p>", "English", 65001},
        {"<p>\xC6\xFC\xCB\xDC</p>", "", 51932},
        {"<p>plain</p>", "Russian", 1251},
        {"\xFF", "Japanese", 932},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectCodePage(c.bytes.data(), c.bytes.size(), c.language), c.codePage)
            << ::testing::PrintToString(c.bytes) << " " << c.language;
    }
}

TEST(DetectCodePageTest, MarksNeedNoInstalledCodePageButOthersDo) {
    // With 1252 alone on offer, the mark still yields 1200 and an unknown language still gets
    // 1252, while other results must throw and name the code page that is absent.
    g_offered = {"1252"};
    SetCodePageEnumeratorForTesting(&FakeEnumeration);
    EXPECT_EQ(DetectCodePage("\xFF\xFEx", 3, "Japanese"), 1200);
    EXPECT_EQ(DetectCodePage("<p>", 3, "Russian-ish"), 1252);
    const struct {
        std::string bytes;
        const char* language;
        int missing;
    } cases[] = {{"<p>\xC6\xFC</p>", "Japanese", 51932}, {"<p>", "Japanese", 932}, {"<p>", "English", 65001}};
    for (const auto& c : cases) {
        try {
            DetectCodePage(c.bytes.data(), c.bytes.size(), c.language);
            // Reached when DetectCodePage returns normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no exception for " << c.missing;
        } catch (const CodePageNotInstalledException& e) {
            EXPECT_EQ(e.codePage, c.missing);
        }
    }
    SetCodePageEnumeratorForTesting(&EnumSystemCodePagesA);
}

}  // namespace
}  // namespace mv::page

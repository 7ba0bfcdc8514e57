/*
 * Checks what a saved translation consists of: the HTML page, the UTF-16 text, the choice of
 * format by file name, and the writing of the bytes to disk. Page and text are compared whole with
 * files from the golden directory, so an intended change of output needs its golden file changed
 * too.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "quick/window/translation_file.h"
#include "testsupport/temp_dir.h"

namespace mv::quick {
namespace {

using mv::testing::ReadFile;
using mv::testing::TempDir;

std::string Golden(const char* name) { return ReadFile(std::filesystem::path(MV_TEST_SOURCE_DIR) / "golden" / name); }

TEST(TranslationFileTest, SideBySidePageEscapesTextsAndFaces) {
    TranslationPage page;
    page.source = u"She wrote <script> & \"left\".\r\nLine two\nthree";
    page.translation = u"彼女は書いた。";
    page.sourceFace = "DejaVu Sans";
    page.targetFace = "Noto & Co";
    page.title = "TenzoQuick";
    page.sideBySide = true;
    EXPECT_EQ(TranslationHtml(page), Golden("side_by_side.html"));
}

TEST(TranslationFileTest, StackedPageWithoutFacesAndEmptyTranslation) {
    TranslationPage page;
    // The explicit length of 12 keeps the null and "hidden" in the string; built from the bare
    // literal, it would end at the b.
    page.source = std::u16string(u"a\r\n\nb\0hidden", 12);
    page.title = "マルチリンガル クイック翻訳";
    page.sideBySide = false;
    EXPECT_EQ(TranslationHtml(page), Golden("stacked.html"));
}

TEST(TranslationFileTest, UnicodeTextFile) {
    // The source mixes LF, CR LF and a lone CR to cover each kind of line end.
    EXPECT_EQ(TranslationUnicodeText(u"one\ntwo\r\nthree\r", u"一\n二\r\n"), Golden("text_file.txt"));
    // Nothing follows the translation; an empty one leaves the two line breaks last.
    EXPECT_EQ(TranslationUnicodeText(u"", u""), std::string("\xFF\xFE\r\0\n\0\r\0\n\0", 10));
}

TEST(TranslationFileTest, HtmlOnlyForHtmOrHtmlInAnyCase) {
    const struct {
        const char* name;
        bool html;
    } cases[] = {{"a.htm", true}, {"a.HTML", true}, {"dir.x/a.Htm", true}, {"a.txt", false},
                 {"a.doc", false}, {"a", false},    {"a.html.txt", false}};
    for (const auto& c : cases) EXPECT_EQ(IsHtmlFileName(c.name), c.html) << c.name;
}

TEST(TranslationFileTest, WritesOverAnOldFileAndReportsAnUnwritablePlace) {
    TempDir dir;
    const auto path = dir.path() / "out.txt";
    ASSERT_TRUE(WriteWholeFile(path, "a much longer old content"));
    // The second content is shorter, so a write that did not truncate would leave old text behind
    // it. Its null byte must count as data.
    ASSERT_TRUE(WriteWholeFile(path, std::string("x\0y", 3)));
    EXPECT_EQ(ReadFile(path), std::string("x\0y", 3));
    // A missing parent directory and a path that is itself a directory both have to come back as
    // false.
    EXPECT_FALSE(WriteWholeFile(dir.path() / "missing" / "out.txt", "x"));
    EXPECT_FALSE(WriteWholeFile(dir.path(), "x"));
}

}  // namespace
}  // namespace mv::quick

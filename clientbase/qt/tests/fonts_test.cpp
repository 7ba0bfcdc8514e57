/*
 * Tests how a font is picked for a character set, how its size is derived, and when a stored font
 * is used instead. All but the last test replace the font catalog with a scripted one, so the
 * results don't depend on the machine and no Qt application is needed. The catalog's font lists
 * are read again on each search, whereas a changed system font counts only after SetFontCatalog is
 * called again.
 */
#include "clientbase/qt/fonts.h"

#include <cstring>

#include <gtest/gtest.h>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/ui/code_page_names.h"

namespace mv::client {
namespace {

// A font list written by the test, at 96 pixels per inch.
class ScriptedCatalog : public FontCatalog {
public:
    // Ignores which set is asked for, apart from the default one, which has its own list so that
    // the fallback can be told apart.
    std::vector<InstalledFont> FontsForCharset(int charset) const override {
        return charset == kDefaultCharset ? defaultFonts : fonts;
    }
    LogFontA SystemFont() const override {
        // A negative height is the character height in pixels, the Windows convention for a
        // LOGFONT.
        LogFontA font;
        font.lfHeight = -systemHeight;
        font.SetFaceName("System UI");
        return font;
    }
    int LogPixelsY() const override { return 96; }
    int MeasuredHeight(const LogFontA& font) const override { return font.lfHeight; }

    std::vector<InstalledFont> fonts;
    std::vector<InstalledFont> defaultFonts;
    int systemHeight = 13;  // 10 points
};

InstalledFont Font(const std::string& face, int weight = 400) {
    InstalledFont font;
    font.face = face;
    font.weight = weight;
    return font;
}

// Flags all four coverages, which add to the score beyond what the face name earns.
InstalledFont Cjk(const std::string& face) {
    InstalledFont font = Font(face);
    font.japanese = font.simplifiedChinese = font.korean = font.traditionalChinese = true;
    return font;
}

class FontsTest : public ::testing::Test {
protected:
    void SetUp() override { SetFontCatalog(&catalog); }
    // The catalog is a member of the fixture, so the pointer to it must be withdrawn before it is
    // destroyed.
    void TearDown() override { SetFontCatalog(nullptr); }
    ScriptedCatalog catalog;
};

TEST_F(FontsTest, FaceNameScores) {
    // The score depends on the set as well as the face: this one earns 6 for set 128 but 3 for set
    // 0. A leading @ takes it down to -5, while an unlisted face stays at 0.
    EXPECT_EQ(FaceNameScore("MS UI Gothic", 128), 6);
    EXPECT_EQ(FaceNameScore("ＭＳ 明朝", 128), 2);
    EXPECT_EQ(FaceNameScore("@MS UI Gothic", 128), -5);
    EXPECT_EQ(FaceNameScore("@Vertical", 129), 0);
    EXPECT_EQ(FaceNameScore("PMingLiU", 136), 3);
    EXPECT_EQ(FaceNameScore("MS UI Gothic", 0), 3);
    EXPECT_EQ(FaceNameScore("Arial", 204), 1);
    // Installed stand-ins count as the Windows faces.
    EXPECT_EQ(FaceNameScore("Noto Sans CJK JP", 128), 6);
    EXPECT_EQ(FaceNameScore("Noto Sans CJK JP", 0), 3);
    EXPECT_EQ(FaceNameScore("Noto Sans CJK KR", 129), 3);
    EXPECT_EQ(FaceNameScore("DejaVu Sans", 0), 2);
    EXPECT_EQ(FaceNameScore("Unknown", 128), 0);
}

TEST_F(FontsTest, ThePreferredJapaneseUIFontWins) {
    // The wanted face is neither first nor last, so its place in the list cannot explain the
    // result. The @ entry has the same coverage and loses by its name.
    catalog.fonts = {Cjk("Noto Serif CJK JP"), Cjk("Noto Sans CJK JP"), Font("DejaVu Sans"), Cjk("@Noto Sans CJK JP")};
    EXPECT_EQ(FindBestFontForCharset(128).FaceName(), "Noto Sans CJK JP");
    EXPECT_EQ(FindBestFontForCharset(128).lfCharSet, 128);
    catalog.fonts.push_back(Font("MS UI Gothic"));
    // 6 for the name; the stand-in has 6 too, plus its coverage.
    EXPECT_EQ(FindBestFontForCharset(128).FaceName(), "Noto Sans CJK JP");
    // back() is the font just added. With all four flags set it draws level on coverage too.
    catalog.fonts.back().japanese = true;
    catalog.fonts.back().simplifiedChinese = true;
    catalog.fonts.back().korean = true;
    catalog.fonts.back().traditionalChinese = true;
    // Equal score and quality, equal weight: the first found stays.
    EXPECT_EQ(FindBestFontForCharset(128).FaceName(), "Noto Sans CJK JP");
}

TEST_F(FontsTest, TiesGoByQualityWeightAndName) {
    // Distances from 400: B is 300 away, A and C are 100 away, and the italic A is 0 away. The
    // italic one is nearest and sorts first but still loses, so quality is compared before weight
    // and name.
    InstalledFont heavyB = Font("B", 700), lightA = Font("A", 500), lightC = Font("C", 500), italic = Font("A", 400);
    italic.italic = true;
    // Nearer to 400 and sorting before: replaces.
    catalog.fonts = {heavyB, lightA};
    EXPECT_EQ(FindBestFontForCharset(0).FaceName(), "A");
    // Nearer to 400 but sorting after: stays.
    catalog.fonts = {heavyB, lightC};
    EXPECT_EQ(FindBestFontForCharset(0).FaceName(), "B");
    // Worse quality: stays.
    catalog.fonts = {heavyB, italic};
    EXPECT_EQ(FindBestFontForCharset(0).FaceName(), "B");
    // A better score always wins.
    catalog.fonts = {Font("Z"), Font("Arial", 900)};
    EXPECT_EQ(FindBestFontForCharset(0).FaceName(), "Arial");
}

TEST_F(FontsTest, NothingForTheSetFallsBackToEveryFont) {
    // The ordinary list stays empty, so the search for set 178 finds nothing and goes on to the
    // default set. The result then carries 1, not the 178 asked for.
    catalog.defaultFonts = {Font("Fallback")};
    const LogFontA found = FindBestFontForCharset(178);
    EXPECT_EQ(found.FaceName(), "Fallback");
    EXPECT_EQ(found.lfCharSet, 1);
}

TEST_F(FontsTest, DefaultSizeIsTheSystemSizePlusTwoWithin8And14Points) {
    catalog.fonts = {Font("Arial")};
    struct Case {
        int systemHeight;  // pixels at 96 per inch
        int expectedHeight;
    };
    // 10 points -> 12 (16 px); 5 -> 8 (11 px); 13 -> 14 (19 px).
    for (const Case& c : {Case{13, -16}, Case{7, -11}, Case{17, -19}}) {
        catalog.systemHeight = c.systemHeight;
        SetFontCatalog(&catalog);  // read the system font again
        EXPECT_EQ(DefaultFontForCharset(0).lfHeight, c.expectedHeight) << c.systemHeight;
    }
    catalog.systemHeight = 13;
    SetFontCatalog(&catalog);
    const LogFontA font = DefaultFontForCharset(0);
    EXPECT_EQ(font.lfHeight, -16);
    EXPECT_EQ(font.FaceName(), "Arial");
    // The weight of 400 from the list is not carried over. The height is, and converts back: 16 *
    // 72 / 96 = 12.
    EXPECT_EQ(font.lfWeight, 0);
    EXPECT_EQ(FontPointSize(font), 12);
}

TEST_F(FontsTest, StoredFontOnlyWhenExactly60Bytes) {
    catalog.fonts = {Cjk("Noto Sans CJK JP")};
    LogFontA stored;
    stored.lfHeight = -20;
    stored.SetFaceName("Stored Face");
    MVPrefsFile_FontPrefs prefs;
    prefs.WriteBinary("Japanese", &stored, sizeof stored);
    // With true the stored font is used, with false it is passed over although it is there.
    EXPECT_EQ(GetSharedFontForLanguage(std::string("Japanese"), true).FaceName(), "Stored Face");
    EXPECT_EQ(GetSharedFontForLanguage(std::string("Japanese"), false).FaceName(), "Noto Sans CJK JP");
    EXPECT_EQ(GetSharedFontForLanguage(u"Japanese", true).lfHeight, -20);
    for (std::size_t size : {59u, 61u}) {
        std::vector<BYTE> bytes(size, 0);
        // Copies no more than the source holds, so at 61 the last byte stays 0. The content is
        // still the stored font, which leaves the size as the reason for refusing it.
        std::memcpy(bytes.data(), &stored, std::min<std::size_t>(size, sizeof stored));
        prefs.WriteBinary("Japanese", bytes.data(), bytes.size());
        const LogFontA font = GetSharedFontForLanguage(std::string("Japanese"), true);
        EXPECT_EQ(font.FaceName(), "Noto Sans CJK JP") << size;
        EXPECT_EQ(font.lfCharSet, 128);
    }
}

// Qt's own font list on this machine: the CJK font is installed by setup.
TEST(QtFontCatalogTest, JapaneseTextGetsAJapaneseFont) {
    testing::UseOffscreenPlatform();
    int argc = 1;
    char name[] = "fonts_test";
    char* argv[] = {name, nullptr};
    // The catalog is not replaced here, so the fonts come from Qt, which needs an application
    // object first.
    QApplication app(argc, argv);
    const LogFontA font = DefaultFontForCharset(128);
    EXPECT_EQ(font.FaceName(), "Noto Sans CJK JP");
    EXPECT_EQ(font.lfCharSet, 128);
    EXPECT_LT(font.lfHeight, 0);
}

}  // namespace
}  // namespace mv::client

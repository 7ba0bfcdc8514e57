// Code pages, character sets and the choice of fonts over a scripted font list.

#include "helper/fonts_and_code_pages.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/win32/registry.h"

namespace mv::helper {
namespace {

// Families per character set as a test scripts them; counts the enumerations.
class ScriptedFonts final : public FontSystem {
public:
    // Requests are recorded even for sets with no scripted families, so tests can check which sets
    // were asked for and in what order.
    std::vector<EnumeratedFont> Enumerate(std::uint8_t charset) override {
        enumerated.push_back(charset);
        auto found = families.find(charset);
        return found == families.end() ? std::vector<EnumeratedFont>() : found->second;
    }
    bool StockGuiFont(LogFont& font) override {
        if (!stock) return false;
        font = *stock;
        return true;
    }
    int PixelsPerInchY() override { return dpi; }

    std::map<std::uint8_t, std::vector<EnumeratedFont>> families;
    std::vector<std::uint8_t> enumerated;
    std::optional<LogFont> stock;
    int dpi = 96;
};

// By default a family is TrueType with variable pitch, so its tie-break is 2, and a leading '@'
// brings it to -3. The negative height lets a test see that it is passed on unchanged.
EnumeratedFont Font(std::string face, std::uint8_t charset, std::int32_t weight = 400, std::uint32_t bits = 0,
                    bool trueType = true) {
    EnumeratedFont font;
    font.font.faceName = std::move(face);
    font.font.charSet = charset;
    font.font.weight = weight;
    font.font.height = -16;
    font.trueType = trueType;
    font.codePageBits = bits;
    font.metricsPitchAndFamily = 0x01;
    return font;
}

TEST(LanguageTables, CodePagesAndCharacterSets) {
    struct Case {
        const char* language;
        int codePage;
        int charset;
    };
    // "Arabic" has a character set but no code page, so the two tables are checked apart. Names
    // match by exact case: "japanese" and the empty name get 0 in both, which as a character set
    // is kAnsiCharset, the value "English" has too.
    const Case cases[] = {{"Japanese", 932, 128}, {"Korean", 949, 129}, {"Chinese", 936, 136},
                          {"English", 1252, 0},   {"Spanish", 1252, 0}, {"Russian", 1251, 204},
                          {"Arabic", 0, 178},     {"japanese", 0, 0},   {"", 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.codePage, LanguageCodePage(c.language)) << c.language;
        EXPECT_EQ(c.charset, LanguageCharset(c.language)) << c.language;
    }
}

TEST(FontNameScore, ClassicFacesAndTheirInstalledStandIns) {
    EXPECT_EQ(6, FontNameScore(128, "MS UI Gothic"));
    EXPECT_EQ(2, FontNameScore(128, "ＭＳ ゴシック"));
    EXPECT_EQ(-5, FontNameScore(128, "@MS UI Gothic"));
    EXPECT_EQ(0, FontNameScore(128, "Arial"));
    EXPECT_EQ(3, FontNameScore(136, "PMingLiU"));
    EXPECT_EQ(0, FontNameScore(129, "Arial"));
    EXPECT_EQ(2, FontNameScore(0, "Lucida Sans Unicode"));
    EXPECT_EQ(1, FontNameScore(204, "Arial"));
    EXPECT_EQ(0, FontNameScore(0, "@Arial"));
    EXPECT_EQ(6, FontNameScore(128, "Noto Sans CJK JP"));
    EXPECT_EQ(1, FontNameScore(0, "Liberation Sans"));
}

TEST(PickFontForCharset, ScoresTieBreaksAndWeights) {
    struct Case {
        const char* what;
        std::vector<EnumeratedFont> fonts;
        std::string expected;
    };
    const std::uint32_t j = kJapaneseBit;
    // The fonts are tried in list order. A Japanese bit is worth 2 for set 128, so "Covers" leads
    // "Plain" by 2. Of weights 700, 300 and 400 the distances from 400 are 300, 100 and 0, so each
    // later font takes the lead; 300 and 500 are both 100 away, and the first stays. In the last
    // case 2 + 6 = 8 for "MS UI Gothic" outweighs its weight of 900.
    const Case cases[] = {
        {"signature bits count twice for the set's own language",
         {Font("Plain", 128, 400, 0), Font("Covers", 128, 400, j)},
         "Covers"},
        {"a vertical face loses to its horizontal twin",
         {Font("@MS Gothic", 128, 400, j), Font("MS Gothic", 128, 400, j)},
         "MS Gothic"},
        {"the twin first keeps its place",
         {Font("MS Gothic", 128, 400, j), Font("@MS Gothic", 128, 400, j)},
         "MS Gothic"},
        {"at equal score and tie-break the weight nearer 400 wins",
         {Font("Heavy", 128, 700, j), Font("Light", 128, 300, j), Font("Regular", 128, 400, j)},
         "Regular"},
        {"at equal nearness the first stays",
         {Font("Light", 128, 300, j), Font("Medium", 128, 500, j)},
         "Light"},
        {"a higher score beats a better weight",
         {Font("Regular", 128, 400, j), Font("MS UI Gothic", 128, 900, j)},
         "MS UI Gothic"},
    };
    for (const Case& c : cases) {
        ScriptedFonts fonts;
        fonts.families[128] = c.fonts;
        EXPECT_EQ(c.expected, PickFontForCharset(fonts, 128).faceName) << c.what;
    }
}

TEST(PickFontForCharset, FallsBackToTheDefaultSetOnceAndThenToAnEmptyFace) {
    ScriptedFonts fonts;
    // No code-page bits are set, yet the family is chosen, since a score of 0 passes the starting
    // -1.
    fonts.families[kDefaultCharset] = {Font("Anything", kDefaultCharset)};
    EXPECT_EQ("Anything", PickFontForCharset(fonts, 178).faceName);
    EXPECT_EQ((std::vector<std::uint8_t>{178, kDefaultCharset}), fonts.enumerated);

    ScriptedFonts none;
    const LogFont empty = PickFontForCharset(none, 128);
    EXPECT_EQ("", empty.faceName);
    EXPECT_EQ((std::vector<std::uint8_t>{128, kDefaultCharset}), none.enumerated);
    EXPECT_EQ("", PickFontForCharset(none, kDefaultCharset).faceName);
}

TEST(DefaultFontForLanguage, KeepsHeightCharacterSetAndFaceOnly) {
    ScriptedFonts fonts;
    EnumeratedFont font = Font("MS UI Gothic", 128, 700, kJapaneseBit);
    font.font.italic = true;
    fonts.families[128] = {font};
    const LogFont picked = DefaultFontForLanguage(fonts, "Japanese");
    // Weight and italic stay at their defaults here although the candidate sets both; the
    // comparison covers the whole struct, so a field carried over by mistake would fail it.
    LogFont expected;
    expected.height = -16;
    expected.charSet = 128;
    expected.faceName = "MS UI Gothic";
    EXPECT_EQ(expected, picked);
}

TEST(ApplicationFont, StockFontOrTheRegistryFallback) {
    ScriptedFonts fonts;
    LogFont stock;
    stock.faceName = "DejaVu Sans";
    stock.height = -11;
    fonts.stock = stock;
    const LogFont withStock = ApplicationFont(fonts);
    EXPECT_EQ("DejaVu Sans", withStock.faceName);
    EXPECT_EQ(11, withStock.height);
    // The height has been made positive, so the result is the fixed 10 points and the dpi plays no
    // part.
    EXPECT_EQ(10, FontPointSize(fonts, withStock.height));

    fonts.stock.reset();
    // This step needs both registry values to be absent, so it has to run before the writes below:
    // the face is the built-in one and the missing product type reads as 0, which gives -13.
    LogFont fallback = ApplicationFont(fonts);
    EXPECT_EQ("ＭＳ ゴシック", fallback.faceName);
    EXPECT_EQ(-13, fallback.height);
    EXPECT_EQ(400, fallback.weight);
    EXPECT_EQ(128, fallback.charSet);
    EXPECT_EQ(0x31, fallback.pitchAndFamily);
    EXPECT_EQ(10, FontPointSize(fonts, fallback.height));  // 13 * 72 / 96 = 9.75

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoIP", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const DWORD productType = 1;
    RegSetValueExA(key, "ProductType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&productType), 4);
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "System\\CurrentControlSet\\control\\FontAssoc\\Associated DefaultFonts", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const std::string face = "IPAGothic";
    // The stored size includes the terminating NUL, which AssociatedDefaultFont strips again
    // before the face is compared.
    RegSetValueExA(key, "FontPackage", 0, REG_SZ, reinterpret_cast<const BYTE*>(face.c_str()),
                   static_cast<DWORD>(face.size() + 1));
    RegCloseKey(key);
    fallback = ApplicationFont(fonts);
    EXPECT_EQ("IPAGothic", fallback.faceName);
    EXPECT_EQ(-15, fallback.height);
    // At the earlier 96 dpi the same height would give 11 points: 1080 + 48 = 1128, and 1128 / 96
    // is 11.
    fonts.dpi = 120;
    EXPECT_EQ(9, FontPointSize(fonts, fallback.height));  // 15 * 72 / 120
}

// Runs against the fonts of the machine, so it checks that names are found and not which ones.
TEST(FontconfigFontSystem, FindsTheInstalledJapaneseFontAndAStockFont) {
    std::unique_ptr<FontSystem> fonts = MakeFontconfigFontSystem();
    const LogFont japanese = PickFontForCharset(*fonts, 128);
    // Setup installs a CJK font; whichever is chosen covers Japanese.
    EXPECT_FALSE(japanese.faceName.empty());
    LogFont stock;
    EXPECT_TRUE(fonts->StockGuiFont(stock));
    EXPECT_FALSE(stock.faceName.empty());
}

}  // namespace
}  // namespace mv::helper

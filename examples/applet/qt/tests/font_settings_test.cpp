/*
 * Checks how FontSettings loads a font from its registry profile, falls back to the system font,
 * switches to the fixed font and writes confirmed dialog changes back. The helpers reach the
 * registry directly, so results are compared with the stored data and not with what FontSettings
 * reports. Two things live outside any FontSettings object and must be set before it is used: the
 * product type in the registry and the static font chooser.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <gtest/gtest.h>

#include "examples/applet/qt/tests/qt_test_application.h"
#include "examples/applet/qt/font_settings.h"
#include "examples/applet/registry_helpers.h"
#include "platform/win32/registry.h"

namespace mv::applet {
namespace {

constexpr char kProfileKey[] = "Software\\Merovance\\PiloExampleBrowser";

class FontSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::EnsureQApplication();
    }
    // The chooser is static and a test's lambda may capture its locals by reference, so one left
    // installed would refer to dead variables in the next test.
    void TearDown() override { FontSettings::SetFontChooser(nullptr); }

    static void WriteInt(const std::string& key, const char* name, DWORD value) {
        HKEY made = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
        RegSetValueExA(made, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(made);
    }
    static void WriteFace(const std::string& key, const std::string& face) {
        HKEY made = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
        // The size of a REG_SZ value counts the terminating zero, hence the + 1.
        RegSetValueExA(made, "FaceName", 0, REG_SZ, reinterpret_cast<const BYTE*>(face.c_str()),
                       static_cast<DWORD>(face.size() + 1));
        RegCloseKey(made);
    }
    // Lives under HKEY_LOCAL_MACHINE, so deleting the profile key does not reset it; a test that
    // depends on it has to write it.
    static void SetProductType(DWORD type) {
        HKEY made = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
        RegSetValueExA(made, "ProductType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&type), sizeof type);
        RegCloseKey(made);
    }
    // Gives -999 when the key or the value is absent, a number none of the tests stores.
    static int StoredInt(const char* section, const char* name) {
        HKEY key = nullptr;
        const std::string path = std::string(kProfileKey) + "\\" + section;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != 0) return -999;
        DWORD value = 0;
        DWORD size = sizeof value;
        const LONG result = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return result == 0 ? static_cast<int>(value) : -999;
    }
};

TEST_F(FontSettingsTest, LoadingAndTheCharacterFormat) {
    LogFont system;
    int systemPoints = 0;
    ASSERT_TRUE(SystemDefaultFont(system, systemPoints));
    EXPECT_GT(system.lfHeight, 0);
    // Point sizes are in tenths of a point, taken at 96 pixels per inch and rounded to whole
    // points first: a height of 13 gives 9.75, rounded to 10, so 100 and not 98.
    EXPECT_EQ(systemPoints, MulDiv(system.lfHeight, 72, 96) * 10);

    const std::string section = std::string(kProfileKey) + "\\FontEng";
    struct Case {
        const char* name;
        DWORD productType;
        int weight;          // written to the profile; 0 leaves it out
        std::string face;    // likewise
        int pointSize;       // likewise
        int expectedPoints;  // 0: the system's
        int expectedHeight;  // 0: the system's
        bool bold;
        std::string expectedFace;  // empty: the system's
    };
    const std::string forty(40, 'F');
    // Only a weight of exactly 700 counts as bold. The fixed font's two numbers agree: 110 is 11
    // points, and 11 * 96 / 72 = 14.67 pixels, rounded to 15 and negative as a character height.
    const Case cases[] = {
        {"empty profile", 0, 0, "", 0, 0, 0, false, ""},
        {"weight 700 is bold", 0, 700, "Arial", 120, 120, 0, true, "Arial"},
        {"weight 800 is not", 0, 800, "Arial", 120, 120, 0, false, "Arial"},
        {"long face cut to 31", 0, 400, forty, 90, 90, 0, false, forty.substr(0, 31)},
        {"fixed font ignores the profile", 1, 700, "Arial", 200, 110, -15, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Save() at the end of the previous case wrote its values here; without the delete
        // they would be loaded as this case's profile.
        RegDeleteTreeA(HKEY_CURRENT_USER, kProfileKey);
        SetProductType(c.productType);
        if (c.weight) WriteInt(section, "Weight", static_cast<DWORD>(c.weight));
        if (!c.face.empty()) WriteFace(section, c.face);
        if (c.pointSize) WriteInt(section, "PointSize", static_cast<DWORD>(c.pointSize));

        FontSettings settings(kProfileKey);
        CharFormat format;
        settings.GetCharFormat(format, "FontEng");
        const int points = c.expectedPoints ? c.expectedPoints : systemPoints;
        EXPECT_EQ(settings.PointSize(), points);
        EXPECT_EQ(settings.Font().lfHeight, c.expectedHeight ? c.expectedHeight : system.lfHeight);
        EXPECT_EQ(format.cbSize, 60u);
        EXPECT_EQ(format.dwMask, 0xA8000003u);
        // yHeight is in twips, twentieths of a point, so tenths are doubled: 120 (12 points)
        // becomes 240.
        EXPECT_EQ(format.yHeight, points * 2);
        EXPECT_EQ((format.dwEffects & CFE_BOLD) != 0, c.bold);
        EXPECT_EQ(std::string(format.szFaceName), c.expectedFace.empty() ? std::string(system.lfFaceName) : c.expectedFace);

        // A fixed font writes nothing; any other writes its values once.
        EXPECT_EQ(settings.Save(), c.productType != 1);
        EXPECT_EQ(StoredInt("FontEng", "Height") != -999, c.productType != 1);
        // The Qt format carries the same font.
        const QTextCharFormat qt = format.ToQTextCharFormat();
        EXPECT_DOUBLE_EQ(qt.fontPointSize(), points / 10.0);
        EXPECT_EQ(qt.fontWeight() == QFont::Bold, c.bold);
    }
}

TEST_F(FontSettingsTest, ConfirmedChangesAreWrittenEveryTime) {
    int dialogs = 0;
    // Each call answers with new values, so a stored number tells which dialog it came from: the
    // first gives -21 and 150, the second -22 and 160, the third -23 and 170.
    FontSettings::SetFontChooser([&dialogs](LogFont& font, int& pointSize) {
        ++dialogs;
        font.lfHeight = -20 - dialogs;
        font.lfWeight = 700;
        pointSize = 140 + dialogs * 10;
        return true;
    });
    FontSettings settings(kProfileKey);
    CharFormat format;
    settings.GetCharFormat(format, "FontJpn");
    const int loadedPoints = settings.PointSize();
    // This first save writes the loaded values even without a change, so the later ones show that
    // changes are written after it too.
    ASSERT_TRUE(settings.Save());

    // ChooseFont changes the height, never the point size.
    LogFont chosen;
    ASSERT_TRUE(settings.ChooseFont(chosen));
    EXPECT_EQ(chosen.lfHeight, -21);
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(StoredInt("FontJpn", "Height"), -21);
    // The chooser answered 150, but ChooseFont drops that and the loaded size is stored again.
    EXPECT_EQ(StoredInt("FontJpn", "PointSize"), loadedPoints);

    // ChooseFontForCharFormat changes both, and a second change in the same run is written too.
    ASSERT_TRUE(settings.ChooseFontForCharFormat(format));
    EXPECT_EQ(format.yHeight, 160 * 2);
    EXPECT_EQ(format.dwEffects & CFE_BOLD, CFE_BOLD);
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(StoredInt("FontJpn", "Height"), -22);
    EXPECT_EQ(StoredInt("FontJpn", "PointSize"), 160);
    ASSERT_TRUE(settings.ChooseFontForCharFormat(format));
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(StoredInt("FontJpn", "PointSize"), 170);

    // A cancelled dialog changes nothing.
    FontSettings::SetFontChooser([](LogFont& font, int& pointSize) {
        font.lfHeight = 1;
        pointSize = 1;
        return false;
    });
    // The chooser has already put 1 into both arguments when it returns false, so those values
    // must not reach the settings; the third dialog's 170 and -23 stay.
    EXPECT_FALSE(settings.ChooseFontForCharFormat(format));
    EXPECT_EQ(settings.PointSize(), 170);
    EXPECT_EQ(settings.Font().lfHeight, -23);
}

TEST_F(FontSettingsTest, MulDivRoundsHalfAwayFromZero) {
    // 13 * 72 / 96 is 9.75 and rounds to 10, with the sign kept for -13; 12 gives exactly 9. A
    // zero divisor returns -1 instead of dividing.
    EXPECT_EQ(MulDiv(13, 72, 96), 10);
    EXPECT_EQ(MulDiv(-13, 72, 96), -10);
    EXPECT_EQ(MulDiv(12, 72, 96), 9);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    char field[32];
    // The field holds 31 bytes and a zero. The first name with its space takes 20 bytes and the
    // next four characters 10; another three-byte character would make 33, and cutting inside it
    // would leave broken text.
    SetFaceName(field, "ＭＳ ゴシック ＭＳ ゴシック ＭＳ ゴシック");
    EXPECT_EQ(std::string(field), "ＭＳ ゴシック ＭＳ ゴ");  // 30 bytes: the next character would pass 31
}

}  // namespace
}  // namespace mv::applet

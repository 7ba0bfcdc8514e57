/*
 * Checks which language and font a UnicodeMenu takes on, and that items appended to it or to a
 * plain QMenu keep their text, command number and state. The font test stores a font and sets the
 * interface language first, because the menu is then built from both.
 */
#include "clientbase/qt/unicode_menu.h"

#include <QAction>
#include <QFontInfo>
#include <QTest>
#include <gtest/gtest.h>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/fonts.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/qt/window_utilities.h"

namespace mv::client {
namespace {

class UnicodeMenuTest : public testing::QtTest {
protected:
    void TearDown() override {
        // The interface language outlives the fixture, so it is put back for the tests that
        // follow.
        SetCurrentUILanguage(kUILanguageEnglish);
        QtTest::TearDown();
    }
};

TEST_F(UnicodeMenuTest, AnEmptyLanguageIsTheUserInterfacesAndUsesItsStoredFont) {
    LogFontA stored;
    // A negative lfHeight gives the character height in pixels without the leading, so -21 becomes
    // a pixel size of 21.
    stored.lfHeight = -21;
    stored.SetFaceName("DejaVu Serif");
    MVPrefsFile_FontPrefs prefs;
    prefs.WriteBinary("Spanish", &stored, sizeof stored);
    SetCurrentUILanguage(kUILanguageSpanish);
    UnicodeMenu menu("");
    EXPECT_EQ(menu.Language(), "Spanish");
    EXPECT_EQ(menu.font().family().toStdString(), "DejaVu Serif");
    EXPECT_EQ(menu.font().pixelSize(), 21);
}

TEST_F(UnicodeMenuTest, ItemsOfAnyMenu) {
    UnicodeMenu japanese("Japanese");
    QMenu plain;
    const std::u16string text = u"翻訳する";
    // The two flags are combined bits: checked makes the item ticked, and grayed disables it
    // independently.
    QAction* item = AppendUnicodeMenuItem(&japanese, kMenuItemChecked | kMenuItemGrayed, 40001, text);
    QAction* other = AppendUnicodeMenuItem(&plain, 0, 40002, text);
    EXPECT_EQ(item->text().toStdU16String(), text);
    EXPECT_EQ(CommandId(item), 40001);
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(item->isEnabled());
    // The narrow code page holds every character here.
    EXPECT_EQ(other->text().toStdU16String(), text);
    EXPECT_EQ(CommandId(other), 40002);
    AppendUnicodeMenuItem(&japanese, 0, 40003, u"辞書を開く");
    japanese.popup(QPoint(10, 10));
    // popup() returns at once; the wait lets the menu paint before its picture is taken.
    QTest::qWait(50);
    testing::SaveScreenshot(&japanese, "unicode_menu_Japanese");
    japanese.close();
}

}  // namespace
}  // namespace mv::client

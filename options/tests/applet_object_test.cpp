// The applet object in this process: the sheet made by the first Command,
// shown again by a later one after OK or Cancel, and the window number.

#include <gtest/gtest.h>

#include <QPushButton>

#include "clientbase/qt/tests/qt_test_support.h"
#include "options/app/tenzo_common_preferences_editor.h"

namespace mv::options {
namespace {

class AppletObjectTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        CTenzoCommonPreferencesEditor::SetLanguageSourceForTesting([] {
            return std::make_pair(std::vector<std::string>{"English"}, std::vector<std::string>{"Japanese"});
        });
    }
    void TearDown() override {
        CTenzoCommonPreferencesEditor::SetLanguageSourceForTesting({});
        QtTest::TearDown();
    }
};

TEST_F(AppletObjectTest, CommandShowsTheProcesssSheetEachTime) {
    ComPtr<CTenzoCommonPreferencesEditor> applet = MakeComObject<CTenzoCommonPreferencesEditor>();
    LONG window = -1;
    ASSERT_EQ(applet->GetHwnd(&window), S_OK);
    EXPECT_EQ(window, 0) << "no sheet before Command";
    LONG ignored = 0;
    EXPECT_EQ(applet->Quit(&ignored), E_NOTIMPL);

    ASSERT_EQ(applet->Command(0, nullptr, nullptr), S_OK);
    ConfigDialog* sheet = applet->Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_EQ(applet->GetHwnd(&window), S_OK);
    EXPECT_NE(window, 0);

    for (int button : {2, 1}) {
        sheet->Button(button)->click();
        EXPECT_FALSE(sheet->isVisible()) << button;
        // Another client of this process gets the same sheet back.
        ComPtr<CTenzoCommonPreferencesEditor> other = MakeComObject<CTenzoCommonPreferencesEditor>();
        ASSERT_EQ(other->Command(0, nullptr, nullptr), S_OK);
        EXPECT_TRUE(sheet->isVisible()) << button;
        EXPECT_EQ(other->Sheet(), nullptr) << "the first object keeps owning it";
    }
    sheet->Button(2)->click();
}

}  // namespace
}  // namespace mv::options

// The utility's window and its COM face inside this process: the host's
// buttons with their components, OK keeping the choices, and the members the
// add-ins call.

#include <gtest/gtest.h>

#include <QComboBox>

#include "clientbase/qt/tests/qt_test_support.h"
#include "officeaddins/buttonutility/button_choices.h"
#include "officeaddins/buttonutility/button_utility.h"
#include "officeaddins/buttonutility/button_utility_window.h"
#include "officeaddins/buttonutility/tests/panel_components.h"
#include "platform/com/bstr.h"

namespace mv::officeaddins {
namespace {

// Registers two components for command 80, with orders 10 and 20, and one for command 10. Commands
// 20 and 50 get none, which gives the test its empty cases.
class ButtonUtilityWindowTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        for (const testing::PanelComponent& component :
             {testing::PanelComponent{"PiloExampleBrowser.Application", 80, 10, "例文ブラウザ"},
              testing::PanelComponent{"TenzoQuick.Application", 80, 20, "クイック翻訳"},
              testing::PanelComponent{"PiloTouch.Application", 10, 1, "ルリズ！"}})
            testing::RegisterPanelComponent(component);
    }
    void TearDown() override {
        // UtilityWindow() is one object for the whole process; left visible, it would carry its
        // server lock into the next test.
        UtilityWindow().hide();
        QtTest::TearDown();
    }
};

TEST_F(ButtonUtilityWindowTest, TheWindowShowsAndKeepsTheHostsChoices) {
    ComPtr<ButtonUtility> utility(new ButtonUtility);
    ASSERT_EQ(S_OK, utility->Show());
    ASSERT_EQ(S_OK, utility->Command(0, Bstr(u"Word").Get()));
    ButtonUtilityWindow& window = UtilityWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ("Word", window.Host());
    LONG hwnd = 0;
    EXPECT_EQ(S_OK, utility->GetHwnd(&hwnd));
    EXPECT_NE(0, hwnd);

    QComboBox* settings = window.Choice(80);
    ASSERT_NE(nullptr, settings);
    ASSERT_EQ(2, settings->count());
    // Nothing is picked yet, so the box stands on the component with order 10.
    EXPECT_EQ(0, settings->currentIndex());
    EXPECT_FALSE(window.Choice(20)->isEnabled());
    client::testing::SaveScreenshot(&window, "button_utility_window");

    settings->setCurrentIndex(1);
    window.Accept();
    EXPECT_FALSE(window.isVisible());
    // Accept stores each enabled box, touched or not: 80 has the new choice, 20 is skipped because
    // its box is disabled, and 10 gets its only candidate.
    EXPECT_EQ("TenzoQuick.Application", PickedComponent("Word", 80));
    EXPECT_EQ("", PickedComponent("Word", 20));
    EXPECT_EQ("PiloTouch.Application", PickedComponent("Word", 10));

    Bstr progId;
    EXPECT_EQ(S_OK, utility->GetBottunProgID(80, Bstr(u"Word").Get(), progId.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"TenzoQuick.Application", progId.View());
    // The pick was made for Word, so Excel still gets the lowest order.
    EXPECT_EQ(S_OK, utility->GetBottunProgID(80, Bstr(u"Excel").Get(), progId.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"PiloExampleBrowser.Application", progId.View());
    EXPECT_EQ(S_OK, utility->GetBottunProgID(50, Bstr(u"Word").Get(), progId.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"", progId.View());
    // Starts at 7 so that a call leaving the argument alone cannot pass for the expected 0.
    SHORT option = 7;
    EXPECT_EQ(S_OK, utility->GetBottunOption(80, Bstr(u"Word").Get(), &option));
    EXPECT_EQ(0, option);

    // Cancel keeps what was there.
    utility->Show();
    utility->Command(0, Bstr(u"Word").Get());
    // The stored pick has order 20, which puts it at index 1.
    EXPECT_EQ(1, window.Choice(80)->currentIndex());
    window.Choice(80)->setCurrentIndex(0);
    // The Cancel button is connected to hide() as well, so this takes its path and never reaches
    // Accept.
    window.hide();
    EXPECT_EQ("TenzoQuick.Application", PickedComponent("Word", 80));
}

}  // namespace
}  // namespace mv::officeaddins

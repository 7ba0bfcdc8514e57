// The error box's text per add-in and the log every box goes to.

#include <gtest/gtest.h>

#include <stdexcept>

#include "officeaddins/common/addin_messages.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/own_registry.h"
#include "platform/hosts/office/office_error.h"

namespace mv::officeaddins {
namespace {

// The box has four lines: the add-in's name, the place, the number and the description. An empty
// place keeps its line, so the number stays on the third.
TEST(AddinMessages, ErrorBoxTextPerAddin) {
    const std::u16string header =
        u"キャレット（選択範囲）がメールヘッダーの中にあるときは実行できません。\r\n"
        u"キャレット（選択範囲）が本文の中にある状態で実行してください。";
    struct Case {
        AddinHost host;
        AddinError error;
        std::u16string place;
        std::u16string text;
    };
    // Number 4605 swaps the whole text for the mail header notice, and the place and description
    // are dropped. The choice depends on the host as well as the number. Negative numbers are
    // printed with their sign.
    const std::vector<Case> cases = {
        {AddinHost::Word, {1003, u"bad value"}, u"InitializeCommandBar",
         u"An error occurred in the COM add-in named 'テンゾ英和！ for Word'.\r\nInitializeCommandBar\r\n"
         u"Error #:1003\r\nbad value"},
        {AddinHost::Excel, {440, u"x"}, u"",
         u"An error occurred in the COM add-in named 'テンゾ英和！ for Excel'.\r\n\r\nError #:440\r\nx"},
        {AddinHost::Word, {4605, u"ignored"}, u"place", header},
        {AddinHost::PowerPoint2000, {4605, u""}, u"", header},
        // The 2002 presentation build has no 4605 case.
        {AddinHost::PowerPoint2002, {4605, u"d"}, u"",
         u"An error occurred in the COM add-in named 'テンゾ英和！ for PowerPoint2002'.\r\n\r\nError #:4605\r\nd"},
        {AddinHost::Excel, {-5, u""}, u"",
         u"An error occurred in the COM add-in named 'テンゾ英和！ for Excel'.\r\n\r\nError #:-5\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportAddinErrorText(IdentityOf(c.host), c.error, c.place), c.text);
}

// The number tells the two sources apart: a disposed office object keeps 1002, whereas a plain C++
// exception has no number of its own and gets the internal one.
TEST(AddinMessages, OfficeErrorsKeepTheirNumberOthersAre440) {
    const AddinError office = AddinErrorOf(office::OfficeError(office::OfficeErrorKind::Disposed, "gone"));
    EXPECT_EQ(office.number, 1002);
    EXPECT_EQ(office.description, u"gone");
    const AddinError other = AddinErrorOf(std::runtime_error("broken"));
    EXPECT_EQ(other.number, kInternalErrorNumber);
    EXPECT_EQ(other.description, u"broken");
}

TEST(AddinMessages, EveryBoxIsLoggedWithItsTitleThenShown) {
    // The registry has to come before the log folder, whose constructor writes into it.
    testing::OwnRegistry registry;
    testing::AddinLogFolder folder;
    std::vector<std::u16string> shown;
    SetAddinMessagePresenter([&](std::u16string_view title, std::u16string_view text, MessageIcon icon) {
        // The views are copied into one string because they need not outlive the call. The last
        // letter records whether the information icon was asked for.
        shown.push_back(std::u16string(title) + u"|" + std::u16string(text) + u"|" +
                        (icon == MessageIcon::Information ? u"i" : u"-"));
    });
    ShowAddinMessage(u"読むコマンドを実行する", MessageIcon::Information);
    ReportAddinError(IdentityOf(AddinHost::Word), std::runtime_error("boom"), u"SetControlButton");
    // From here on there is no presenter: the third message must reach the log without being
    // shown, which is why two entries are expected and not three.
    SetAddinMessagePresenter(nullptr);
    ShowAddinMessage(u"only logged", MessageIcon::None);

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], u"テンゾ英和！ルリズ翻訳|読むコマンドを実行する|i");
    const std::string log = folder.Log();
    // The title ends the entry's first line, after something this test leaves open, and a blank
    // line closes the entry.
    EXPECT_NE(log.find(" テンゾ英和！ルリズ翻訳\n読むコマンドを実行する\n\n"), std::string::npos) << log;
    EXPECT_NE(log.find("'テンゾ英和！ for Word'.\nSetControlButton\nError #:440\nboom\n\n"), std::string::npos) << log;
    EXPECT_NE(log.find("only logged"), std::string::npos);
}

// Messages are often raised while another error is being handled, so a failing window must not
// throw out of ShowAddinMessage. The text still has to be in the log.
TEST(AddinMessages, APresenterThatThrowsStaysInside) {
    testing::OwnRegistry registry;
    testing::AddinLogFolder folder;
    SetAddinMessagePresenter([](std::u16string_view, std::u16string_view, MessageIcon) {
        throw std::runtime_error("no window");
    });
    EXPECT_NO_THROW(ShowAddinMessage(u"text", MessageIcon::None));
    SetAddinMessagePresenter(nullptr);
    EXPECT_NE(folder.Log().find("text"), std::string::npos);
}

}  // namespace
}  // namespace mv::officeaddins

/*
 * Checks how the application's name is shortened, which information object counts as current, and
 * which alert an error code leads to. Reports open a modal dialog and block, so each test that
 * expects one arms a handler first, and the handler reads the dialog and clicks it away from
 * inside the modal loop.
 */
#include "clientbase/qt/application_info.h"

#include <QDialog>
#include <gtest/gtest.h>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/template_dialog.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/qt/tests/test_application_info.h"

namespace mv::client {
namespace {

using testing::ClickDialogButton;
using testing::DialogControlText;
using testing::TestApplicationInfo;
using testing::WhenModalShows;

class ApplicationInfoTest : public testing::QtTest {
protected:
    // The language is process-wide, so it goes back to English for the tests that follow.
    void TearDown() override {
        SetCurrentUILanguage(kUILanguageEnglish);
        QtTest::TearDown();
    }

    // The template that `report` shows and its text 667.
    std::pair<std::string, std::string> Shown(const std::function<void()>& report) {
        std::pair<std::string, std::string> shown;
        // Armed before report(), which returns only after the dialog has closed. If no dialog
        // shows, the pair stays empty.
        WhenModalShows([&](QDialog* dialog) {
            if (!dialog) return;
            shown = {dynamic_cast<TemplateDialog*>(dialog)->TemplateName(), DialogControlText(dialog, 667).toStdString()};
            ClickDialogButton(dialog, 1);
        });
        report();
        return shown;
    }
};

TEST_F(ApplicationInfoTest, ShortNameDropsTheMakerOnlyAtTheStart) {
    // The space belongs to the prefix, so a name run together with it stays whole. The third row
    // shows that the match is not simply case-insensitive.
    const std::pair<const char*, const char*> cases[] = {
        {"Merovance Quick", "Quick"},
        {"MeroVance Quick", "Quick"},
        {"MEROVANCE Quick", "MEROVANCE Quick"},
        {"Tenzo Merovance Quick", "Tenzo Merovance Quick"},
        {"MerovanceQuick", "MerovanceQuick"},
    };
    for (const auto& [name, shortName] : cases) {
        TestApplicationInfo info(name);
        EXPECT_EQ(info.ShortApplicationName(), shortName) << name;
    }
}

TEST_F(ApplicationInfoTest, TheNewestObjectIsTheProcesss) {
    // Objects nest like a stack: destroying the newest makes the one before it current again, and
    // with none left the result is null.
    EXPECT_EQ(ApplicationInfo::Current(), nullptr);
    {
        TestApplicationInfo first("first");
        {
            TestApplicationInfo second("second");
            EXPECT_EQ(ApplicationInfo::Current(), &second);
        }
        EXPECT_EQ(ApplicationInfo::Current(), &first);
    }
    EXPECT_EQ(ApplicationInfo::Current(), nullptr);
}

TEST_F(ApplicationInfoTest, ErrorCodes) {
    TestApplicationInfo info;
    SetCurrentUILanguage(kUILanguageJapanese);
    EXPECT_EQ(Shown([&] { info.ReportErrorCode(5); }),
              std::make_pair(std::string("304+1*10000"),
                             std::string("ファイルを作成したプログラムのバージョンが違います。")));
    SetCurrentUILanguage(kUILanguageEnglish);
    EXPECT_EQ(Shown([&] { info.ReportErrorCode(7); }).first, "301+0*10000");
    // This code shows nothing. No handler is armed, so the call has to return by itself.
    info.ReportErrorCode(81);
    EXPECT_FALSE(info.IsReporting());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(ApplicationInfoTest, AReportWhileAlert300IsOnScreenIsSkipped) {
    TestApplicationInfo info;
    int dialogs = 0;
    WhenModalShows([&](QDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        ++dialogs;
        EXPECT_EQ(dynamic_cast<TemplateDialog*>(dialog)->TemplateName(), "300+0*10000");
        // The handler runs inside ReportOutOfMemory, so the reporting state is still on here and
        // is checked to be off once that call returns.
        EXPECT_TRUE(info.IsReporting());
        info.ReportUnknownError();  // would block in a second modal loop
        info.ReportErrorCode(5);
        // A second alert would have become the active modal widget.
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        ClickDialogButton(dialog, 1);
    });
    info.ReportOutOfMemory();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(info.IsReporting());
}

}  // namespace
}  // namespace mv::client

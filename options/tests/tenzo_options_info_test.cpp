// The editor's framework build: the language it settles on, whatever the
// preferences or the locale name, and the file-error reports it shows in it.

#include <QDialog>
#include <gtest/gtest.h>

#include <cstdlib>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/template_dialog.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "options/tenzo_options_info.h"

namespace mv::options {
namespace {

// Runs each case against process-wide state, the current UI language and the LC_ALL variable, so
// the teardown puts both back before the base class finishes.
class TenzoOptionsInfoTest : public client::testing::QtTest {
protected:
    void TearDown() override {
        unsetenv("LC_ALL");
        client::SetCurrentUILanguage(client::kUILanguageEnglish);
        QtTest::TearDown();
    }
};

// With the follow flag at 1 the locale decides and the stored name is ignored: "Japanese" under
// fr_FR gives 0. With 0 the name decides, so "japanese" under fr_FR gives 1.
TEST_F(TenzoOptionsInfoTest, OnlyEnglishAndJapaneseAreSettled) {
    struct Case {
        const char* stored;  // null: nothing stored yet
        int followSystem;
        const char* locale;
        int expected;
    };
    const Case cases[] = {
        {"Spanish", 0, "es_ES.UTF-8", 0},
        {"japanese", 0, "fr_FR.UTF-8", 1},
        {"Japanese", 1, "fr_FR.UTF-8", 0},
        {"English", 1, "ja_JP.UTF-8", 1},
        {"English", 1, "es_ES.UTF-8", 0},
        {nullptr, 1, "en_US.UTF-8", 1},  // a first run writes Japanese and turns the system's off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        SCOPED_TRACE(c.locale);
        client::MVCommonPrefsFile prefs;
        if (c.stored) {
            prefs.WriteString("CurrentUILanguage", c.stored);
            prefs.WriteInt("UseOSUserDefaultUILanguage", c.followSystem);
        } else {
            // The rows before this one wrote both values, so they must be deleted to look like a
            // first run; otherwise "English" and 1 would still be found.
            prefs.DeleteValue("CurrentUILanguage");
            prefs.DeleteValue("UseOSUserDefaultUILanguage");
        }
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(SettleEditorUILanguage(), c.expected);
        // The returned index and the process-wide language must agree, because dialogs are looked
        // up by the latter.
        EXPECT_EQ(client::CurrentUILanguage(), c.expected);
    }
}

TEST_F(TenzoOptionsInfoTest, FileErrorsAreShownInTheEditorsLanguageAnd81ShowsNothing) {
    TenzoOptionsInfo info;
    EXPECT_EQ(info.ApplicationName(), "TenzoOptions");
    struct Case {
        unsigned short code;
        int language;
        const char* text;  // null: nothing shows
    };
    const Case cases[] = {
        {81, 0, nullptr},
        {81, 1, nullptr},
        {202, 1, "ユーザ辞書のファイルが壊れています。バックアップファイルを使って、復旧してください。"},
        {19, 0, "There is no space left on the disk where the file is being written.  Delete other files to create more "
                "space, and try again."},
        {311, 1, "英語単語には不正なコードが含まれています。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        client::SetCurrentUILanguage(c.language);
        std::string shownTemplate;
        std::string shownText;
        // Registered before ReportErrorCode, which does not return while its modal dialog is open.
        // With no dialog both strings stay empty, as the rows for 81 expect.
        client::testing::WhenModalShows([&](QDialog* dialog) {
            if (!dialog) return;
            shownTemplate = dynamic_cast<client::TemplateDialog*>(dialog)->TemplateName();
            shownText = client::testing::DialogControlText(dialog, 667).toStdString();
            // The text is read first, since pressing the button lets the dialog close.
            client::testing::ClickDialogButton(dialog, 1);
        });
        info.ReportErrorCode(c.code);
        if (c.text) {
            EXPECT_EQ(shownTemplate, client::DialogTemplateName(304, c.language));
            EXPECT_EQ(shownText, c.text);
        } else {
            EXPECT_EQ(shownTemplate, "") << "code 81 is reported without a word";
        }
    }
    // Runs with language 1 still current from the last row, so reordering the cases could change
    // what this line checks.
    EXPECT_EQ(info.DisplayTitle(), "マルチリンガル 共通環境設定");
}

}  // namespace
}  // namespace mv::options

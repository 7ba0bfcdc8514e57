/*
 * Checks the alert functions through the dialogs they open: the template picked for the language,
 * filled placeholders, results, button order and the stored switch that silences an alert. A test
 * that expects a dialog hands WhenModalShows a callback before the call, because the alert blocks
 * until a button is pressed. The callback copies what it sees into locals, and these are compared
 * after the alert has returned. The fixture records beeps, which stand for an alert that was not
 * shown.
 */
#include "clientbase/qt/alert_dialogs.h"

#include <vector>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "clientbase/appbase/pref_file.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/beep.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/qt/tests/test_application_info.h"

namespace mv::client {
namespace {

using testing::ClickDialogButton;
using testing::DialogControlText;
using testing::SaveScreenshot;
using testing::WhenModalShows;

// The two suppression tests share this location and keep apart by using different preference
// names.
class TestPrefs : public PrefFile {
public:
    TestPrefs() { SetLocation("Merovance", "Test Program", "Test Preferences"); }
};

class AlertTest : public testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        SetBeepHandler([this](BeepKind kind) { beeps.push_back(kind); });
    }
    void TearDown() override {
        // The handler captures the fixture and the language setting outlives a test, so both are
        // put back before the next one.
        SetBeepHandler({});
        SetCurrentUILanguage(kUILanguageEnglish);
        QtTest::TearDown();
    }

    testing::TestApplicationInfo info;
    std::vector<BeepKind> beeps;
};

TEST_F(AlertTest, NumberMinusOneShowsNothing) {
    // The result is 2, the number of Cancel, although no dialog was opened.
    EXPECT_EQ(ShowAlert(-1, "x", ""), 2);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

// There is no template 999. The -1 is also what TemplateDialog::DoModal returns in that case,
// unlike the 2 for alert number -1.
TEST_F(AlertTest, MissingTemplateGivesMinusOne) { EXPECT_EQ(ShowAlert(999, "x", ""), -1); }

// Alert 304 in each language: the template of that language, the caption
// formatted with the program's title, the message in the text; the
// screenshots show the texts.
TEST_F(AlertTest, ErrorAlertInEachLanguage) {
    struct Case {
        int language;
        const char* templateName;
        const char* caption;
        const char* message;
        const char* okText;
    };
    // Template names spell the sum out instead of computing it: Japanese gives "304+1*10000", not
    // "10304".
    const Case cases[] = {
        {kUILanguageEnglish, "304+0*10000", "Test Program Error", "The file has been damaged.", "OK"},
        {kUILanguageJapanese, "304+1*10000", "エラー：Test Program", "ユーザ辞書のファイルが壊れています。", "OK"},
        {kUILanguageSpanish, "304+2*10000", "Test Program Error", "El archivo ha sido dañado.", "Aceptar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateName);
        SetCurrentUILanguage(c.language);
        std::string name, caption, text, ok;
        WhenModalShows([&](QDialog* dialog) {
            // A failed assertion leaves only this callback; the comparisons after ShowAlert still
            // run.
            ASSERT_NE(dialog, nullptr);
            name = dynamic_cast<TemplateDialog*>(dialog)->TemplateName();
            caption = dialog->windowTitle().toStdString();
            text = DialogControlText(dialog, 667).toStdString();
            ok = DialogControlText(dialog, 1).toStdString();
            SaveScreenshot(dialog, std::string("alert_304_") + UILanguageName(c.language));
            ClickDialogButton(dialog, 1);
        });
        EXPECT_EQ(ShowAlert(304, c.message, ""), 1);
        EXPECT_EQ(name, c.templateName);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(text, c.message);
        EXPECT_EQ(ok, c.okText);
    }
}

TEST_F(AlertTest, OnlyTheFirstPlaceholderIsFilledAndTextZeroMayBringInTextOne) {
    struct Case {
        const char* text0;
        const char* text1;
        const char* expected667;
        const char* expected668;
    };
    // The rows fit a text 667 of "^0 ^0 ^1", where the first ^0 is filled and then the first ^1.
    // With "<^1>" the first step gives "<^1> ^0 ^1", and the second fills the ^1 just brought in:
    // "<B> ^0 ^1". In the last row the ^0 that came in with the text is not filled again.
    const Case cases[] = {
        {"A", "B", "A ^0 B", "[B]"},
        {"<^1>", "B", "<B> ^0 ^1", "[B]"},
        {"^0", "", "^0 ^0 ", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text0);
        std::string text667, text668;
        WhenModalShows([&](QDialog* dialog) {
            ASSERT_NE(dialog, nullptr);
            text667 = DialogControlText(dialog, 667).toStdString();
            text668 = DialogControlText(dialog, 668).toStdString();
            ClickDialogButton(dialog, 1);
        });
        ShowAlert(901, c.text0, c.text1);
        EXPECT_EQ(text667, c.expected667);
        EXPECT_EQ(text668, c.expected668);
    }
}

TEST_F(AlertTest, ButtonsEndTheAlertWithTheirNumbers) {
    // 7 is neither OK nor Cancel. TemplateDialog::OnCommand does nothing for such a number, so the
    // alert itself has to end with it.
    const int buttons[] = {1, 7, 2};
    for (int button : buttons) {
        WhenModalShows([&](QDialog* dialog) {
            ASSERT_NE(dialog, nullptr);
            if (button == 2) {
                QTest::keyClick(dialog, Qt::Key_Escape);  // Escape is Cancel
            } else {
                ClickDialogButton(dialog, button);
            }
        });
        EXPECT_EQ(ShowAlert(901, "", ""), button);
    }
}

// Japanese shows Yes left of No, English and Spanish No left of Yes.
TEST_F(AlertTest, QuestionButtonsInTheLanguagesOrder) {
    struct Case {
        int language;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {kUILanguageEnglish, {"No", "Yes"}},
        {kUILanguageJapanese, {"はい", "いいえ"}},
        {kUILanguageSpanish, {"No", "Sí"}},
    };
    for (const Case& c : cases) {
        SetCurrentUILanguage(c.language);
        std::vector<std::string> order;
        WhenModalShows([&](QDialog* dialog) {
            ASSERT_NE(dialog, nullptr);
            QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
            // findChildren does not promise the order on screen, so the buttons are sorted by
            // their left edge. The x values compare directly only while the buttons share one
            // parent.
            std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
            for (QPushButton* button : buttons) order.push_back(button->text().toStdString());
            if (c.language == kUILanguageJapanese) SaveScreenshot(dialog, "alert_310_Japanese");
            ClickDialogButton(dialog, 2);
        });
        EXPECT_EQ(ShowAlert(310, "Replace?", ""), 2);
        EXPECT_EQ(order, c.order);
    }
}

// Unchecking the box and pressing OK switches the message off: the next
// call only beeps. Cancel stores nothing.
TEST_F(AlertTest, SuppressibleAlertSwitchedOffByTheUser) {
    TestPrefs prefs;
    int shown = 0;
    auto answer = [&](bool uncheck, int button) {
        // `uncheck` and `button` are captured by value because the callback runs after `answer`
        // has returned.
        WhenModalShows([&, uncheck, button](QDialog* dialog) {
            ASSERT_NE(dialog, nullptr);
            ++shown;
            auto* templated = dynamic_cast<TemplateDialog*>(dialog);
            // The box starts checked in all three dialogs: nothing is stored before the first two,
            // and 1 before the third.
            EXPECT_TRUE(templated->Controls().IsChecked(1001));
            EXPECT_EQ(dialog->windowTitle().toStdString(), "Test Program");
            // Clicks near the left edge, where the check mark is; the centre of a box wider than
            // its text can miss the area that reacts.
            if (uncheck) QTest::mouseClick(templated->Control(1001), Qt::LeftButton, {}, QPoint(5, 5));
            if (shown == 1) SaveScreenshot(dialog, "alert_suppressible_English");
            ClickDialogButton(dialog, button);
        });
    };
    answer(true, 2);  // unchecked, then Cancel: stays on
    ShowAlertUnlessSuppressed(prefs, 902, 1001, "NotFoundAlert", true, "word", "");
    // Starts at 7, which is neither of the stored states, so a later 0 or 1 must come from the
    // preference.
    DWORD stored = 7;
    EXPECT_FALSE(prefs.ReadDWord("NotFoundAlert", stored));

    answer(false, 1);  // left checked, OK: stored as on
    ShowAlertUnlessSuppressed(prefs, 902, 1001, "NotFoundAlert", true, "word", "");
    ASSERT_TRUE(prefs.ReadDWord("NotFoundAlert", stored));
    EXPECT_EQ(stored, 1u);

    answer(true, 1);  // unchecked, OK: off
    ShowAlertUnlessSuppressed(prefs, 902, 1001, "NotFoundAlert", true, "word", "");
    ASSERT_TRUE(prefs.ReadDWord("NotFoundAlert", stored));
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(beeps.empty());

    // No answer is prepared, because with 0 stored no dialog may open: `shown` stays 3 and the one
    // beep takes its place.
    ShowAlertUnlessSuppressed(prefs, 902, 1001, "NotFoundAlert", true, "word", "");
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(beeps, std::vector<BeepKind>{BeepKind::kSimple});
}

TEST_F(AlertTest, SwitchedOffByDefault) {
    TestPrefs prefs;
    // Nothing is stored under this name, so the default of false decides and the alert beeps at
    // the first call.
    ShowAlertUnlessSuppressed(prefs, 902, 1001, "Unset", false, "", "");
    EXPECT_EQ(beeps, std::vector<BeepKind>{BeepKind::kSimple});
}

}  // namespace
}  // namespace mv::client

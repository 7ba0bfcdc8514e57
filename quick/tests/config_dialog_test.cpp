/*
 * Runs the modal settings sheet and checks what it shows, what it writes to the registry and how
 * the main window reacts. DoModal blocks until the sheet closes, so each test hands its actions to
 * WhenModalShows first and they run inside the sheet's own event loop. Fixture tests start from
 * deleted registry keys and the English language, and read stored values back through the
 * fixture's own preference object. Alerts go to a recorder that answers in place of a user.
 */
#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/qt/tests/test_application_info.h"
#include "platform/win32/registry.h"
#include "quick/window/config_dialog.h"
#include "quick/window/main_window.h"

namespace mv::quick {
namespace {

using client::testing::SaveScreenshot;
using client::testing::WhenModalShows;

// Stands in for the message boxes. The returned function captures this object's address, so an
// Alerts must outlive every sheet or window that was given it. Assigning `alerts = {}` keeps the
// address and only empties the lists, which is how a test starts a new round.
struct Alerts {
    // Answers 310 with the next of `answers` (1 Yes, 2 No).
    client::AlertFunction Function() {
        return [this](int number, const std::string& text, const std::string&) {
            shown.push_back(number);
            texts.push_back(text);
            // An alert other than 310 gets 1 and uses up no answer. So does a 310 once the list is
            // empty. With answers {2}, a 304 followed by a 310 returns 1 and then 2.
            if (number != 310 || answers.empty()) return 1;
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }
    std::vector<int> shown;
    std::vector<std::string> texts;
    std::vector<int> answers;
};

class ConfigDialogTest : public client::testing::QtTest {
protected:
    // The registry and the UI language outlast a single test, so both are reset here. The member
    // `prefs` is built before SetUp runs, so its key is deleted under it and has to come back at
    // the next access.
    void SetUp() override {
        QtTest::SetUp();
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\TenzoQuick");
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\Test Program");
        client::SetCurrentUILanguage(client::kUILanguageEnglish);
    }

    // Runs the sheet, lets `act` work on it while it is open; the sheet's result.
    int Run(int startPage, const std::function<void(ConfigDialog&)>& act) {
        ConfigDialog sheet(ConfigDialogCaption(0), nullptr, nullptr, startPage);
        sheet.SetAlert(alerts.Function());
        // Must be registered before DoModal, which does not return while the sheet is open.
        // Capturing by reference works because `sheet` and `act` both live until DoModal is over.
        WhenModalShows([&](QDialog* dialog) {
            ASSERT_EQ(dialog, &sheet);
            act(sheet);
            // Ends the modal loop when `act` left the sheet open, or DoModal would never return. A
            // test that presses no button therefore takes the Cancel path.
            if (sheet.isVisible()) sheet.PressCancel();
        });
        return sheet.DoModal();
    }

    // Control ids are unique only within a page: 1102 is a check box on one page and the key field
    // on the hot key page. Each lookup therefore needs the page index as well.
    static QWidget* Control(ConfigDialog& sheet, int page, int id) { return sheet.Page(page)->Control(id); }
    static bool Checked(ConfigDialog& sheet, int page, int id) { return sheet.Page(page)->Controls().IsChecked(id); }
    static QKeySequenceEdit* HotKeyField(ConfigDialog& sheet) {
        return qobject_cast<QKeySequenceEdit*>(Control(sheet, ConfigDialog::kHotKeyPage, 1102));
    }
    // Ticks 1101 from code instead of by a click, so UpdateControls is called by hand to bring the
    // dependent controls in line before the key field is filled.
    static void UseHotKey(ConfigDialog& sheet, QKeySequence keys) {
        sheet.SetActivePage(ConfigDialog::kHotKeyPage);
        sheet.Page(ConfigDialog::kHotKeyPage)->Controls().SetChecked(1101, true);
        sheet.Page(ConfigDialog::kHotKeyPage)->UpdateControls();
        HotKeyField(sheet)->setKeySequence(keys);
    }

    // Reads by raw name, which bypasses the defaults that Read would supply. A missing value comes
    // back as the start value 0xFFFFFFFF, so tests can tell "never written" from a stored 0.
    DWORD Stored(const char* name) {
        DWORD value = 0xFFFFFFFF;
        prefs.ReadDWord(name, value);
        return value;
    }

    ViderAvovoPrefFile prefs;
    Alerts alerts;
    client::testing::TestApplicationInfo info{"TenzoQuick", "TenzoQuick"};
};

TEST(HotKeyValue, SixteenBitFormBothWays) {
    struct Case {
        QKeyCombination keys;
        WORD value;
    };
    // The low byte is the virtual key and the high byte adds up the modifiers: Shift 1, Ctrl 2,
    // Alt 4. Ctrl+Alt+Q is 2 + 4 = 6 over 0x51, which gives 0x0651; all three modifiers with 7
    // give 0x0737.
    const Case cases[] = {
        {Qt::CTRL | Qt::ALT | Qt::Key_Q, 0x0651},
        {Qt::SHIFT | Qt::Key_F1, 0x0170},
        {Qt::ALT | Qt::Key_F24, 0x0487},
        {Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_7, 0x0737},
        {Qt::ALT | Qt::Key_PageDown, 0x0422},
        {Qt::ALT | Qt::Key_Space, 0x0420},
    };
    // Each row is converted in both directions, so changing the layout in only one of the two
    // functions fails here.
    for (const Case& c : cases) {
        EXPECT_EQ(HotKeyValueOf(c.keys), c.value) << std::hex << c.value;
        EXPECT_EQ(HotKeyCombinationOf(c.value), c.keys) << std::hex << c.value;
    }
    // A key that cannot be a hot key is no key.
    EXPECT_EQ(HotKeyValueOf(Qt::ALT | Qt::Key_Escape), 0);
    // 0x0600 carries Ctrl and Alt but a zero key byte. Only the key is compared; the modifiers of
    // the result are left open.
    EXPECT_EQ(HotKeyCombinationOf(0x0600).key(), Qt::Key_unknown);
}

TEST_F(ConfigDialogTest, EmptyPreferencesShowAndWriteTheDefaults) {
    Run(-1, [&](ConfigDialog& sheet) {
        EXPECT_EQ(sheet.ActiveIndex(), 0);
        EXPECT_EQ(sheet.windowTitle(), "Settings for TenzoQuick");
        for (int id : {1102, 1103, 1104, 1106, 1107}) EXPECT_TRUE(Checked(sheet, 0, id)) << id;
        for (int id : {1101, 1105}) EXPECT_FALSE(Checked(sheet, 0, id)) << id;
        sheet.SetActivePage(ConfigDialog::kSourcePage);
        EXPECT_FALSE(Checked(sheet, 1, 1101));
        EXPECT_TRUE(Checked(sheet, 1, 1102));
        EXPECT_FALSE(Control(sheet, 1, 1103)->isEnabled());  // only with the clipboard
        EXPECT_EQ(qobject_cast<QLineEdit*>(Control(sheet, 1, 1104))->text(), "750");
    });
    // The callback above presses no button, so Run cancelled the sheet. The values found here
    // therefore reached the registry without an OK.
    for (const char* name : {"ShowSrcWindow", "UseSplitterHandV", "ShowMenuBar", "ShowStatusBar", "WindowPinned",
                             "AutoTranslate", "BringAppToFrontWhenXlateCompletes"}) {
        EXPECT_EQ(Stored(name), 1u) << name;
    }
    for (const char* name : {"AppFloats", "AutoResizeCommand", "SrcFromClipboard"}) EXPECT_EQ(Stored(name), 0u) << name;
    EXPECT_EQ(Stored("TickCount"), 0xFFFFFFFFu);  // the delay's default is not written
    EXPECT_EQ(Stored("HotKey"), 0xFFFFFFFFu);
}

TEST_F(ConfigDialogTest, DelayIsClampedAndClicksEnableTheirControls) {
    struct Case {
        const char* typed;
        DWORD saved;
    };
    // The delay is held between 500 and 5000 when OK saves it: 100 rises to 500, 9000 drops to
    // 5000, an empty field counts as 500 and 2000 passes unchanged. Each case opens a new sheet
    // that finds the value saved by the case before.
    for (const Case& c : {Case{"100", 500}, Case{"9000", 5000}, Case{"", 500}, Case{"2000", 2000}}) {
        const int result = Run(ConfigDialog::kSourcePage, [&](ConfigDialog& sheet) {
            auto* delay = qobject_cast<QLineEdit*>(Control(sheet, 1, 1104));
            delay->clear();
            // The keys "100-x" must leave "100" in the field. In the empty case only "-x" is
            // typed, so the field stays empty.
            QTest::keyClicks(delay, QString::fromUtf8(c.typed) + "-x");  // digits only
            sheet.PressOK();
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Stored("TickCount"), c.saved) << c.typed;
    }
    Run(0, [&](ConfigDialog& sheet) {
        // A Qt check box reacts only on its indicator and label. The default click position is the
        // centre, which may lie outside both in a wide control, so the click goes near the upper
        // left corner.
        QTest::mouseClick(Control(sheet, 0, 1103), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(Checked(sheet, 0, 1103));
        EXPECT_FALSE(Control(sheet, 0, 1104)->isEnabled());
        EXPECT_FALSE(Control(sheet, 0, 1105)->isEnabled());
        sheet.SetActivePage(ConfigDialog::kHotKeyPage);
        EXPECT_FALSE(Control(sheet, 2, 1102)->isEnabled());
        QTest::mouseClick(Control(sheet, 2, 1101), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(Control(sheet, 2, 1102)->isEnabled());
    });
    // Cancel stored nothing.
    EXPECT_EQ(Stored("ShowSrcWindow"), 1u);
}

TEST_F(ConfigDialogTest, OkWithoutAKeySwitchesTheHotKeyOffAndStaysOpen) {
    // Filled inside the callback, because Run cancels a sheet that is still open afterwards. It
    // stays 0 unless the second PressOK itself had closed the sheet by the time it returned.
    int closedBySecondOk = 0;
    const int result = Run(ConfigDialog::kHotKeyPage, [&](ConfigDialog& sheet) {
        UseHotKey(sheet, QKeySequence());
        sheet.PressOK();
        EXPECT_EQ(alerts.shown, std::vector<int>{304});
        EXPECT_EQ(alerts.texts.at(0),
                  "You have not specified a hot key combination for TenzoQuick. Hot keys will be disabled.");
        EXPECT_FALSE(Checked(sheet, 2, 1101));
        // Read while the sheet is still open: the OK that was turned down has already stored the
        // switched-off state.
        EXPECT_EQ(Stored("UseHotKey"), 0u);
        EXPECT_TRUE(sheet.isVisible());
        sheet.PressOK();
        closedBySecondOk = sheet.isVisible() ? 0 : sheet.result();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(closedBySecondOk, 1);
    EXPECT_EQ(alerts.shown.size(), 1u);
}

TEST_F(ConfigDialogTest, AKeyWithoutAltIsQuestioned) {
    prefs.Write(kHotKey, 0x0441);  // Alt+A before
    alerts.answers = {1};
    EXPECT_EQ(Run(ConfigDialog::kHotKeyPage, [&](ConfigDialog& sheet) {
                  UseHotKey(sheet, QKeySequence(Qt::CTRL | Qt::Key_Q));
                  sheet.PressOK();
              }),
              1);
    EXPECT_EQ(alerts.shown, std::vector<int>{310});
    // Ctrl+Q alone would be 0x251. Answering Yes adds the Alt bit 0x400, and 0x651 is stored.
    EXPECT_EQ(Stored("HotKey"), 0x651u);
    EXPECT_EQ(Stored("UseHotKey"), 1u);

    alerts = {};
    alerts.answers = {2};
    // The first round left 0x651 behind. Putting 0x441 back makes it visible that No leaves the
    // stored combination alone and only switches the hot key off.
    prefs.Write(kHotKey, 0x0441);
    Run(ConfigDialog::kHotKeyPage, [&](ConfigDialog& sheet) {
        UseHotKey(sheet, QKeySequence(Qt::CTRL | Qt::Key_Q));
        sheet.PressOK();
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_FALSE(Checked(sheet, 2, 1101));
        EXPECT_EQ(Stored("UseHotKey"), 0u);
    });
    EXPECT_EQ(alerts.shown, std::vector<int>{310});
    EXPECT_EQ(Stored("HotKey"), 0x441u);

    // Yes while leaving the page: OK on another page stores the combination with Alt.
    alerts = {};
    alerts.answers = {1};
    EXPECT_EQ(Run(ConfigDialog::kHotKeyPage, [&](ConfigDialog& sheet) {
                  UseHotKey(sheet, QKeySequence(Qt::CTRL | Qt::Key_W));
                  // Leaving the page asks the same question as OK does. The later OK must not ask
                  // again; a second 310 would also be answered with 1, so only the list of shown
                  // alerts proves that there was one.
                  sheet.SetActivePage(0);
                  EXPECT_EQ(HotKeyField(sheet)->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W));
                  sheet.PressOK();
              }),
              1);
    EXPECT_EQ(alerts.shown, std::vector<int>{310});
    EXPECT_EQ(Stored("HotKey"), 0x657u);
}

// A QKeySequenceEdit can collect several combinations in a row. Here the second one has to replace
// the first, since a hot key is a single combination.
TEST_F(ConfigDialogTest, TheFieldHoldsOneCombination) {
    Run(ConfigDialog::kHotKeyPage, [&](ConfigDialog& sheet) {
        UseHotKey(sheet, QKeySequence());
        QKeySequenceEdit* field = HotKeyField(sheet);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(field->keySequence().toString().toStdString(), "Ctrl+Alt+W");
    });
}

TEST_F(ConfigDialogTest, CommandsOpenTheirPagesAndOkLaysTheWindowOut) {
    // The window needs something to take its references, but the counts play no part in this test.
    struct Counter : AppReferences {
        void TakeReference() override {}
        void DropReference() override {}
    } references;
    // Declared before the window, as `references` is, so that both are destroyed after the window
    // that uses them.
    RecordingHotKeys hotKeys;
    MainWindow window(references, &hotKeys);
    window.CreateFrame(nullptr);
    window.SetAlert(alerts.Function());
    int opened = -1;
    bool openFlag = false;
    // Opens the sheet through a window command and notes its page and the window's flag while it
    // is open, since the flag is down again once the command returns. `pageToLeaveOn` sets the
    // last shown page that the next call may find.
    const auto openOn = [&](int command, int pageToLeaveOn) {
        WhenModalShows([&](QDialog* dialog) {
            auto* sheet = dynamic_cast<ConfigDialog*>(dialog);
            ASSERT_NE(sheet, nullptr);
            opened = sheet->ActiveIndex();
            openFlag = window.optionsSheetOpen;
            sheet->SetActivePage(pageToLeaveOn);
            sheet->PressCancel();
        });
        window.OnCommand(command);
    };
    // 5011 goes to page 2 and the sheet is left on page 1. 5001 then opens on page 1, so the last
    // page is remembered even after Cancel. ID_SYS_OPTIONS opens on page 0.
    openOn(5011, 1);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(openFlag);
    EXPECT_FALSE(window.optionsSheetOpen);
    openOn(5001, 0);
    EXPECT_EQ(opened, 1);  // the page shown last
    openOn(ID_SYS_OPTIONS, 0);
    EXPECT_EQ(opened, 0);

    // OK applies the new settings at once.
    ASSERT_NE(window.menuWidget(), nullptr);
    WhenModalShows([&](QDialog* dialog) {
        auto* sheet = dynamic_cast<ConfigDialog*>(dialog);
        ASSERT_NE(sheet, nullptr);
        // 1107 decides about the menu bar. It is ticked by default, which is why the window had a
        // menu before this sheet was opened.
        sheet->Page(0)->Controls().SetChecked(1107, false);
        sheet->PressOK();
    });
    window.OnCommand(5001);
    EXPECT_EQ(window.menuWidget(), nullptr);
}

TEST_F(ConfigDialogTest, PagesInEnglishAndJapanese) {
    for (int language : {client::kUILanguageEnglish, client::kUILanguageJapanese}) {
        client::SetCurrentUILanguage(language);
        // Built after the language is set, and once per language, so that its texts are created in
        // that language.
        ConfigDialog sheet(ConfigDialogCaption(language), nullptr, nullptr, 0);
        WhenModalShows([&](QDialog*) {
            const std::string suffix = language == client::kUILanguageJapanese ? "_ja" : "_en";
            const char* const names[] = {"misc", "source", "hotkey"};
            for (int page = 0; page < 3; ++page) {
                sheet.SetActivePage(page);
                // Gives the event loop time to lay out and paint the new page before the picture
                // is taken.
                QTest::qWait(20);
                SaveScreenshot(&sheet, std::string("quick_options_") + names[page] + suffix);
            }
            // The page shown last can decide where a later sheet opens, so the loop does not leave
            // it on the hot key page.
            sheet.SetActivePage(0);
            sheet.PressCancel();
        });
        sheet.DoModal();
        EXPECT_EQ(sheet.Page(2)->Title().toStdString(), language == client::kUILanguageJapanese ? "ホットキー" : "Hot Key");
        // The English texts of 1104 and 1105 are empty.
        EXPECT_EQ(client::ControlText(sheet.Page(0)->Control(1104)).isEmpty(), language == client::kUILanguageEnglish);
    }
}

}  // namespace
}  // namespace mv::quick

/*
 * Runs real property sheets modally and checks which page opens, when pages load, validate and
 * store, what the preferences hold afterwards, and where the sheet is placed. MakeSheet builds the
 * pages and keeps a plain pointer to the first; Run queues a callback and enters DoModal, and the
 * callback works the sheet from inside its loop. Each callback has to close the sheet, or DoModal
 * would not return. Results are checked through counters on the pages and through preference
 * objects that open the same locations as the code under test.
 */
#include "clientbase/qt/property_sheet_base.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "clientbase/appbase/pref_file.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/qt/tests/test_application_info.h"

namespace mv::client {
namespace {

using testing::SaveScreenshot;

// The file in which GeneralPage keeps its check boxes; a test opens a second object on the same
// location to read what was stored.
class ProgramPrefs : public PrefFile {
public:
    ProgramPrefs() { SetLocation("Merovance", "Test Program", "Test Preferences"); }
};

// The location where the sheet keeps its page count and active page, apart from the values of the
// pages themselves.
class PageStatePrefs : public PrefFile {
public:
    PageStatePrefs() { SetLocation("Merovance", "Test Program", "PropertyPage"); }
};

// Page 910: two check boxes and a size field that must be a number.
class GeneralPage : public PropertyPageBase {
public:
    GeneralPage() : PropertyPageBase(910) {}
    // The last argument of InitCheckFromPref is the default, 1 for box 1001 and 0 for box 1002.
    // The size field is always filled with "10", so a freshly loaded page validates.
    void LoadFromPreferences() override {
        ++loads;
        InitCheckFromPref(prefs, "TranslateAsYouType", 1001, 1);
        InitCheckFromPref(prefs, "ShowToolbar", 1002, 0);
        static_cast<QLineEdit*>(Control(1004))->setText("10");
    }
    void SaveToPreferences() override {
        ++saves;
        SaveCheckToPref(prefs, "TranslateAsYouType", 1001);
        SaveCheckToPref(prefs, "ShowToolbar", 1002);
    }
    // toInt reports through `number` whether the whole text is a number: "12" passes, while "ten"
    // or an empty field fails.
    bool ValidatePage() override {
        bool number = false;
        static_cast<QLineEdit*>(Control(1004))->text().toInt(&number);
        return number;
    }
    void UpdateControls() override { ++updates; }

    ProgramPrefs prefs;
    int loads = 0, saves = 0, updates = 0;
};

// Only counts its loads and saves, which tells whether the sheet ever opened and stored it.
class DictionaryPage : public PropertyPageBase {
public:
    DictionaryPage() : PropertyPageBase(911) {}
    void LoadFromPreferences() override { ++loads; }
    void SaveToPreferences() override { ++saves; }
    int loads = 0, saves = 0;
};

class PropertySheetTest : public testing::QtTest {
protected:
    void TearDown() override {
        // The language is shared by the whole process; without this, a test that ends in Spanish
        // would pass it on to the next.
        SetCurrentUILanguage(kUILanguageEnglish);
        QtTest::TearDown();
    }

    // A sheet of `count` pages (910, then 911s), opening on `first`.
    std::unique_ptr<PropertySheetBase> MakeSheet(int count, int first, QWidget* parent = nullptr) {
        auto sheet = std::make_unique<PropertySheetBase>("Options", parent, first);
        auto page = std::make_unique<GeneralPage>();
        // The sheet owns the page after AddPage. `general` is valid only while that sheet lives,
        // and the next MakeSheet points it at another page.
        general = page.get();
        sheet->AddPage(std::move(page));
        for (int i = 1; i < count; ++i) sheet->AddPage(std::make_unique<DictionaryPage>());
        return sheet;
    }

    // Runs the sheet; `act` sees it on screen and closes it.
    int Run(PropertySheetBase& sheet, std::function<void(PropertySheetBase&)> act) {
        // A zero timer cannot fire before an event loop runs, so this waits for the loop of
        // DoModal. With the sheet as its context, it is dropped if the sheet goes first.
        QTimer::singleShot(0, &sheet, [&sheet, act] {
            QTest::qWait(20);
            act(sheet);
        });
        return sheet.DoModal();
    }

    // Plants the state of an earlier run. The value names start with the program name that `info`
    // returns by default, and have to change along with it.
    void StorePageState(DWORD count, DWORD index) {
        PageStatePrefs prefs;
        prefs.WriteInt("Merovance Test Program_TotalPages", static_cast<LONG>(count));
        prefs.WriteInt("Merovance Test Program_ActivePageIndex", static_cast<LONG>(index));
    }

    testing::TestApplicationInfo info;
    GeneralPage* general = nullptr;
};

TEST_F(PropertySheetTest, RemembersTheActivePageOnlyForTheSamePageCount) {
    struct Case {
        const char* what;
        DWORD storedCount, storedIndex;
        int pages, first, opened;
    };
    // With 4 pages the valid indexes are 0 to 3. A stored 2 of 4 wins over the requested page 1; a
    // stored count of 3 does not match, so page 1 opens; a stored index of 4 is out of range, so
    // page 3 opens.
    const Case cases[] = {
        {"same count", 4, 2, 4, 1, 2},
        {"count changed since", 3, 2, 4, 1, 1},
        {"index equal to the count", 4, 4, 4, 3, 3},
    };
    for (const Case& c : cases) {
        StorePageState(c.storedCount, c.storedIndex);
        auto sheet = MakeSheet(c.pages, c.first);
        // No page has the index -1, so the check fails if the callback never ran.
        int opened = -1;
        Run(*sheet, [&](PropertySheetBase& s) {
            opened = s.ActiveIndex();
            s.PressCancel();
        });
        EXPECT_EQ(opened, c.opened) << c.what;
    }
}

TEST_F(PropertySheetTest, CancelStoresTheActivePageButNoValues) {
    auto sheet = MakeSheet(3, 0);
    // DoModal returns 2 for Cancel here, and 1 for OK in the test of the stored check boxes.
    EXPECT_EQ(Run(*sheet, [](PropertySheetBase& s) {
        s.findChild<QTabBar*>()->setCurrentIndex(2);  // as a click on the tab
        s.PressCancel();
    }), 2);
    PageStatePrefs state;
    DWORD count = 0, index = 0;
    ASSERT_TRUE(state.ReadDWord("Merovance Test Program_TotalPages", count));
    ASSERT_TRUE(state.ReadDWord("Merovance Test Program_ActivePageIndex", index));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(general->saves, 0);
}

TEST_F(PropertySheetTest, APageThatDoesNotValidateKeepsTheFocus) {
    auto sheet = MakeSheet(2, 0);
    int activeAfterSwitch = -1, activeAfterOK = -1;
    // The cast relies on the order in MakeSheet: page 0 is the GeneralPage, those after it are
    // DictionaryPages.
    auto* dictionary = static_cast<DictionaryPage*>(sheet->Page(1));
    Run(*sheet, [&](PropertySheetBase& s) {
        // "ten" makes ValidatePage return false, which blocks both ways off the page: the tab
        // switch and OK.
        static_cast<QLineEdit*>(general->Control(1004))->setText("ten");
        s.findChild<QTabBar*>()->setCurrentIndex(1);
        activeAfterSwitch = s.ActiveIndex();
        // A refused OK leaves the sheet open, so the callback can go on, correct the field and
        // press OK again.
        s.PressOK();  // refused as well
        activeAfterOK = s.ActiveIndex();
        static_cast<QLineEdit*>(general->Control(1004))->setText("12");
        s.PressOK();
    });
    EXPECT_EQ(activeAfterSwitch, 0);
    EXPECT_EQ(activeAfterOK, 0);
    // The tab bar had already moved to 1 by itself; it has to be set back, or the marked tab and
    // the page shown would differ.
    EXPECT_EQ(sheet->findChild<QTabBar*>()->currentIndex(), 0);
    // Only the accepted OK stores; the refused attempts must not leave half of the values written.
    EXPECT_EQ(general->saves, 1);
    EXPECT_EQ(dictionary->loads, 0);  // never opened: neither loaded nor stored
    EXPECT_EQ(dictionary->saves, 0);
}

TEST_F(PropertySheetTest, OKStoresTheCheckBoxesOfThePagesOpened) {
    auto sheet = MakeSheet(2, 0);
    auto* dictionary = static_cast<DictionaryPage*>(sheet->Page(1));
    EXPECT_EQ(Run(*sheet, [&](PropertySheetBase& s) {
        // Missing values were written with their defaults and shown.
        EXPECT_TRUE(general->Controls().IsChecked(1001));
        EXPECT_FALSE(general->Controls().IsChecked(1002));
        // Box 1002 starts from its default 0, so the 1 read back below can only come from this
        // change.
        general->Controls().SetChecked(1002, true);
        s.findChild<QTabBar*>()->setCurrentIndex(1);
        // Clicks the real button instead of calling PressOK, so the button's connection is tested
        // too.
        s.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }), 1);
    EXPECT_EQ(general->loads, 1);
    EXPECT_GE(general->updates, 1);
    EXPECT_EQ(dictionary->loads, 1);
    // Opening the page once is enough to have it stored, though none of its values changed.
    EXPECT_EQ(dictionary->saves, 1);
    ProgramPrefs prefs;
    DWORD value = 9;
    ASSERT_TRUE(prefs.ReadDWord("TranslateAsYouType", value));
    EXPECT_EQ(value, 1u);
    ASSERT_TRUE(prefs.ReadDWord("ShowToolbar", value));
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->isVisible());
}

TEST_F(PropertySheetTest, SheetsInEachLanguage) {
    struct Case {
        int language;
        const char* firstTab;
        const char* check;
    };
    const Case cases[] = {
        {kUILanguageEnglish, "General", "Translate as I type"},
        {kUILanguageJapanese, "全般", "入力と同時に翻訳する"},
        {kUILanguageSpanish, "General", "Traducir al escribir"},
    };
    for (const Case& c : cases) {
        // Set before the sheet is made, so that building and showing both see the same language.
        SetCurrentUILanguage(c.language);
        auto sheet = MakeSheet(2, 0);
        std::string tab, check;
        Run(*sheet, [&](PropertySheetBase& s) {
            tab = s.findChild<QTabBar*>()->tabText(0).toStdString();
            check = ControlText(general->Control(1001)).toStdString();
            SaveScreenshot(&s, std::string("property_sheet_") + UILanguageName(c.language));
            s.PressCancel();
        });
        EXPECT_EQ(tab, c.firstTab);
        EXPECT_EQ(check, c.check);
        // The template name is the page number plus the language number times 10000, left as text
        // and not added up.
        EXPECT_EQ(general->TemplateName(), "910+" + std::to_string(c.language) + "*10000");
    }
}

// The limit is the top of the parent's frame + 25. A sheet 50 above the parent is moved down to
// +25; those at +25, +26 and +100 stay where they were put, so the rule sets a minimum and not a
// fixed place.
TEST_F(PropertySheetTest, PlacedAtLeast25PixelsBelowTheParentsTop) {
    QWidget parent;
    parent.setGeometry(100, 100, 500, 400);
    parent.show();
    // Taken after show(), and from the frame and not the client area, since the sheet's top is
    // compared by its frame as well.
    const int reference = parent.frameGeometry().top();
    struct Case {
        int top, expectedTop;
    };
    for (const Case& c : {Case{reference - 50, reference + 25}, Case{reference + 25, reference + 25},
                          Case{reference + 26, reference + 26}, Case{reference + 100, reference + 100}}) {
        auto sheet = MakeSheet(1, 0, &parent);
        sheet->move(150, c.top);
        int top = -1;
        Run(*sheet, [&](PropertySheetBase& s) {
            top = s.frameGeometry().top();
            s.PressCancel();
        });
        EXPECT_EQ(top, c.expectedTop) << c.top;
    }
}

}  // namespace
}  // namespace mv::client

/*
 * Tests the choice of a translation pair, from the bare chooser up to its menu, button and status
 * bar. The chooser takes its pairs from a process-wide source, asks its owner to classify each
 * one, and leaves the stored choice with the owner. Tests therefore install a source first, then
 * call SetOwner, and read the owner's `stored` and `sets` to see whether a choice was passed on.
 * The controls show the same chooser as submenus, pictures or short labels.
 */
#include "clientbase/qt/engine_chooser_controls.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/qt/window_utilities.h"
#include "clientbase/ui/language_menu_labels.h"

namespace mv::client {
namespace {

// Keeps the stored pair and counts the writes, so that a choice that changes nothing can be told
// from one that stores the same text again.
class TestOwner : public EngineChooser_::Owner {
public:
    std::string CurrentLanguagePair() override { return stored; }
    void SetCurrentLanguagePair(const std::string& pair) override {
        stored = pair;
        ++sets;
    }
    // 0 drops the pair from the list, 1 lists it, and 2 lists it as preferred.
    int ClassifyLanguagePair(std::string source, std::string target) override {
        if (source == "Pig") return 0;
        return target == "Korean" ? 1 : 2;
    }
    std::string stored;
    int sets = 0;
};

const std::vector<std::string> kPairs = {"English to Japanese", "English to Korean", "Japanese to English"};

// The choosers read a list of the test's instead of the engine locator.
class PairList {
public:
    explicit PairList(std::vector<std::string> pairs) {
        // The source is shared by all choosers, so the destructor puts an empty one back. Copying
        // is off because a copy would do that too early.
        EngineChooser_::SetLanguagePairSource([pairs] { return pairs; });
    }
    PairList(const PairList&) = delete;
    PairList& operator=(const PairList&) = delete;
    ~PairList() { EngineChooser_::SetLanguagePairSource({}); }
};

TEST(EngineChooserTest, ListCurrentPairAndChoice) {
    // The second pair is classified 0, so three of the four remain and the valid indexes are 0 to
    // 2. That is why index 3 below lies outside.
    PairList list({"English to Japanese", "Pig to Latin", "English to Korean", "Japanese to English"});
    EngineChooser_ chooser;
    TestOwner owner;
    chooser.SetOwner(&owner, false);
    EXPECT_EQ(chooser.Pairs(), kPairs);
    EXPECT_EQ(chooser.Preferred(), (std::vector<bool>{true, false, true}));
    // No stored pair: the first preferred one shows, nothing is stored.
    EXPECT_EQ(chooser.CurrentPair(), "English to Japanese");
    EXPECT_EQ(owner.sets, 0);
    chooser.SelectIndex(0);  // already current
    chooser.SelectIndex(3);  // outside the list
    EXPECT_EQ(owner.sets, 0);
    chooser.SelectIndex(2);
    EXPECT_EQ(owner.stored, "Japanese to English");
    EXPECT_EQ(chooser.CurrentPair(), "Japanese to English");
    // The first letters of the two languages, while the picture name joins them in full without
    // the " to ".
    EXPECT_EQ(chooser.ShortLabel(), "J->E");
    EXPECT_EQ(chooser.BitmapName(chooser.CurrentPair()), "LanguagePickerBM_JapaneseEnglish");
    EXPECT_EQ(chooser.BitmapName(""), "LanguagePickerBM_Unknown");
}

TEST(EngineChooserTest, AFailingLocatorGivesNoPairs) {
    // Throws a plain int, so the chooser has to cope with more than standard exceptions.
    EngineChooser_::SetLanguagePairSource([]() -> std::vector<std::string> { throw 1; });
    EngineChooser_ chooser;
    TestOwner owner;
    chooser.SetOwner(&owner, false);
    // Put back right after SetOwner. The checks below expect the empty list left by the failed
    // read to stay.
    EngineChooser_::SetLanguagePairSource({});
    EXPECT_TRUE(chooser.Pairs().empty());
    EXPECT_EQ(chooser.CurrentPair(), "");
    EXPECT_EQ(chooser.ShortLabel(), "?->?");
}

TEST(EngineChooserTest, LanguagesOfAPair) {
    EngineChooser_ chooser;
    EXPECT_EQ(chooser.SourceLanguageOf("English to Japanese"), "English");
    EXPECT_EQ(chooser.TargetLanguageOf("English to Japanese"), "Japanese");
    // Without a " to " in the text, the whole text serves as both source and target.
    EXPECT_EQ(chooser.SourceLanguageOf("Japanese"), "Japanese");
    EXPECT_EQ(chooser.TargetLanguageOf("Japanese"), "Japanese");
}

// English and Japanese labels name the direction, Spanish ones give the language alone. The &
// marks the access key, which Japanese adds in brackets at the end. A language not known to the
// table keeps its name and gets no access key.
TEST(LanguageMenuLabelTest, ByUserInterfaceLanguage) {
    EXPECT_EQ(LanguageMenuLabel("English", true, 0), "From &English");
    EXPECT_EQ(LanguageMenuLabel("PigLatin", false, 0), "To Pig&Latin");
    EXPECT_EQ(LanguageMenuLabel("English", true, 1), "英語から(&E)");
    EXPECT_EQ(LanguageMenuLabel("Korean", false, 1), "韓国語へ(&K)");
    EXPECT_EQ(LanguageMenuLabel("Arabic", true, 2), "Árabe");
    EXPECT_EQ(LanguageMenuLabel("Klingon", true, 0), "From Klingon");
    EXPECT_EQ(LanguageMenuLabel("Klingon", false, 1), "Klingonへ");
    EXPECT_EQ(LanguageMenuLabel("Klingon", false, 2), "Klingon");
}

class EngineChooserControlsTest : public testing::QtTest {
protected:
    void TearDown() override {
        SetCurrentUILanguage(kUILanguageEnglish);
        QtTest::TearDown();
    }
};

// What the tests compare of a menu entry.
struct MenuItem {
    std::string text;
    int command;
    bool checked;
    bool operator==(const MenuItem&) const = default;
};

std::vector<MenuItem> Items(const QMenu& menu) {
    std::vector<MenuItem> items;
    for (const QAction* action : menu.actions()) {
        // An entry that only opens a submenu is expected to have command 0.
        items.push_back({action->text().toStdString(), CommandId(action), action->isChecked()});
    }
    return items;
}

TEST_F(EngineChooserControlsTest, MenuOfSourcesAndTargets) {
    PairList list(kPairs);
    struct Case {
        int language;
        std::vector<MenuItem> sources, firstTargets, secondTargets;
    };
    // Pairs are grouped by source, but commands count through the whole list from 1234: Japanese
    // to English is the third pair and so has 1236, though it is first in its submenu. With
    // nothing stored, the first preferred pair is checked, and so is its source.
    const Case cases[] = {
        {kUILanguageEnglish,
         {{"From &English", 0, true}, {"From &Japanese", 0, false}},
         {{"To &Japanese", 1234, true}, {"To &Korean", 1235, false}},
         {{"To &English", 1236, false}}},
        {kUILanguageJapanese,
         {{"英語から(&E)", 0, true}, {"日本語から(&J)", 0, false}},
         {{"日本語へ(&J)", 1234, true}, {"韓国語へ(&K)", 1235, false}},
         {{"英語へ(&E)", 1236, false}}},
    };
    for (const Case& c : cases) {
        // Set before the menu is filled, because the labels depend on it.
        SetCurrentUILanguage(c.language);
        TestOwner owner;
        EngineChooserMenuClass menu;
        menu.Chooser().SetOwner(&owner, false);
        // An assertion that stops the test, since the lines below index both entries.
        ASSERT_EQ(menu.actions().size(), 2);
        EXPECT_EQ(Items(menu), c.sources);
        EXPECT_EQ(Items(*menu.actions()[0]->menu()), c.firstTargets);
        EXPECT_EQ(Items(*menu.actions()[1]->menu()), c.secondTargets);
        if (c.language == kUILanguageJapanese) {
            menu.popup(QPoint(10, 10));
            menu.setActiveAction(menu.actions()[0]);
            menu.actions()[0]->menu()->popup(QPoint(10 + menu.width(), 10));
            QTest::qWait(50);
            testing::SaveScreenshot(&menu, "engine_chooser_menu_Japanese");
            testing::SaveScreenshot(menu.actions()[0]->menu(), "engine_chooser_submenu_Japanese");
            menu.close();
        }
    }
}

TEST_F(EngineChooserControlsTest, EmptyListGivesAnEmptyMenuAndTheUnknownPicture) {
    PairList list({});
    TestOwner owner;
    EngineChooserMenuClass menu;
    menu.Chooser().SetOwner(&owner, false);
    EXPECT_TRUE(menu.actions().isEmpty());
    EngineChooserButton button;
    button.Chooser().SetOwner(&owner, false);
    EXPECT_EQ(button.Chooser().BitmapName(button.Chooser().CurrentPair()), "LanguagePickerBM_Unknown");
    // The name is found in capitals as well as in the mixed case that BitmapName gives.
    EXPECT_FALSE(LanguagePickerPicture("LANGUAGEPICKERBM_UNKNOWN").isNull());
}

TEST_F(EngineChooserControlsTest, PicturesForTheTenLanguagesOnly) {
    EXPECT_EQ(LanguagePickerPicture("LANGUAGEPICKERBM_ENGLISHJAPANESE").size(), QSize(28, 16));
    EXPECT_FALSE(LanguagePickerPicture("LanguagePickerBM_PortugueseKorean").isNull());
    // A language without a picture, like a pair of one language with itself, gives a null picture
    // rather than the unknown one.
    EXPECT_TRUE(LanguagePickerPicture("LanguagePickerBM_EnglishArabic").isNull());
    EXPECT_TRUE(LanguagePickerPicture("LanguagePickerBM_EnglishEnglish").isNull());
    EXPECT_TRUE(LanguagePickerPicture("Other").isNull());
}

// A pair without a picture shows its short label.
TEST_F(EngineChooserControlsTest, ButtonShowsTheShortLabelWithoutAPicture) {
    PairList list({"English to Arabic"});
    TestOwner owner;
    EngineChooserButton button;
    button.Chooser().SetOwner(&owner, false);
    EXPECT_EQ(button.Chooser().ShortLabel(), "E->A");
    button.resize(40, 16);
    button.show();
    // Gives the button time to be shown and painted before it is grabbed.
    QTest::qWait(20);
    const QImage withLabel = button.grab().toImage();
    testing::SaveScreenshot(&button, "engine_chooser_button_label");
    // Some pixels differ from the background: the label was drawn.
    const QRgb corner = withLabel.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < withLabel.height() && !drawn; ++y)
        for (int x = 0; x < withLabel.width() && !drawn; ++x) drawn = withLabel.pixel(x, y) != corner;
    EXPECT_TRUE(drawn);
}

// A click opens the menu; choosing a pair tells the owner, choosing the
// current one does not.
TEST_F(EngineChooserControlsTest, ChoosingFromTheStatusBarButton) {
    PairList list(kPairs);
    TestOwner owner;
    EngineChooserStatusBar bar;
    EXPECT_EQ(bar.ChooserPaneWidth(), 0);
    bar.SetChooserOwner(&owner, false);
    ASSERT_NE(bar.ChooserButton(), nullptr);
    EXPECT_EQ(bar.ChooserPaneWidth(), 20);
    EXPECT_EQ(bar.ChooserButton()->toolTip().toStdString(), "Choose Translation Engine");
    bar.resize(300, 24);
    bar.show();
    QTest::qWait(20);
    testing::SaveScreenshot(&bar, "engine_chooser_status_bar");

    auto choose = [&](int submenu, int item) {
        // Armed before the click, because the open menu holds mouseClick until it closes. The
        // timer fires inside the menu's own loop, so the choice has been made when choose()
        // returns.
        QTimer::singleShot(50, [submenu, item] {
            auto* menu = qobject_cast<EngineChooserMenuClass*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            menu->actions()[submenu]->menu()->actions()[item]->trigger();
            menu->close();
        });
        QTest::mouseClick(bar.ChooserButton(), Qt::LeftButton);
    };
    choose(0, 0);  // English to Japanese: already current
    EXPECT_EQ(owner.sets, 0);
    choose(1, 0);  // Japanese to English
    EXPECT_EQ(owner.sets, 1);
    EXPECT_EQ(owner.stored, "Japanese to English");
    EXPECT_EQ(bar.ChooserButton()->Chooser().CurrentPair(), "Japanese to English");
    // 1400 - 1234 = 166, far beyond the three pairs in the list.
    bar.ChooserButton()->OnCommand(1400);  // outside the commands
    EXPECT_EQ(owner.sets, 1);

    // Without an owner the pane shrinks to nothing, but the button object is kept.
    bar.SetChooserOwner(nullptr, false);
    EXPECT_EQ(bar.ChooserPaneWidth(), 0);
    EXPECT_NE(bar.ChooserButton(), nullptr);
}

}  // namespace
}  // namespace mv::client

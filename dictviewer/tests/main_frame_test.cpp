// The frame: the choice of a requested pair among the installed ones, the
// trimmed source text, the stored pair and placement, the pair menu and the
// engine button.

#include <gtest/gtest.h>

#include <optional>

#include <QMenu>
#include <QScreen>
#include <QTest>

#include "clientbase/appbase/pref_file.h"
#include "clientbase/qt/engine_chooser_controls.h"
#include "dictviewer/engine_pairs.h"
#include "dictviewer/tests/viewer_fixture.h"
#include "dictviewer/window_placement.h"

namespace mv::dictviewer::testing {
namespace {

// Opens the section that the frame itself reads and writes, so a test can plant values before a
// frame exists and read them after it has gone.
class Settings : public client::PrefFile {
public:
    Settings() { SetLocation("Merovance", kViewerTitle, "MainFrame"); }
};

using MainFrameTest = ViewerFixture;

TEST_F(MainFrameTest, AValidatedRequestBecomesAnInstalledPairOrNothing) {
    struct Case {
        std::vector<std::u16string> installed;
        const char* requested;
        std::optional<std::string> chosen;  // none: refused
    };
    // A pair that is not installed can still be reached through a chain. For "A to C" the links "A
    // to B" and "B to C" meet at B, and the first link becomes the pair. With "B to D" the second
    // link ends elsewhere and the request is refused. "Odd" has no two sides and is matched as a
    // whole.
    const Case cases[] = {
        {{u"English to Japanese", u"Japanese to English"}, "English to Korean", std::nullopt},
        {{u"English to Japanese", u"Japanese to English"}, "Japanese to English", "Japanese to English"},
        {{u"A to B", u"B to C"}, "A to C", "A to B"},
        // Installed itself: kept, whatever the chain offers.
        {{u"A to B", u"B to C", u"A to C"}, "A to C", "A to C"},
        {{u"A to B", u"B to D"}, "A to C", std::nullopt},
        {{u"english to japanese"}, "English to Japanese", std::nullopt},  // case counts
        {{u"Odd", u"English to Japanese"}, "Odd", "Odd"},
    };
    MakeFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        // The installed pairs change under a living frame, which works because a validated request
        // asks for the list anew.
        State().pairs = c.installed;
        // This marker is in none of the lists. Finding it afterwards proves that a refusal left
        // the pair alone, and it keeps the result of one case from passing for that of the next.
        frame->SetCurrentEnginePair("Before to After");
        const bool taken = frame->SelectEnginePair(c.requested, true);
        EXPECT_EQ(taken, c.chosen.has_value());
        EXPECT_EQ(frame->GetEnginePair(), c.chosen.value_or("Before to After"));
    }
}

TEST_F(MainFrameTest, ALocatorFailureEndsTheRequestAndChangesNothing) {
    MakeFrame();
    State().locatorResult = E_ACCESSDENIED;
    try {
        // A failing locator comes out as a thrown HRESULT, while a pair that is merely refused
        // returns false. A caller that asks for validation has to reckon with both.
        frame->SelectEnginePair("Japanese to English", true);
        ADD_FAILURE() << "no failure";
    } catch (HRESULT failure) {
        EXPECT_EQ(failure, E_ACCESSDENIED);
    }
    EXPECT_EQ(frame->GetEnginePair(), "English to Japanese");
    EXPECT_EQ(nullptr, frame->BuildEnginePairMenu()) << "no menu without a locator";
    EXPECT_TRUE(frame->SelectEnginePair("Japanese to English", false)) << "an unvalidated pair needs no locator";
    EXPECT_EQ(frame->StatusBar()->Button()->EnginePair(), "Japanese to English");
}

TEST_F(MainFrameTest, TheSourceTextIsTrimmed) {
    MakeFrame();
    // The blank, the ideographic space U+3000, carriage return and line feed are cut from the
    // ends, also when mixed. A tab is not among them, and blanks inside the text stay.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"  dog \r\n", u"dog"},
        {u"\u3000犬\u3000", u"犬"},
        {u" \u3000\r\n ", u""},
        {u"\tdog\t", u"\tdog\t"},
        {u"hot dog", u"hot dog"},
        {u"", u""},
    };
    for (const auto& [given, kept] : cases) {
        frame->SetSourceText(given);
        EXPECT_EQ(frame->GetSourceText(), kept);
    }
}

TEST_F(MainFrameTest, ThePlacementComesBackInsideTheWorkArea) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The far edges are formed from the sizes because QRect::right() is one less than left plus
    // width.
    const client::ScreenRect work{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    EXPECT_EQ(CMainFrame::InitialRect(), (client::ScreenRect{0, 100, 320, 500})) << "nothing stored";

    struct Case {
        std::string stored;
        client::ScreenRect expected;
    };
    // The last four numbers are left, top, right and bottom. From -5000 to -4500 and from 50 to
    // 150 makes 500 by 100, hence (0, 100, 500, 200). A window with only a strip of 10 inside the
    // right edge is moved too. The oversized one keeps its corner (10, 10) and is cut to the size
    // of the work area. An empty or short value gives the default rectangle.
    const Case cases[] = {
        {"0,1,-1,-1,-1,-1,40,50,440,650", {40, 50, 440, 650}},
        // Off the work area: moved to (0, 100), its size clamped.
        {"0,1,-1,-1,-1,-1,-5000,50,-4500,150", {0, 100, 500, 200}},
        {"0,1,-1,-1,-1,-1," + std::to_string(work.right - 10) + ",50," + std::to_string(work.right + 90) + ",150",
         {0, 100, 100, 200}},
        {"0,1,-1,-1,-1,-1,10,10,99999,99999", {10, 10, 10 + work.Width(), 10 + work.Height()}},
        {"", {0, 100, 320, 500}},
        {"1,2,3", {0, 100, 320, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // InitialRect reads the store on each call and needs no frame, so planting a new value is
        // enough for the next case.
        Settings().WriteString("WindowPlacement", c.stored);
        EXPECT_EQ(CMainFrame::InitialRect(), c.expected);
    }
}

TEST_F(MainFrameTest, PairAndPlacementAreStoredAndReadBack) {
    MakeFrame();
    EXPECT_EQ(frame->GetEnginePair(), "English to Japanese") << "the default before anything is stored";
    frame->SelectEnginePair("Japanese to English", false);
    frame->setGeometry(30, 140, 300, 380);
    frame->show();
    ASSERT_TRUE(frame->close());
    // With the old frame gone, what the second frame shows further down has to come from the
    // store.
    frame.reset();

    std::string pair;
    std::string placement;
    ASSERT_TRUE(Settings().ReadString("EnginePair", pair));
    ASSERT_TRUE(Settings().ReadString("WindowPlacement", placement));
    EXPECT_EQ(pair, "Japanese to English");
    // The stored text is read with the viewer's own parser, which proves that a later start can
    // use it.
    const auto parsed = ParseWindowPlacement(placement);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->flags, 0u);

    // A stored pair that is no longer installed is used as it is.
    State().pairs = {u"English to Japanese"};
    MakeFrame();
    EXPECT_EQ(frame->GetEnginePair(), "Japanese to English");
    EXPECT_EQ(frame->StatusBar()->Button()->EnginePair(), "Japanese to English");
}

TEST_F(MainFrameTest, TheMenuShowsDisplayNamesAndChecksTheCurrentPair) {
    State().pairs = {u"English to Japanese", u"Japanese to English", u"Klingon to English", u"Odd"};
    MakeFrame();
    QMenu* menu = frame->BuildEnginePairMenu();
    ASSERT_NE(nullptr, menu);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    // "Klingon" has no display name and appears as it is written. "Odd" can't be split into two
    // languages, so the whole name stands on both sides.
    const char* texts[] = {"英語\t⇒　日本語", "日本語\t⇒　英語", "Klingon\t⇒　英語", "Odd\t⇒　Odd"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(actions[i]->text().toStdString(), texts[i]);
        EXPECT_EQ(actions[i]->isChecked(), i == 0);
        // The numbers count up from 32800 in menu order, so the third entry carries 32802.
        EXPECT_EQ(actions[i]->data().toInt(), 32800 + i);
    }
}

TEST_F(MainFrameTest, TheButtonShowsAPictureOrItsShortText) {
    struct Case {
        const char* pair;
        const char* shortText;
        bool picture;
    };
    const Case cases[] = {
        {"English to Japanese", "E->J", true},
        {"Chinese to Portuguese", "C->P", true},
        {"Arabic to English", "A->E", false},
        {"", "?->?", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair);
        EXPECT_EQ(ShortTextForPair(c.pair), c.shortText);
        // A pair without a picture gives a null pixmap and not an error. The empty pair does have
        // a picture, besides its short text "?->?".
        const QPixmap picture = client::LanguagePickerPicture(BitmapNameForPair(c.pair));
        EXPECT_EQ(!picture.isNull(), c.picture);
        if (c.picture) {
            EXPECT_EQ(picture.size(), QSize(28, 16));
        }
    }
}

TEST_F(MainFrameTest, ScreenshotWithThePairMenuOpen) {
    State().pairs = {u"English to Japanese", u"Japanese to English", u"English to Korean", u"Arabic to English"};
    MakeFrame(true);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    client::testing::SaveScreenshot(frame.get(), "dictviewer_frame");
    frame->ShowEnginePairMenu();
    // The menu is open when the call returns, but the loop has to turn before it is painted for
    // the screenshot.
    QTest::qWait(50);
    auto* menu = frame->findChild<QMenu*>("EnginePairMenu");
    ASSERT_NE(nullptr, menu);
    ASSERT_TRUE(menu->isVisible());
    client::testing::SaveScreenshot(menu, "dictviewer_pair_menu");
    // This pair has no picture, so the last screenshot catches the button with its short text.
    frame->SelectEnginePair("Arabic to English", false);
    client::testing::SaveScreenshot(frame->StatusBar(), "dictviewer_status_bar_text_button");
}

}  // namespace
}  // namespace mv::dictviewer::testing

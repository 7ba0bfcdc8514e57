// The road of a look-up from the frame's command to the control, with a
// scripted control and helper: which engine the control gets, which text it
// is handed, and when the viewer is busy.

#include <gtest/gtest.h>

#include <chrono>

#include <QMenu>
#include <QTimer>

#include "clientbase/qt/beep.h"
#include "dictviewer/tests/viewer_fixture.h"
#include "platform/com/bstr.h"

namespace mv::dictviewer::testing {
namespace {

using Calls = std::vector<std::string>;

// Drives the road from both ends. LookUp plays the frame's command, while RequestFromControl and
// FinishFromControl speak through the callback held in State(). The recorded calls are the
// evidence, so a test that doesn't care about the control's set-up takes those calls first.
class LookupRoadTest : public ViewerFixture {
protected:
    // What the control was told since the last look.
    Calls TakeCalls() { return std::exchange(State().calls, {}); }

    // Nothing is drained here, so the test decides when the posted work runs. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void RequestFromControl(const std::u16string& text) {
        ASSERT_TRUE(State().callback);
        Bstr bstr{std::u16string_view(text)};
        State().callback->RequestLookup(bstr.Get());
    }
    void FinishFromControl() {
        ASSERT_TRUE(State().callback);
        State().callback->LookupFinished();
    }
    // The text has to be in the frame before the command runs. A look-up that the control accepts
    // is still open on return, until FinishFromControl ends it.
    void LookUp(const std::u16string& frameText) {
        frame->SetSourceText(frameText);
        frame->PostCommand(ID_LOOKUP_REQUEST);
        Drain();
    }
};

// An empty text is no reason to skip the road: the record ends in "lookup:" with nothing behind
// the colon, and the viewer is busy until the control reports back.
TEST_F(LookupRoadTest, AnEmptyTextStillAttachesAnEngineAndIsHandedOver) {
    MakeFrame();
    EXPECT_EQ(nullptr, frame->View()->Control()) << "made at the first look-up when started by COM";
    LookUp(u"");
    // The set-up of the new control, then the look-up's own.
    EXPECT_EQ(TakeCalls(), (Calls{"attach:English to Japanese", "attach:English to Japanese", "lookup:"}));
    EXPECT_TRUE(frame->IsBusy());
    FinishFromControl();
    Drain();
    EXPECT_FALSE(frame->IsBusy());
}

TEST_F(LookupRoadTest, AControlsRequestGoesFirstAndTheFramesTextWaits) {
    MakeFrame(true);
    EXPECT_EQ(TakeCalls(), (Calls{"attach:English to Japanese"})) << "made with the view when started by the user";
    frame->SetSourceText(u"cat");
    // Two texts now wait, "cat" in the frame and "dog" from the control. One look-up takes one
    // text, so "cat" needs a command of its own further down.
    RequestFromControl(u"dog");
    Drain();
    EXPECT_EQ(TakeCalls(), (Calls{"attach:English to Japanese", "lookup:dog"}));
    EXPECT_EQ(frame->GetSourceText(), u"cat");
    FinishFromControl();
    Drain();
    frame->PostCommand(ID_LOOKUP_REQUEST);
    Drain();
    EXPECT_EQ(TakeCalls(), (Calls{"attach:English to Japanese", "lookup:cat"}));
    EXPECT_EQ(frame->GetSourceText(), u"");
}

TEST_F(LookupRoadTest, RequestsWhileBusyAreDroppedButTheirTextsStay) {
    MakeFrame(true);
    LookUp(u"first");
    ASSERT_TRUE(frame->IsBusy());
    TakeCalls();

    RequestFromControl(u"from control");
    LookUp(u"from frame");
    EXPECT_TRUE(TakeCalls().empty());
    // A dropped request loses its start but not its text. The two sources keep their texts apart,
    // so neither overwrites the other.
    EXPECT_EQ(frame->View()->Callback()->PendingText(), u"from control");
    EXPECT_EQ(frame->GetSourceText(), u"from frame");

    FinishFromControl();
    Drain();
    // Still idle after the drain: the end of a look-up doesn't start the next one, although two
    // texts wait. Each needs a new command, and the control's text is taken before the frame's.
    ASSERT_FALSE(frame->IsBusy());
    frame->PostCommand(ID_LOOKUP_REQUEST);
    Drain();
    EXPECT_EQ(TakeCalls(), (Calls{"attach:English to Japanese", "lookup:from control"}));
    FinishFromControl();
    Drain();
    frame->PostCommand(ID_LOOKUP_REQUEST);
    Drain();
    EXPECT_EQ(TakeCalls(), (Calls{"attach:English to Japanese", "lookup:from frame"}));
}

TEST_F(LookupRoadTest, APairChangeReachesTheControlBeforeTheNextText) {
    MakeFrame(true);
    TakeCalls();
    ASSERT_TRUE(frame->SelectEnginePair("Japanese to English", false));
    EXPECT_TRUE(TakeCalls().empty()) << "nothing happens until the next look-up";
    // The new engine is attached ahead of the text, so 犬 is never searched with the engine of the
    // old pair.
    LookUp(u"犬");
    EXPECT_EQ(TakeCalls(), (Calls{"attach:Japanese to English", "lookup:犬"}));
}

TEST_F(LookupRoadTest, FailuresOnTheRoadClearBusyAndLoseTheTakenText) {
    struct Case {
        const char* name;
        bool controlInstalled;
        HRESULT lookupResult;
        bool helperRefuses;
        Calls calls;
        std::u16string sourceTextAfter;
    };
    // The leftover text shows how far the road went. Without a control "word" stays in the frame.
    // When the helper refuses the pair, no attach is recorded, yet the text is already gone.
    const Case cases[] = {
        {"no control: nothing is taken", false, S_OK, false, {}, u"word"},
        {"LookupText fails", true, E_FAIL, false, {"attach:English to Japanese", "lookup:word"}, u""},
        {"the helper refuses the pair", true, S_OK, true, {}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh state and apartment. The last SetUp is left open for the TearDown
        // that gtest itself runs.
        TearDown();
        SetUp();
        // MakeFrame reads this flag when it registers the doubles, so it is set before. TearDown
        // doesn't restore it, hence the assignment in each case.
        controlInstalled = c.controlInstalled;
        State().lookupResult = c.lookupResult;
        if (c.helperRefuses) State().refusedPairs = {u"English to Japanese"};
        MakeFrame(true);
        TakeCalls();
        int modals = 0;
        // A modal box would hold LookUp in a nested event loop, where a timer still fires. The
        // count is therefore taken during the call and not after it.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { modals += QApplication::activeModalWidget() ? 1 : 0; });
        watch.start(1);
        LookUp(u"word");
        EXPECT_FALSE(frame->IsBusy());
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(frame->GetSourceText(), c.sourceTextAfter);
        EXPECT_EQ(modals, 0) << "nothing is shown";
    }
}

TEST_F(LookupRoadTest, AControlThatNeverFinishesFreesTheViewerAfterTheTimeOut) {
    MakeFrame(true);
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    frame->View()->SetClock([&] { return now; });
    LookUp(u"slow");
    ASSERT_TRUE(frame->IsBusy());
    // At 29 seconds the look-up still counts as running. One more second makes exactly 30, and
    // that bound already frees the viewer.
    now += std::chrono::seconds(29);
    frame->View()->CheckLookupTimeout();
    EXPECT_TRUE(frame->IsBusy());
    now += std::chrono::seconds(1);
    frame->View()->CheckLookupTimeout();
    EXPECT_FALSE(frame->IsBusy());
    TakeCalls();
    LookUp(u"next");
    EXPECT_EQ(TakeCalls(), (Calls{"attach:English to Japanese", "lookup:next"}));
}

TEST_F(LookupRoadTest, ClosingIsRefusedWithABeepWhileBusy) {
    int beeps = 0;
    // The handler refers to a local counter, so it is taken out again at the end of the test.
    client::SetBeepHandler([&](client::BeepKind) { ++beeps; });
    MakeFrame(true);
    frame->show();
    LookUp(u"word");
    ASSERT_TRUE(frame->IsBusy());
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(beeps, 1);
    FinishFromControl();
    Drain();
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(beeps, 1);
    client::SetBeepHandler({});
}

TEST_F(LookupRoadTest, TheEndOfTheSessionIsAgreedToAndBecomesAPostedClose) {
    int beeps = 0;
    client::SetBeepHandler([&](client::BeepKind) { ++beeps; });
    MakeFrame(true);
    frame->show();
    LookUp(u"word");
    ASSERT_TRUE(frame->IsBusy());
    // The answer is yes even while busy. The close that follows makes its own busy check, so
    // agreeing doesn't yet mean that the window goes.
    EXPECT_TRUE(frame->OnQueryEndSession());
    EXPECT_TRUE(frame->isVisible()) << "the close is posted, not run inside the question";
    Drain();
    EXPECT_TRUE(frame->isVisible()) << "a busy viewer refuses the posted close";
    EXPECT_EQ(beeps, 1);

    FinishFromControl();
    Drain();
    EXPECT_TRUE(frame->OnQueryEndSession());
    Drain();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(beeps, 1);
    client::SetBeepHandler({});
}

TEST_F(LookupRoadTest, AMenuChoiceEmptiesTheSourceTextBeforeItsLookUp) {
    MakeFrame(true);
    TakeCalls();
    frame->SetSourceText(u"waiting");
    QMenu* menu = frame->BuildEnginePairMenu();
    ASSERT_NE(nullptr, menu);
    ASSERT_EQ(menu->actions().size(), 2);
    // The menu follows the order of the installed pairs, so index 1 is "Japanese to English". Had
    // the choice kept the waiting text, the record would read "lookup:waiting".
    menu->actions()[1]->trigger();
    Drain();
    EXPECT_EQ(frame->GetEnginePair(), "Japanese to English");
    EXPECT_EQ(TakeCalls(), (Calls{"attach:Japanese to English", "lookup:"}));
}

TEST_F(LookupRoadTest, DroppedTextIsLookedUp) {
    MakeFrame(true);
    TakeCalls();
    frame->DropText("  dropped\r\n");
    Drain();
    EXPECT_EQ(frame->LastDroppedText(), "  dropped\r\n");
    EXPECT_EQ(TakeCalls(), (Calls{"attach:English to Japanese", "lookup:dropped"}));
}

}  // namespace
}  // namespace mv::dictviewer::testing

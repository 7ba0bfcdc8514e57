// The translation-window client against a recording window created by ProgID.

#include <gtest/gtest.h>

#include "officeaddins/common/tests/own_registry.h"
#include "officeaddins/common/tests/recording_dispatch.h"
#include "officeaddins/common/trans_window_adapter.h"
#include "officeaddins/common/tx_trans.h"
#include "platform/com/apartment.h"

namespace mv::officeaddins {
namespace {

using testing::ProgIdRegistration;
using testing::RecordingDispatch;
using Calls = std::vector<std::string>;

// Gives each test an initialised apartment and a registry object that is constructed before any
// window is registered.
class TXTransTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override {
        // Revoking a class object needs COM, so the registrations must go before CoUninitialize.
        // Left to the member destructors, they would be revoked too late.
        registrations_.clear();
        CoUninitialize();
    }
    // Returns the same object that a client later gets by creating the ProgID, so a test can
    // change its scripts or read its calls at any time. Registrations are numbered in the order of
    // these calls, which is the index Created takes.
    ComPtr<RecordingDispatch> Window(const char16_t* progId = kEnglishToJapaneseWindow) {
        auto window = MakeComObject<RecordingDispatch>();
        registrations_.push_back(std::make_unique<ProgIdRegistration>(progId, window));
        return window;
    }
    int Created(std::size_t index = 0) const { return registrations_.at(index)->created(); }

    testing::OwnRegistry registry_;
    std::vector<std::unique_ptr<ProgIdRegistration>> registrations_;
};

// Direction 0 creates the English to Japanese window and 1 the reverse. With both registered, a
// refusal of 2 or -1 can't be due to a missing window.
TEST_F(TXTransTest, DirectionPicksTheWindowAndOthersCreateNothing) {
    auto english = Window(kEnglishToJapaneseWindow);
    auto japanese = Window(kJapaneseToEnglishWindow);
    TXTrans client;
    EXPECT_FALSE(client.CreateTransWindow(2));
    EXPECT_FALSE(client.CreateTransWindow(-1));
    EXPECT_FALSE(client.HoldsTransWindow());
    // Counts are never negative, so a sum of 0 means neither window was created.
    EXPECT_EQ(Created(0) + Created(1), 0);

    EXPECT_TRUE(client.CreateTransWindow(1));
    EXPECT_EQ(Created(1), 1);
    EXPECT_EQ(Created(0), 0);
    client.ReleaseTransWindow();
    EXPECT_FALSE(client.HoldsTransWindow());
    client.ReleaseTransWindow();  // nothing held: nothing happens
    // A client that has released its window can create another, even for the other direction.
    EXPECT_TRUE(client.CreateTransWindow(0));
    EXPECT_EQ(Created(0), 1);
}

// Nothing is registered here, so the creation itself fails, and the client reports that as false
// while holding nothing.
TEST_F(TXTransTest, NoWindowInstalledGivesFalse) {
    TXTrans client;
    EXPECT_FALSE(client.CreateTransWindow(0));
    EXPECT_FALSE(client.HoldsTransWindow());
}

TEST_F(TXTransTest, WithoutAWindowTextAndProgressGiveMinus99AndBooleansFalse) {
    ExcelTXTrans excel;
    OutlookTXTrans outlook;
    // The starting value "kept" would reveal any write to the output string by a call made without
    // a window.
    std::u16string text = u"a", out = u"kept";
    EXPECT_EQ(excel.ExecuteTransWindow(text), kNoTransWindow);
    EXPECT_EQ(excel.GetTransWindowText(out), kNoTransWindow);
    EXPECT_EQ(excel.TranslateByTransWindow(text, out), kNoTransWindow);
    EXPECT_EQ(excel.SetTransRange(0, 9), kNoTransWindow);
    EXPECT_EQ(excel.SetTransStep(1), kNoTransWindow);
    EXPECT_EQ(excel.StepTransWindow(), kNoTransWindow);
    EXPECT_EQ(excel.SetTransPos(3), kNoTransWindow);
    EXPECT_FALSE(outlook.ShowTransWindow(text, 1));
    EXPECT_FALSE(outlook.SetTransOutputMode(2));
    EXPECT_FALSE(outlook.StopTransWindow());
    EXPECT_EQ(out, u"kept");
}

TEST_F(TXTransTest, ARunCallsTheMembersByNameWithArgumentsByReference) {
    // Only the two members whose answers matter are scripted. The others answer S_OK without a
    // result, which is enough for the boolean calls to give true.
    auto window = Window();
    window->Returns(u"ExecuteTranslation", Variant(LONG{1}));
    window->Returns(u"GetTranslatedText", Variant(u"これはペンです。"));
    OutlookTXTrans client;
    ASSERT_TRUE(client.CreateTransWindow(0));
    std::u16string title = u"英和翻訳", text = u"This is a pen.", translated;
    EXPECT_TRUE(client.ShowTransWindow(title, 14));
    EXPECT_TRUE(client.SetTransOutputMode(3));
    EXPECT_EQ(client.TranslateByTransWindow(text, translated), 1);
    EXPECT_TRUE(client.StopTransWindow());
    // The test holds its own reference, so the recorded calls can still be read after the client
    // lets go of the window.
    client.ReleaseTransWindow();
    EXPECT_EQ(translated, u"これはペンです。");
    // Checks order and argument passing together: a by-value argument would carry the suffix "(by
    // value)" and break the match. Translating takes two calls, one to execute and one to fetch
    // the text.
    EXPECT_EQ(window->calls, (Calls{"SetTitle(\"英和翻訳\")", "StartTranslation(14)", "SetGenerateMode(3)",
                                    "ExecuteTranslation(\"This is a pen.\")", "GetTranslatedText()",
                                    "StopTranslation()"}));
}

// Each case scripts one kind of failure and states the returned code, the output string and the
// members called. The list of names shows whether the text was fetched after the execution.
TEST_F(TXTransTest, FailuresBecomeResults) {
    struct Case {
        const char* name;
        std::function<void(RecordingDispatch&)> script;
        std::int32_t code;       // of TranslateByTransWindow
        std::u16string translated;
        Calls names;
    };
    const std::vector<Case> cases = {
        {"execute gives 0: out string untouched, no fetch",
         [](RecordingDispatch& w) { w.Returns(u"ExecuteTranslation", Variant(LONG{0})); }, 0, u"before",
         {"ExecuteTranslation"}},
        {"execute gives -1: the code comes back",
         [](RecordingDispatch& w) { w.Returns(u"ExecuteTranslation", Variant(LONG{-1})); }, -1, u"before",
         {"ExecuteTranslation"}},
        {"execute gives its own value",
         [](RecordingDispatch& w) { w.Returns(u"ExecuteTranslation", Variant(LONG{-7})); }, -7, u"before",
         {"ExecuteTranslation"}},
        {"execute raises: 0", [](RecordingDispatch& w) { w.Fails(u"ExecuteTranslation"); }, 0, u"before",
         {"ExecuteTranslation"}},
        {"execute answers no number: 0",
         [](RecordingDispatch& w) { w.Returns(u"ExecuteTranslation", Variant(u"many")); }, 0, u"before",
         {"ExecuteTranslation"}},
        {"fetch raises: still 1, string unchanged",
         [](RecordingDispatch& w) {
             // The 5 comes back as 1, so a positive answer is not passed on as it is, unlike the
             // -1 and -7 above. The failed fetch does not change that code.
             w.Returns(u"ExecuteTranslation", Variant(LONG{5}));
             w.Fails(u"GetTranslatedText");
         },
         1, u"before", {"ExecuteTranslation", "GetTranslatedText"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = Window();
        c.script(*window);
        PowerPointTXTrans client;
        ASSERT_TRUE(client.CreateTransWindow(0));
        // Starts with a known text, so that an untouched output differs from one that was emptied.
        std::u16string text = u"x", translated = u"before";
        EXPECT_EQ(client.TranslateByTransWindow(text, translated), c.code);
        EXPECT_EQ(translated, c.translated);
        EXPECT_EQ(window->Names(), c.names);
        client.ReleaseTransWindow();
        // Revokes this case's window before the next case registers a new one under the same
        // ProgID.
        registrations_.clear();
    }
}

TEST_F(TXTransTest, ShowStopsAtTheFirstFailure) {
    auto window = Window();
    // Since the title fails, StartTranslation must not be called, and the list of names holds
    // SetTitle alone.
    window->Fails(u"SetTitle");
    WordTXTrans client;
    ASSERT_TRUE(client.CreateTransWindow(0));
    std::u16string title = u"英和翻訳";
    EXPECT_FALSE(client.ShowTransWindow(title, 3));
    EXPECT_EQ(window->Names(), (Calls{"SetTitle"}));

    // Removes the failing title, so the second attempt gets as far as StartTranslation and fails
    // there.
    window->scripts.clear();
    window->Fails(u"StartTranslation");
    EXPECT_FALSE(client.ShowTransWindow(title, 3));
    window->Fails(u"StopTranslation");
    EXPECT_FALSE(client.StopTransWindow());
}

TEST_F(TXTransTest, EachHostsOutputModeAndProgress) {
    auto window = Window();
    window->Fails(u"SetGenerateMode");
    window->Fails(u"SetRange");
    WordTXTrans word;
    ASSERT_TRUE(word.CreateTransWindow(0));
    word.SetTransOutputMode(-1);  // the word processor ignores the failure
    // The window is one shared object, so the failure scripted above meets this client too. Here
    // it comes back as false.
    OutlookTXTrans outlook;
    ASSERT_TRUE(outlook.CreateTransWindow(0));
    EXPECT_FALSE(outlook.SetTransOutputMode(2));

    ExcelTXTrans excel;
    ASSERT_TRUE(excel.CreateTransWindow(0));
    // Drops the calls made by the other two clients, leaving only those of the spreadsheet client
    // for the comparison below.
    window->calls.clear();
    EXPECT_EQ(excel.SetTransRange(0, 36), 1);  // a failing window still gives 1
    EXPECT_EQ(excel.SetTransStep(1), 1);
    EXPECT_EQ(excel.StepTransWindow(), 1);
    EXPECT_EQ(excel.SetTransPos(4), 1);
    // The failed SetRange is followed by the other three calls, so one failure does not stop the
    // progress from being reported.
    EXPECT_EQ(window->calls, (Calls{"SetRange(0, 36)", "SetStep(1)", "StepIt()", "SetPos(4)"}));
}

TEST_F(TXTransTest, AStringTheWindowChangesComesBack) {
    auto window = Window();
    // The argument refers to the client's own BSTR, so the script frees the old string before
    // putting a new one in its place.
    window->scripts[u"SetTitle"] = [](std::vector<VARIANT*>& arguments) {
        SysFreeString(*arguments[0]->pbstrVal);
        *arguments[0]->pbstrVal = SysAllocString(u"changed");
        return RecordingDispatch::Answer{};
    };
    TXTrans client;
    ASSERT_TRUE(client.CreateTransWindow(0));
    std::u16string title = u"英和翻訳";
    EXPECT_TRUE(client.ShowTransWindow(title, 1));
    // The client copies the string back after the call, so the caller's variable takes on what the
    // window wrote.
    EXPECT_EQ(title, u"changed");
}

// The plain client lets a window change the caller's strings. The adapter takes constant ones, so
// it has to pass copies.
TEST_F(TXTransTest, TheSharedAdapterHandsTheWindowCopiesAndTheNoWindowClientCreatesNothing) {
    auto english = Window();
    auto japanese = Window(kJapaneseToEnglishWindow);
    // A window that writes into what it is handed.
    japanese->scripts[u"SetTitle"] = japanese->scripts[u"ExecuteTranslation"] = [](std::vector<VARIANT*>& arguments) {
        SysFreeString(*arguments[0]->pbstrVal);
        *arguments[0]->pbstrVal = SysAllocString(u"changed");
        // The 1 is needed by ExecuteTranslation, where 0 or no number would mean failure and skip
        // the fetch. The title call succeeds on S_OK alone.
        return RecordingDispatch::Answer{S_OK, Variant(LONG{1})};
    };
    japanese->Returns(u"GetTranslatedText", Variant(u"This is a pen."));
    TXTransWindow<TransWindowClientBase, TXTrans> client;
    ASSERT_TRUE(client.CreateTransWindow(1));
    const std::u16string title = u"和英翻訳", text = u"これはペンです。";
    std::u16string translated;
    EXPECT_TRUE(client.ShowTransWindow(title, 8));
    EXPECT_EQ(client.TranslateByTransWindow(text, translated), 1);
    client.ReleaseTransWindow();
    // The window overwrote both arguments, yet the caller's title and text must be as before.
    EXPECT_EQ(title, u"和英翻訳");
    EXPECT_EQ(text, u"これはペンです。");
    EXPECT_EQ(translated, u"This is a pen.");
    // The original texts appear here because a call is recorded before its script replaces the
    // argument.
    EXPECT_EQ(japanese->calls, (Calls{"SetTitle(\"和英翻訳\")", "StartTranslation(8)",
                                      "ExecuteTranslation(\"これはペンです。\")", "GetTranslatedText()"}));
    EXPECT_EQ(Created(0), 0);
    EXPECT_EQ(Created(1), 1);

    // The window for direction 0 is registered, so a count of 0 shows that this client does not
    // even try to create it.
    NoTransWindow<TransWindowClientBase> none;
    EXPECT_FALSE(none.CreateTransWindow(0));
    EXPECT_FALSE(none.ShowTransWindow(title, 8));
    // Gives the same code as a real client that holds no window, so callers can treat both alike.
    EXPECT_EQ(none.TranslateByTransWindow(text, translated), kNoTransWindow);
    none.ReleaseTransWindow();
    EXPECT_EQ(Created(0), 0);
    EXPECT_TRUE(english->calls.empty());
}

}  // namespace
}  // namespace mv::officeaddins

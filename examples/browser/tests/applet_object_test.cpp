// The applet object and the application object it drives, over a window
// host that records.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "examples/browser/com_pilo_example_browser.h"
#include "examples/browser/example_browser_app.h"
#include "platform/com/bstr.h"

namespace mv::examples {
namespace {

// Stands in for the real window and writes down each request as a short text, so a test can
// compare the calls and their order in one step. A window number of 0 means that there is no
// window, as in the real host.
class RecordingHost final : public BrowserWindowHost {
public:
    bool CreateMainWindow() override {
        events.push_back("create");
        // An arbitrary nonzero number: HasMainWindow turns true, and GetHwnd can be checked
        // against the 7.
        window = 7;
        return true;
    }
    bool HasMainWindow() const override { return window != 0; }
    void BringMainWindowForward() override { events.push_back("forward"); }
    void SendCommand(UINT command) override { events.push_back("send " + std::to_string(command)); }
    void PostCommand(UINT command) override { events.push_back("post " + std::to_string(command)); }
    void PostClose() override { events.push_back("close"); }
    long WindowNumber() const override { return window; }
    void EndApplication() override { events.push_back("end"); }

    std::vector<std::string> events;
    long window = 0;
};

class AppletObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before MakeComObject: the object is given no application, yet its creation
        // is counted as a lock on this one.
        CPiloExampleBrowserApp::SetInstance(&app_);
        // Started by COM: no window, no user control.
        app_.SetUserControl(false);
        object_ = MakeComObject<ComPiloExampleBrowser>();
    }
    void TearDown() override {
        // Released while the instance is still set, since the last release can ask the application
        // to end.
        object_.Reset();
        CPiloExampleBrowserApp::SetInstance(nullptr);
    }
    IPiloExampleBrowser* Browser() { return object_.Get(); }

    RecordingHost host_;
    // Declared after host_ because it is built from it; members are destroyed in reverse order, so
    // the host outlives the application.
    CPiloExampleBrowserApp app_{host_};
    ComPtr<ComPiloExampleBrowser> object_;
};

using Events = std::vector<std::string>;

// Runs the four command methods through one table. Each row starts with an old search text
// pending, so both replacing and clearing it are seen.
TEST_F(AppletObjectTest, CommandsShowTheWindowAndQueueASearchForText) {
    struct Case {
        const char* name;
        HRESULT (*call)(IPiloExampleBrowser*, BSTR);
        const char16_t* text;  // null: a null BSTR
        bool search;
        std::string pending;
    };
    const Case cases[] = {
        {"Command 0", [](IPiloExampleBrowser* b, BSTR t) { return b->Command(0, t); }, u"apple", true, "apple"},
        {"Command 5", [](IPiloExampleBrowser* b, BSTR t) { return b->Command(5, t); }, u"apple", true, "apple"},
        {"PanelCommand", [](IPiloExampleBrowser* b, BSTR t) { return b->PanelCommand(3, t); }, u"apple", true, "apple"},
        {"CommandEx", [](IPiloExampleBrowser* b, BSTR t) { return b->CommandEx(0, t, nullptr); }, u"林檎", true, "林檎"},
        {"PanelCommandEx", [](IPiloExampleBrowser* b, BSTR t) { return b->PanelCommandEx(0, t, nullptr); }, u"pear", true, "pear"},
        {"empty text", [](IPiloExampleBrowser* b, BSTR t) { return b->Command(0, t); }, u"", false, ""},
        {"null text", [](IPiloExampleBrowser* b, BSTR t) { return b->Command(0, t); }, nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A search text is pending from before; the command replaces it.
        Bstr before(u"old");
        ASSERT_EQ(Browser()->Command(0, before.Get()), S_OK);
        host_.events.clear();
        // A null text becomes a Bstr without a string, a different input from the empty string of
        // the row before; both are expected to start no search.
        Bstr text = c.text ? Bstr(std::u16string_view(c.text)) : Bstr();
        EXPECT_EQ(c.call(Browser(), text.Get()), S_OK);
        // The host has no window here, and the exact comparison shows that a command does not ask
        // for one to be created; it asks to bring it forward and, with a text, posts the search.
        Events expected = {"forward"};
        if (c.search) expected.push_back("post 35009");
        EXPECT_EQ(host_.events, expected);
        // For the empty and null rows this shows that "old" was cleared and not left for a later
        // search.
        EXPECT_EQ(app_.AutoSearchText(), c.pending);
    }
}

TEST_F(AppletObjectTest, ShowCreatesAndInitialisesOnceAndHandsControlToTheUser) {
    // Starts at -1 so that the 0 for "no window" is seen to be written by the call.
    LONG window = -1;
    EXPECT_EQ(Browser()->GetHwnd(&window), S_OK);
    EXPECT_EQ(window, 0);
    EXPECT_TRUE(app_.UserControl());  // GetHwnd hands control over even without a window
    // Taken back, so that the handover checked after Show comes from Show itself.
    app_.SetUserControl(false);

    EXPECT_EQ(Browser()->Show(), S_OK);
    // Creating, bringing forward and initialising come in this order; 35007 is sent, not posted,
    // so it has run when Show returns.
    EXPECT_EQ(host_.events, (Events{"create", "forward", "send 35007"}));
    EXPECT_TRUE(app_.UserControl());
    host_.events.clear();
    // The second showing finds a window: no creation, no second initialisation. The null out
    // argument is accepted.
    EXPECT_EQ(Browser()->ShowEx(nullptr), S_OK);
    EXPECT_EQ(host_.events, (Events{"forward"}));
    EXPECT_EQ(Browser()->GetHwnd(&window), S_OK);
    EXPECT_EQ(window, 7);
}

TEST_F(AppletObjectTest, QuitClosesOnlyAnExistingWindow) {
    // Quit writes 0 both without and with a window, so the recorded events, not the result, tell
    // the two cases apart.
    LONG result = -1;
    EXPECT_EQ(Browser()->Quit(&result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(host_.events.empty());
    Browser()->Show();
    host_.events.clear();
    result = -1;
    EXPECT_EQ(Browser()->Quit(&result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(host_.events, (Events{"close"}));
}

TEST_F(AppletObjectTest, InquireAnswersShowAndErrorInfoIsTheBrowserInterfacesAlone) {
    // Starts at 7, so the 1 must have been written by Inquire.
    LONG shown = 7;
    EXPECT_EQ(Browser()->Inquire(&shown), S_OK);
    EXPECT_EQ(shown, 1);
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(object_->QueryInterface(IID_ISupportErrorInfo, support.ReleaseAndGetVoidAddressOf()), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IPiloExampleBrowser), S_OK);
    for (const IID& other : {IID_IAppletInterface4, IID_IPiloVersion, IID_IDispatch}) {
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(other), S_FALSE);
    }
}

// Equal pointers for the six other interfaces mean that they share one table, each extending the
// one before; a client holding an early interface holds the same object pointer as one holding the
// newest.
TEST_F(AppletObjectTest, EveryInterfaceOfTheFamilyIsTheOneTable) {
    IUnknown* identity = nullptr;
    ASSERT_EQ(object_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    void* table = nullptr;
    ASSERT_EQ(object_->QueryInterface(IID_IPiloExampleBrowser, &table), S_OK);
    for (const IID& iid : {IID_IDispatch, IID_IPiloVersion, IID_IAppletInterface, IID_IAppletInterface2,
                           IID_IAppletInterface3, IID_IAppletInterface4}) {
        void* found = nullptr;
        ASSERT_EQ(object_->QueryInterface(iid, &found), S_OK);
        EXPECT_EQ(found, table);
        // Each successful QueryInterface adds a reference, which has to be given back or the
        // object would outlive the test and keep its lock.
        static_cast<IUnknown*>(found)->Release();
    }
    static_cast<IUnknown*>(table)->Release();
    identity->Release();
}

// Follows the lock count from 2 to 0: releasing the second object leaves one lock and no event,
// releasing the last one asks the host to end, because SetUp took control from the user.
TEST_F(AppletObjectTest, TheLastObjectEndsAnApplicationTheUserDoesNotControl) {
    EXPECT_EQ(app_.Locks(), 1);
    ComPtr<ComPiloExampleBrowser> second = MakeComObject<ComPiloExampleBrowser>();
    EXPECT_EQ(app_.Locks(), 2);
    second.Reset();
    EXPECT_TRUE(host_.events.empty());
    object_.Reset();
    EXPECT_EQ(host_.events, (Events{"end"}));

    // Once the user has control, the application stays.
    object_ = MakeComObject<ComPiloExampleBrowser>();
    // Show gives the user control, so the same last release now records nothing.
    Browser()->Show();
    host_.events.clear();
    object_.Reset();
    EXPECT_TRUE(host_.events.empty());
}

TEST_F(AppletObjectTest, AProgramWithoutVersionBlockAnswersDashes) {
    BSTR title = nullptr;
    BSTR path = nullptr;
    BSTR version = nullptr;
    ASSERT_EQ(Browser()->GetVersion(&title, &path, &version), S_OK);
    // Attach takes over the strings that GetVersion allocated, so they are freed with these
    // variables.
    Bstr t = Bstr::Attach(title), p = Bstr::Attach(path), v = Bstr::Attach(version);
    EXPECT_EQ(t.View(), u"--");
    EXPECT_EQ(v.View(), u"--");
    EXPECT_NE(p.View().find(u"mv_example_browser_tests"), std::u16string_view::npos);
}

}  // namespace
}  // namespace mv::examples

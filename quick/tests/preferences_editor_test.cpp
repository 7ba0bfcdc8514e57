// The engine's preferences editor shown by the window: the versions it is
// reached through, the window disabled while its dialog runs, the notifier's
// late call, the change count deciding the result.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "clientbase/qt/tests/qt_test_support.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "quick/tests/engine_contract.h"
#include "quick/window/preferences_editor.h"

namespace mv::quick {
namespace {

// What the editor double was asked, in order.
struct EditorLog {
    // For example, 0b0110 serves versions 2 and 3 and refuses 1 and 4.
    unsigned versions = 0b1111;  // bit n-1: version n is served
    bool changes = false;        // the dialog changes the preferences
    bool callsBack = true;       // the dialog ends and tells the notifier
    HRESULT showResult = S_OK;
    // Each entry starts with the call and the version it came through, as in "flag4
    // SupportSGML=1", so one comparison checks the order, the arguments and the version used.
    std::vector<std::string> calls;
    // A counted reference, which lets a test call the notifier after ShowPreferencesEditor has
    // returned. It stays until it is reset here or the log is replaced.
    ComPtr<IPreferencesEditorNotifier> notifier;
    // Not counted: the fixture's own preferences object has to outlive the late call that uses
    // this pointer.
    IDispatch* preferences = nullptr;
    IDispatch* browser = nullptr;
    QWidget* window = nullptr;
    // Starts as true, so a test that expects false also fails when no dialog was shown at all.
    bool windowEnabledDuringDialog = true;
};

// The part the four versions share. The version number is a template argument, so the same code
// logs under a different name for each interface.
template <class Interface, int kVersion>
class EditorCommon : public atl::DispatchImpl<Interface> {
public:
    HRESULT Edit(LONG, LONG* accepted) override {
        *accepted = 0;
        return E_NOTIMPL;
    }
    HRESULT get_Title(BSTR* title) override {
        *title = nullptr;
        return E_NOTIMPL;
    }
    HRESULT put_Title(BSTR) override { return E_NOTIMPL; }
    HRESULT SetPreferencesObject(IDispatch* preferences) override {
        Log().calls.push_back("prefs" + std::to_string(kVersion));
        Log().preferences = preferences;
        return S_OK;
    }
    HRESULT SetFeatureFlag(BSTR name, VARIANT_BOOL flag) override {
        Log().calls.push_back("flag" + std::to_string(kVersion) + " " + Bstr(BstrView(name)).Utf8() +
                              (flag ? "=1" : "=0"));
        return S_OK;
    }

    // Defined after g_log, because the body names that object and it must be declared by then.
    static EditorLog& Log();

protected:
    // Plays the dialog without showing one: it logs the call, keeps the notifier and returns at
    // once. The end of the dialog comes later from the event loop, so the caller has to keep that
    // loop running while it waits.
    HRESULT Show(BSTR title, IDispatch* notifier, IDispatch* browser) {
        EditorLog& log = Log();
        log.calls.push_back("show" + std::to_string(kVersion) + " " + Bstr(BstrView(title)).Utf8());
        log.browser = browser;
        log.windowEnabledDuringDialog = log.window && log.window->isEnabled();
        // Leaves before the notifier is taken and the timer is set, so a failed start is never
        // followed by a late call.
        if (FAILED(log.showResult)) return log.showResult;
        log.notifier = ComPtr<IDispatch>(notifier).As<IPreferencesEditorNotifier>();
        if (log.callsBack) {
            // The callback captures nothing and fetches the log again when it runs, so it does not
            // depend on this editor still being there 20 ms later.
            QTimer::singleShot(20, [] {
                EditorLog& later = Log();
                if (later.changes) {
                    // The change is made before the notifier is told, since the change count
                    // decides the result once the dialog has ended.
                    ComPtr<IDispatch>(later.preferences).As<ITranslationPreferences2>()->put_Preference(
                        Bstr(u"Changed").Get(), Bstr(u"1").Get());
                }
                later.notifier->NoteShowPreferencesDialogFinished(nullptr);
            });
        }
        return S_OK;
    }
};

// Every version writes to the one log; the calls name the version.
EditorLog g_log;
template <class Interface, int kVersion>
EditorLog& EditorCommon<Interface, kVersion>::Log() {
    return g_log;
}

// Fills the reserved slots an interface declares. The numbers differ between the versions, so each
// class lists its own.
#define MV_RESERVED(n) \
    HRESULT Reserved##n() override { return E_NOTIMPL; }

// The oldest version has no SelectPanel, which is why a request for a panel must fail when it is
// the only one served.
class V1 : public EditorCommon<ITranslationPreferencesEditor, 1> {
public:
    HRESULT ShowPrefsDialog(LONG, BSTR title, IDispatch* notifier) override { return Show(title, notifier, nullptr); }
    MV_RESERVED(12) MV_RESERVED(13) MV_RESERVED(14)
};
class V2 : public EditorCommon<ITranslationPreferencesEditor2, 2> {
public:
    HRESULT ShowPrefsDialog(LONG, BSTR title, IDispatch* notifier) override { return Show(title, notifier, nullptr); }
    HRESULT SelectPanel(BSTR name) override {
        g_log.calls.push_back("panel2 " + Bstr(BstrView(name)).Utf8());
        return S_OK;
    }
    MV_RESERVED(12) MV_RESERVED(13) MV_RESERVED(14) MV_RESERVED(16)
};
class V3 : public EditorCommon<ITranslationPreferencesEditor3, 3> {
public:
    HRESULT ShowPrefsDialog(LONG, BSTR title, IDispatch* notifier) override { return Show(title, notifier, nullptr); }
    HRESULT SelectPanel(BSTR name) override {
        g_log.calls.push_back("panel3 " + Bstr(BstrView(name)).Utf8());
        return S_OK;
    }
    MV_RESERVED(12) MV_RESERVED(13) MV_RESERVED(14) MV_RESERVED(15) MV_RESERVED(17)
};
// Here alone ShowPrefsDialog takes a browser; the other versions log a null one.
class V4 : public EditorCommon<ITranslationPreferencesEditor4, 4> {
public:
    HRESULT ShowPrefsDialog(LONG, BSTR title, IDispatch* notifier, IDispatch* browser) override {
        return Show(title, notifier, browser);
    }
    HRESULT SelectPanel(BSTR name) override {
        g_log.calls.push_back("panel4 " + Bstr(BstrView(name)).Utf8());
        return S_OK;
    }
    MV_RESERVED(11) MV_RESERVED(13) MV_RESERVED(14) MV_RESERVED(15) MV_RESERVED(16) MV_RESERVED(17) MV_RESERVED(19)
};
#undef MV_RESERVED

// The editor serving the versions the log names.
class EditorDouble final : public V1, public V2, public V3, public V4 {
public:
    // Versions that are switched off are refused before the table is asked, because the table
    // would find all four. With versions 0b0011, the third id tests bit 0b0100, finds it clear and
    // gets E_NOINTERFACE. IUnknown and IDispatch are answered through V1 even when version 1 is
    // switched off.
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        const IID* ids[] = {&IID_ITranslationPreferencesEditor, &IID_ITranslationPreferencesEditor2,
                            &IID_ITranslationPreferencesEditor3, &IID_ITranslationPreferencesEditor4};
        for (unsigned i = 0; i < 4; ++i) {
            if (riid == *ids[i] && !(g_log.versions & (1u << i))) return E_NOINTERFACE;
        }
        return QueryInterfaceTable<Via<IUnknown, V1>, Via<IDispatch, V1>, Via<ITranslationPreferencesEditor, V1>,
                                   Via<ITranslationPreferencesEditor2, V2>, Via<ITranslationPreferencesEditor3, V3>,
                                   Via<ITranslationPreferencesEditor4, V4>>(this, riid, out);
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override {
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

private:
    // Starts at 0, so the first holder has to call AddRef. A Release without it would wrap the
    // unsigned count around and the object would never be deleted.
    ULONG count_ = 0;
};

class QuickPreferencesEditorTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The log is global, so settings and calls of the test before would otherwise carry over.
        g_log = EditorLog();
        window = std::make_unique<QWidget>();
        window->show();
        g_log.window = window.get();
        preferences = contract::MakeContractPreferences();
    }
    void TearDown() override {
        // Replacing the log releases a notifier a test left in it, while COM is still initialized
        // on this thread.
        g_log = EditorLog();
        window.reset();
        CoUninitialize();
        QtTest::TearDown();
    }
    // Shows the editor under the title "Options" and collects alerts as "number text" instead of
    // opening a message box.
    bool Show(IUnknown* editor) {
        return ShowPreferencesEditor(window.get(), editor, preferences.Get(), u"Options", true, nullptr,
                                     [this](int number, const std::string& text, const std::string&) {
                                         alerts.push_back(std::to_string(number) + " " + text);
                                         return 1;
                                     });
    }

    std::unique_ptr<QWidget> window;
    ComPtr<IDispatch> preferences;
    std::vector<std::string> alerts;
};

// The double inherits IUnknown four times, so a direct cast would be ambiguous. The way through V1
// is the one QueryInterface uses for IUnknown as well.
IUnknown* Unknown(EditorDouble* editor) { return static_cast<IUnknown*>(static_cast<V1*>(editor)); }

struct EditorCase {
    const char* name;
    unsigned versions;
    bool changes;
    std::vector<std::string> calls;
};

// The expected lists also fix the order: both flags and the preferences object are set before the
// dialog is shown, all through the same version.
TEST_F(QuickPreferencesEditorTest, TheNewestVersionShowsTheDialogWhileTheWindowIsDisabled) {
    const std::vector<EditorCase> cases = {
        {"all four", 0b1111, true,
         {"flag4 SupportSGML=1", "flag4 SupportHTML=1", "prefs4", "show4 Options"}},
        {"the first only", 0b0001, false, {"flag1 SupportSGML=1", "flag1 SupportHTML=1", "prefs1", "show1 Options"}},
        {"second and third", 0b0110, true, {"flag3 SupportSGML=1", "flag3 SupportHTML=1", "prefs3", "show3 Options"}},
    };
    for (const EditorCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.calls.clear();
        g_log.versions = c.versions;
        g_log.changes = c.changes;
        ComPtr<IUnknown> editor(Unknown(new EditorDouble));
        // The result follows the change the double makes before its callback: true for "all four",
        // false for "the first only".
        EXPECT_EQ(c.changes, Show(editor.Get()));
        EXPECT_EQ(c.calls, g_log.calls);
        EXPECT_EQ(preferences.Get(), g_log.preferences);
        EXPECT_FALSE(g_log.windowEnabledDuringDialog);
        EXPECT_TRUE(window->isEnabled());
        EXPECT_TRUE(alerts.empty());
        g_log.notifier.Reset();
    }
}

TEST_F(QuickPreferencesEditorTest, PanelsAreSelectedThroughTheNewestVersionThatHasThem) {
    // With 0b0011, versions 4 and 3 are refused and version 2 gets the call; nothing else may be
    // logged.
    for (auto [versions, expected] : {std::pair{0b1111u, std::string("panel4 DictionariesPanel")},
                                      std::pair{0b0011u, std::string("panel2 DictionariesPanel")}}) {
        g_log.calls.clear();
        g_log.versions = versions;
        ComPtr<IUnknown> editor(Unknown(new EditorDouble));
        EXPECT_TRUE(SelectPreferencesPanel(editor.Get(), u"DictionariesPanel"));
        EXPECT_EQ(std::vector<std::string>{expected}, g_log.calls);
    }
    g_log.calls.clear();
    g_log.versions = 0b0001;
    ComPtr<IUnknown> first(Unknown(new EditorDouble));
    EXPECT_FALSE(SelectPreferencesPanel(first.Get(), u"DictionariesPanel"));
    EXPECT_TRUE(g_log.calls.empty());
}

TEST_F(QuickPreferencesEditorTest, NoEditorWarnsAndTheWindowStaysEnabled) {
    EXPECT_FALSE(Show(nullptr));
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ("303 The selected translation engine has no associated options editor. You can only use the default "
              "settings.",
              alerts[0]);
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(QuickPreferencesEditorTest, AFailingEditorOrAQuitLeavesTheWindowEnabled) {
    g_log.showResult = E_FAIL;
    ComPtr<IUnknown> failing(Unknown(new EditorDouble));
    // The E_FAIL returned by the double comes out as a thrown HRESULT, and the window must be
    // enabled again on that way out too.
    EXPECT_THROW(Show(failing.Get()), HRESULT);
    EXPECT_TRUE(window->isEnabled());

    // The application quits while the dialog runs: the wait ends; the
    // editor's late call touches nothing of the caller.
    g_log.showResult = S_OK;
    g_log.callsBack = false;
    ComPtr<IUnknown> silent(Unknown(new EditorDouble));
    // With callsBack off the notifier stays silent, so this exit, 30 ms into the wait, is what
    // ends it.
    QTimer::singleShot(30, [] { QCoreApplication::exit(0); });
    EXPECT_FALSE(Show(silent.Get()));
    EXPECT_TRUE(window->isEnabled());
    ASSERT_TRUE(g_log.notifier);
    // The log still holds the notifier although the wait it belonged to is over, so the object
    // must be able to take the call without its caller.
    EXPECT_EQ(S_OK, g_log.notifier->NoteShowPreferencesDialogFinished(nullptr));
    g_log.notifier.Reset();
}

}  // namespace
}  // namespace mv::quick

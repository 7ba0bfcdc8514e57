// The dictionary browser link and the suite launch calls against browser,
// launcher, editor and tip-of-the-day doubles registered under their ProgIDs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientbase/engine/dictionary_browser_link.h"
#include "clientbase/engine/engine_access_errors.h"
#include "clientbase/engine/suite_launch.h"
#include "interfaces/engine_dispatch.h"
#include "interfaces/suite_components_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/registry_access.h"

namespace mv::client {
namespace {

// Log shared by the recording doubles, in the order of their calls. Tests clear it just before the
// step they check, so that creation calls do not mix with the expected ones.
std::vector<std::string> g_calls;
// Counts constructed browsers of the four browser classes. It shows whether the link made an
// object, made a second one or kept the one it had.
int g_made = 0;

// Turns a BSTR into UTF-8 so that logged calls can be compared with plain literals. A null BSTR
// gives an empty text, and the length comes from SysStringLen rather than from a terminating zero.
std::string Text(BSTR text) {
    const std::u16string wide = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
    std::string utf8;
    for (char16_t c : wide) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits. The unit 0x30AF, for example, becomes E3 82 AF.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// Fills an interface slot that the tests do not expect to be called. Without a body for each slot
// the doubles would stay abstract and could not be created.
#define RESERVED(n) \
    HRESULT Reserved##n() override { return E_NOTIMPL; }

// The browser's members, recorded with the browser's name (kName).
#define FIRST_MEMBERS                                                                                            \
    HRESULT Display() override { return Note("first Display"); }                                                 \
    RESERVED(8)                                                                                                  \
    HRESULT SetTranslationEngine(IDispatch* engine) override {                                                   \
        return Note(engine ? "first SetEngine" : "first SetEngine null");                                        \
    }                                                                                                            \
    HRESULT SetApplicationName(BSTR name) override { return Note("SetApplicationName " + Text(name)); }

// IsWindowShown answers from shown_ without logging, so visibility queries leave the expected call
// lists alone. ShowWindow updates shown_ and is logged with its number. Reserved10 is defined here
// for the classes that offer both interfaces, which is why a class using FIRST_MEMBERS alone has
// to add it itself.
#define SECOND_MEMBERS                                                                                           \
    RESERVED(7) RESERVED(10)                                                                                     \
    HRESULT SetEngine(IDispatch* engine) override { return Note(engine ? "SetEngine" : "SetEngine null"); }      \
    RESERVED(9) RESERVED(11) RESERVED(12)                                                          \
    HRESULT Show() override { return Note("Show"); }                                                             \
    HRESULT IsWindowShown(LONG* shown) override {                                                                \
        *shown = shown_ ? 1 : 0;                                                                                 \
        return S_OK;                                                                                             \
    }                                                                                                            \
    HRESULT ShowWindow(LONG show) override {                                                                     \
        shown_ = show != 0;                                                                                      \
        return Note("ShowWindow " + std::to_string(show));                                                       \
    }                                                                                                            \
    RESERVED(16) RESERVED(17) RESERVED(18)                                                                       \
    HRESULT SetOwnerWindow(LONG window) override { return Note("SetOwnerWindow " + std::to_string(window)); }    \
    RESERVED(20) RESERVED(21) RESERVED(22) RESERVED(23) RESERVED(24) RESERVED(25) RESERVED(26) RESERVED(27)     \
    RESERVED(28) RESERVED(29) RESERVED(30) RESERVED(31) RESERVED(32) RESERVED(33) RESERVED(34) RESERVED(35)     \
    RESERVED(36)                                                                                                 \
    HRESULT SetPreferenceLocation(BSTR maker, BSTR application, BSTR file) override {                            \
        return Note("SetPreferenceLocation " + Text(maker) + "/" + Text(application) + "/" + Text(file));       \
    }                                                                                                            \
    RESERVED(38)                                                                                                 \
    HRESULT EditUserDictionaryEntry(IDispatch* entry, BSTR source, BSTR user) override {                         \
        return Note(std::string("EditUserDictionaryEntry ") + (entry ? "entry " : "null ") + Text(source) + "/" + \
                    Text(user));                                                                                 \
    }                                                                                                            \
    bool shown_ = false;

// Puts kName before the call, so that one log tells which class of browser received it. The S_OK
// makes a recorded call look successful to the code under test.
#define NOTE_MEMBER                                                   \
    HRESULT Note(const std::string& call) {                           \
        g_calls.push_back(std::string(kName) + ": " + call);          \
        return S_OK;                                                  \
    }

// Offer both interfaces; two classes, so a ProgID switch makes another object.
class BothBrowser final
    : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowser2>, atl::DispatchImpl<IDictionaryBrowser>> {
public:
    static constexpr const char* kName = "both";
    // The class factory runs this constructor for each object it makes, so counting here counts
    // creations.
    BothBrowser() { ++g_made; }
    NOTE_MEMBER
    FIRST_MEMBERS
    SECOND_MEMBERS
};
class OtherBrowser final
    : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowser2>, atl::DispatchImpl<IDictionaryBrowser>> {
public:
    static constexpr const char* kName = "other";
    OtherBrowser() { ++g_made; }
    NOTE_MEMBER
    FIRST_MEMBERS
    SECOND_MEMBERS
};
// Lacks IDictionaryBrowser2, so the engine can reach it only through the first interface, whose
// calls are logged with the word "first".
class FirstOnlyBrowser final : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowser>> {
public:
    static constexpr const char* kName = "first only";
    FirstOnlyBrowser() { ++g_made; }
    NOTE_MEMBER
    FIRST_MEMBERS
    RESERVED(10)
};
// Offers neither interface, as the multilingual line's dictionary viewer.
class BareBrowser final : public atl::DispatchObject<atl::DispatchImpl<ITenzoAppletInterface>> {
public:
    // Counted like the other browsers, although its members log nothing.
    BareBrowser() { ++g_made; }
    HRESULT Command(LONG, BSTR, BSTR) override { return S_OK; }
    HRESULT GetHwnd(LONG* hwnd) override {
        *hwnd = 0;
        return S_OK;
    }
    HRESULT Quit(LONG* result) override {
        *result = 0;
        return S_OK;
    }
};

// Stands in for an applet that is started directly. The quotes in the log make empty arguments
// visible as ''.
class RecordingEditor final : public atl::DispatchObject<atl::DispatchImpl<ITenzoAppletInterface>> {
public:
    HRESULT Command(LONG command, BSTR text, BSTR pair) override {
        g_calls.push_back("editor Command " + std::to_string(command) + " '" + Text(text) + "' '" + Text(pair) + "'");
        return S_OK;
    }
    HRESULT GetHwnd(LONG* hwnd) override {
        *hwnd = 0;
        return S_OK;
    }
    HRESULT Quit(LONG* result) override {
        *result = 0;
        return S_OK;
    }
};

// Logs the target and the launch as separate entries, so that their order can be checked. It
// starts nothing itself, and so a launch adds no entry from the target.
class RecordingLauncher final : public atl::DispatchObject<atl::DispatchImpl<IComponentLauncher>> {
public:
    HRESULT Launch(LONG command, BSTR text, BSTR pair) override {
        g_calls.push_back("launcher Launch " + std::to_string(command) + " '" + Text(text) + "' '" + Text(pair) + "'");
        return S_OK;
    }
    RESERVED(8) RESERVED(9)
    HRESULT SetTarget(BSTR progId) override {
        g_calls.push_back("launcher SetTarget " + Text(progId));
        return S_OK;
    }
};

// Logs the name and the display separately, because the name has to arrive before the tip is
// shown.
class RecordingTip final : public atl::DispatchObject<atl::DispatchImpl<ITipOfTheDay>> {
public:
    HRESULT Show() override {
        g_calls.push_back("tip Show");
        return S_OK;
    }
    RESERVED(8) RESERVED(9) RESERVED(10)
    HRESULT SetApplicationName(BSTR name) override {
        g_calls.push_back("tip SetApplicationName " + Text(name));
        return S_OK;
    }
};

// A specification naming a browser and a user-dictionary editor.
class BrowserSpecification final : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngineSpecification>> {
public:
    // Set after construction by Spec, since MakeComObject is called there without arguments. It is
    // read when the ProgID is asked for.
    std::u16string browser;

    HRESULT get_FullName(BSTR* out) override { return Put(u"Test 1.0", out); }
    HRESULT get_VersionIndependentFullName(BSTR* out) override { return Put(u"Test", out); }
    HRESULT get_FamilyName(BSTR* out) override { return Put(u"", out); }
    HRESULT get_MajorVersionName(BSTR* out) override { return Put(u"1.0", out); }
    HRESULT get_DetailedVersionInfo(BSTR* out) override { return Put(u"", out); }
    HRESULT get_LanguagePair(BSTR* out) override { return Put(u"English to Japanese", out); }
    HRESULT get_SourceLanguage(BSTR* out) override { return Put(u"English", out); }
    HRESULT get_TargetLanguage(BSTR* out) override { return Put(u"Japanese", out); }
    HRESULT get_TranslationEngineProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_PreferencesEditorProgID(BSTR* out) override { return Put(u"", out); }
    // The one answer that differs between tests; the remaining texts are fixed.
    HRESULT get_DictionaryBrowserProgID(BSTR* out) override { return Put(browser, out); }
    HRESULT get_UserDictionaryEditorProgID(BSTR* out) override { return Put(u"Test.UDEditor", out); }
    HRESULT get_TMAEditorProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT get_FuzzyMatchEditorProgID(BSTR* out) override { return Put(u"", out); }
    HRESULT GetRemoteTranslationEngine(IDispatch** engine) override {
        *engine = nullptr;
        return E_NOTIMPL;
    }

private:
    // Detach gives the new BSTR to the caller, who has to free it. Without it the temporary Bstr
    // would free the text at the end of the statement.
    static HRESULT Put(const std::u16string& text, BSTR* out) {
        *out = Bstr(std::u16string_view(text)).Detach();
        return S_OK;
    }
};

// Wraps a specification that names the given browser. The local reference ends with this function,
// so from then on the object lives through the wrapper.
EngineSpecWrapper Spec(const std::u16string& browser) {
    ComPtr<BrowserSpecification> spec = MakeComObject<BrowserSpecification>();
    spec->browser = browser;
    return EngineSpecWrapper(static_cast<ITranslationEngineSpecification*>(spec.Get()));
}

// Makes related class ids by replacing the last byte, so 5 gives an id ending in 5C05. The number
// has to fit in one byte, and different numbers are needed for classes registered at the same
// time.
GUID ClassId(int n) {
    GUID id = MakeGuid("7D2B4C10-5E6F-4A8B-9C0D-1E2F3A4B5C00");
    id.Data4[7] = static_cast<unsigned char>(n);
    return id;
}

class SuiteComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // COM has to be initialized on this thread before class objects can be registered below.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        g_calls.clear();
        g_made = 0;
        Register<BothBrowser>(u"Test.BothBrowser", 1);
        Register<OtherBrowser>(u"Test.OtherBrowser", 2);
        Register<FirstOnlyBrowser>(u"Test.FirstOnlyBrowser", 3);
        Register<BareBrowser>(u"Test.BareBrowser", 4);
        Name(u"Test.Unstartable", ClassId(9));  // named, but no class object
        // The three values come back in the calls to a new browser: the first text in the
        // preference location, the second as the application name and 77 as the owner window.
        link_.SetHostProvider([] { return DictionaryBrowserHost{"TenzoQuick", "クイック翻訳", 77}; });
    }
    void TearDown() override {
        // Class objects are revoked while COM is still initialized, hence before CoUninitialize.
        for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
        CoUninitialize();
    }

    // Maps a ProgID to a class id by writing the default value of its CLSID key. Used alone it
    // makes a class that can be found but not started. Calling it again for the same ProgID
    // replaces the class id.
    static void Name(const std::u16string& progId, const GUID& clsid) {
        ASSERT_EQ(ERROR_SUCCESS,
                  com::WriteRegistryString(HKEY_CLASSES_ROOT, progId + u"\\CLSID", u"", FormatGuidW(clsid)));
    }
    // Makes a class both findable by ProgID and startable within this process. The failing
    // assertions here leave only this helper, not the test that called it.
    template <class T>
    void Register(const std::u16string& progId, int n) {
        Name(progId, ClassId(n));
        DWORD cookie = 0;
        // Multiple use lets one registration serve repeated creations, which the tests with
        // several browsers need.
        ASSERT_EQ(S_OK, CoRegisterClassObject(ClassId(n), atl::ClassFactory<T>::Create().Get(), CLSCTX_INPROC_SERVER,
                                              REGCLS_MULTIPLEUSE, &cookie));
        cookies_.push_back(cookie);
    }

    DictionaryBrowserLink link_;
    // Registration cookies gathered by Register, including those made in the middle of a test, for
    // TearDown to revoke.
    std::vector<DWORD> cookies_;
};

TEST_F(SuiteComponentsTest, NoBrowserNamedGivesNoBrowserAndMakesNothing) {
    link_.SetEngine(Spec(u""), nullptr);
    EXPECT_FALSE(link_.GetBrowser());
    EXPECT_EQ(g_made, 0);
    // The editor's ProgID comes from the specification, so it is available although there is no
    // browser.
    EXPECT_EQ(link_.UserDictionaryEditorProgID(), "Test.UDEditor");
    EXPECT_FALSE(link_.IsBrowserVisible());
}

TEST_F(SuiteComponentsTest, NewBrowserIsToldWhereItsPreferencesAreAndWhoOwnsIt) {
    link_.SetEngine(Spec(u"Test.BothBrowser"), nullptr);
    EXPECT_EQ(g_made, 0);  // made on first use
    ComPtr<IDispatch> browser = link_.GetBrowser();
    ASSERT_TRUE(browser);
    // The whole list is compared, so the order counts too: preference location, owner window, then
    // the name to display.
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "both: SetPreferenceLocation Merovance/TenzoQuick/DictionaryBrowser Preferences",
                           "both: SetOwnerWindow 77", "both: SetApplicationName クイック翻訳"}));
    // COM identity is compared instead of raw pointers, because one object may have different
    // addresses for its interfaces.
    EXPECT_TRUE(IsSameObject(link_.GetBrowser().Get(), browser.Get()));
    EXPECT_EQ(g_made, 1);
}

TEST_F(SuiteComponentsTest, BrowserWithNeitherInterfaceIsKeptAndNeverVisible) {
    link_.SetEngine(Spec(u"Test.BareBrowser"), nullptr);
    ComPtr<IDispatch> browser = link_.GetBrowser();
    ASSERT_TRUE(browser);
    EXPECT_FALSE(link_.IsBrowserVisible());
    // The browser doubles as the engine argument, where a non-null object is enough. The ProgID is
    // unchanged, so the link keeps the browser, and the missing interfaces are not an error at
    // this point.
    link_.SetEngine(Spec(u"Test.BareBrowser"), browser.Get());
    EXPECT_TRUE(IsSameObject(link_.GetBrowser().Get(), browser.Get()));
    EXPECT_TRUE(g_calls.empty());
    try {
        // Unlike setting the engine, opening an entry needs an interface this browser lacks, so
        // the call has to fail. The error is thrown as a plain HRESULT.
        DictionaryBrowserInterfaces(browser.Get()).SendPreferencesAndTexts(nullptr, u"a", u"b");
        ADD_FAILURE() << "no error";
    } catch (HRESULT result) {
        EXPECT_EQ(result, E_NOINTERFACE);
    }
    // Closing with true sends ShowWindow 0 to a browser that supports it; this one does not, and
    // the error reaches the caller.
    EXPECT_THROW(link_.Close(true), HRESULT);
}

TEST_F(SuiteComponentsTest, EngineGoesThroughTheInterfaceTheBrowserOffers) {
    struct Case {
        const char16_t* progId;
        const char* expected;
    };
    // With both interfaces on offer the second is used, and only once; the first serves as the
    // fallback.
    for (const Case& c : {Case{u"Test.BothBrowser", "both: SetEngine"}, Case{u"Test.FirstOnlyBrowser", "first only: first SetEngine"}}) {
        // A new link for each case keeps the second case from being a browser replacement. It has
        // no host provider, and the creation calls are cleared from the log below.
        DictionaryBrowserLink link;
        link.SetEngine(Spec(c.progId), nullptr);
        ComPtr<IDispatch> browser = link.GetBrowser();
        g_calls.clear();
        ComPtr<BrowserSpecification> engine = MakeComObject<BrowserSpecification>();  // any object will do
        link.SetEngine(Spec(c.progId), static_cast<ITranslationEngineSpecification*>(engine.Get()));
        EXPECT_EQ(g_calls, std::vector<std::string>{c.expected});
        EXPECT_TRUE(IsSameObject(link.GetBrowser().Get(), browser.Get()));  // same ProgID: same browser
    }
}

TEST_F(SuiteComponentsTest, AnotherBrowserWhileShownReplacesAndShowsIt) {
    link_.SetEngine(Spec(u"Test.BothBrowser"), nullptr);
    ComPtr<IDispatch> first = link_.GetBrowser();
    // Shown directly through the interface, not through the link, which therefore has to ask the
    // browser itself whether it is visible.
    DictionaryBrowserInterfaces(first.Get()).Second()->ShowWindow(1);
    ASSERT_TRUE(link_.IsBrowserVisible());
    // Drops the test's reference, so that it does not keep the old browser alive during the
    // replacement.
    first.Reset();
    g_calls.clear();
    link_.SetEngine(Spec(u"Test.OtherBrowser"), nullptr);
    // The second browser exists before GetBrowser is called again. A visible browser is replaced
    // at once, whereas the first one was made on first use.
    EXPECT_EQ(g_made, 2);
    ASSERT_FALSE(g_calls.empty());
    // Only the last entry is compared, because the new browser's setup calls come before it.
    EXPECT_EQ(g_calls.back(), "other: ShowWindow 1");
    EXPECT_TRUE(link_.IsBrowserVisible());
    g_calls.clear();
    link_.Close(true);
    // Closing hides the window first; afterwards the link has neither a browser nor its ProgID.
    EXPECT_EQ(g_calls, std::vector<std::string>{"other: ShowWindow 0"});
    EXPECT_FALSE(link_.HasBrowser());
    EXPECT_EQ(link_.BrowserProgID(), "");
}

TEST_F(SuiteComponentsTest, BrowserCreationErrorsPassOn) {
    // Naming an unknown browser raises nothing here, since creation waits for GetBrowser. This
    // ProgID has no class id, while the next one has a class id without a class object, and each
    // gives its own error type.
    link_.SetEngine(Spec(u"Test.NotRegistered"), nullptr);
    EXPECT_THROW(link_.GetBrowser(), AppletCreationError_CannotBeFound);
    link_.SetEngine(Spec(u"Test.Unstartable"), nullptr);
    EXPECT_THROW(link_.GetBrowser(), AppletCreationError_CannotBeStarted);
}

TEST_F(SuiteComponentsTest, SendPreferencesAndTextsOpensTheEntry) {
    link_.SetEngine(Spec(u"Test.BothBrowser"), nullptr);
    ComPtr<IDispatch> browser = link_.GetBrowser();
    g_calls.clear();
    // The browser also serves as the entry, as the double only checks that it is not null. The
    // empty user text leaves nothing after the slash in the expected call.
    DictionaryBrowserInterfaces(browser.Get()).SendPreferencesAndTexts(browser.Get(), u"System.dic", u"");
    EXPECT_EQ(g_calls, std::vector<std::string>{"both: EditUserDictionaryEntry entry System.dic/"});
}

TEST_F(SuiteComponentsTest, CommonPreferencesEditorWithAndWithoutLauncher) {
    try {
        ShowCommonPreferencesEditor();
        ADD_FAILURE() << "no error";
    } catch (const AppletCreationError_CannotBeFound& error) {
        EXPECT_EQ(error.name, "");
    }
    // With no launcher registered, the editor is started directly and receives command 0 with two
    // empty texts.
    Register<RecordingEditor>(u"TenzoOptions.TenzoCommonPreferencesEditor", 5);
    ShowCommonPreferencesEditor();
    EXPECT_EQ(g_calls, std::vector<std::string>{"editor Command 0 '' ''"});

    g_calls.clear();
    // The editor stays registered, yet the launcher is now preferred: it is given the editor's
    // ProgID as target before the launch, and no direct editor call is logged.
    Register<RecordingLauncher>(u"TZKicker.PiloInterfaces", 6);
    ShowCommonPreferencesEditor();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"launcher SetTarget TenzoOptions.TenzoCommonPreferencesEditor",
                                                 "launcher Launch 0 '' ''"}));
}

TEST_F(SuiteComponentsTest, TipOfTheDay) {
    EXPECT_THROW(ShowTipOfTheDay(u"TenzoQuick"), AppletCreationError_CannotBeFound);
    // The ProgID now leads to a class id without a class object, which turns the error from not
    // found into not startable.
    Name(u"MVTipOfTheDay.Application", ClassId(9));
    EXPECT_THROW(ShowTipOfTheDay(u"TenzoQuick"), AppletCreationError_CannotBeStarted);
    // Registering under the same ProgID overwrites class id 9 with 7, so the next call reaches the
    // recording object.
    Register<RecordingTip>(u"MVTipOfTheDay.Application", 7);
    ShowTipOfTheDay(u"TenzoQuick");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"tip SetApplicationName TenzoQuick", "tip Show"}));
}

}  // namespace
}  // namespace mv::client

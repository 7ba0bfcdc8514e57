// The application object's members on a real main window, called through
// their COM interfaces.

#include <QApplication>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "platform/atl/dispatch/metadata_type_info.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/win32/registry.h"
#include "quick/app/vider_avovo_application.h"
#include "quick/window/main_window.h"

namespace mv::quick {
namespace {

// A real main window whose translation start is replaced by a counter, so the tests can tell how
// often one would begin without needing an engine.
class CountingWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    void StartTranslation() override { ++starts; }
    int starts = 0;
};

// The process as the application objects see it, with a window made on demand.
class TestProcess : public QuickProcess {
public:
    // Null until EnsureWindow has run, which is the state the first test needs to see a window
    // handle of 0.
    MainWindow* Window() override { return window.get(); }
    // The window is built once, but CreateFrame is called every time, so it must put up with a
    // frame that is already there.
    MainWindow& EnsureWindow() override {
        if (!window) window = std::make_unique<CountingWindow>(lifetime, nullptr);
        window->CreateFrame(nullptr);
        return *window;
    }
    WindowLifetime& Lifetime() override { return lifetime; }

    // Declared before `window`, which receives it in its constructor: members are destroyed in
    // reverse order, so the window goes first.
    WindowLifetime lifetime{false};
    std::unique_ptr<CountingWindow> window;
};

// Holds one application object through three of its interfaces, so a test can change something
// through one and look at it through another, or at the window behind them in process_.
class ApplicationObjectTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Clears the stored options and the autostart entry before any window exists, so what an
        // earlier test or run left behind cannot change the defaults the tests start from.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\TenzoQuick");
        client::RunAppPrefFile().DeleteValue(kRunEntryName);
        process_ = std::make_unique<TestProcess>();
        // Set before the application object is made, so the object never runs without a process to
        // ask for its window.
        SetQuickProcess(process_.get());
        // This local reference ends with SetUp; from then on the three interface pointers alone
        // keep the object alive.
        ComPtr<ViderAvovoApplication> object = MakeComObject<ViderAvovoApplication>();
        ASSERT_EQ(S_OK, object->QueryInterface(IidOf<IViderAvovoApplication2>(), app_.ReleaseAndGetVoidAddressOf()));
        ASSERT_EQ(S_OK, object->QueryInterface(IidOf<ITenzoAppletInterface>(), applet_.ReleaseAndGetVoidAddressOf()));
        ASSERT_EQ(S_OK, object->QueryInterface(IidOf<IViderAvovoApplication>(), old_.ReleaseAndGetVoidAddressOf()));
    }
    void TearDown() override {
        // The object's last references go first, while its process, its window and the COM
        // apartment still exist. CoUninitialize must come after every Release.
        app_.Reset();
        applet_.Reset();
        old_.Reset();
        process_.reset();
        SetQuickProcess(nullptr);
        CoUninitialize();
        QtTest::TearDown();
    }

    // The source pane's text as the automation interface reports it. A null BSTR, which stands for
    // an empty string, becomes an empty one; the length comes from SysStringLen, so an embedded
    // null character would not cut the text short.
    std::u16string SourceText() {
        Bstr text;
        EXPECT_EQ(S_OK, app_->get_SourceText(text.ReleaseAndGetAddressOf()));
        return text.Get() ? std::u16string(text.Get(), SysStringLen(text.Get())) : std::u16string();
    }

    atl::ServerModule module_;
    std::unique_ptr<TestProcess> process_;
    ComPtr<IViderAvovoApplication2> app_;
    ComPtr<ITenzoAppletInterface> applet_;
    ComPtr<IViderAvovoApplication> old_;
};

TEST_F(ApplicationObjectTest, CommandOpensTheWindowAndTranslatesEveryTime) {
    LONG hwnd = -1;
    EXPECT_EQ(S_OK, applet_->GetHwnd(&hwnd));
    EXPECT_EQ(hwnd, 0);  // no window yet
    // Two unlike command numbers with the same text and an empty language pair: both must open the
    // window and translate, so neither the number nor the repeated text may stop the second run.
    for (LONG command : {12345, 0}) {
        Bstr text(std::u16string_view(u"Test."));
        Bstr pair(std::u16string_view(u""));
        EXPECT_EQ(S_OK, applet_->Command(command, text.Get(), pair.Get()));
    }
    ASSERT_NE(process_->window, nullptr);
    EXPECT_TRUE(process_->window->isVisible());
    EXPECT_EQ(process_->window->starts, 2);  // the same text twice still translates twice
    // Command starts the translation itself; put_SourceText, in the next test, leaves it pending
    // for OnIdle.
    EXPECT_FALSE(process_->window->TranslationPending());
    EXPECT_EQ(S_OK, applet_->GetHwnd(&hwnd));
    EXPECT_NE(hwnd, 0);
    EXPECT_EQ(SourceText(), u"Test.");
}

TEST_F(ApplicationObjectTest, SourceTextPutTwiceChangesOnceAndReadsInPaneForm) {
    process_->EnsureWindow();
    Bstr text(std::u16string_view(u"One.\r\nTwo."));
    EXPECT_EQ(S_OK, app_->put_SourceText(text.Get()));
    EXPECT_TRUE(process_->window->TranslationPending());
    // Setting the text only marks a translation as due. The idle call starts it, which takes the
    // counter from 0 to 1.
    process_->window->OnIdle();
    EXPECT_EQ(process_->window->starts, 1);
    // The pane holds "One.\nTwo." while this text still has "\r\n". The two must count as equal,
    // or a second translation would become pending here.
    EXPECT_EQ(S_OK, old_->SetSourceText(text.Get()));  // the same text through the older interface
    EXPECT_FALSE(process_->window->TranslationPending());
    EXPECT_EQ(SourceText(), u"One.\nTwo.");
}

TEST_F(ApplicationObjectTest, QuitOnAResidentWindowOnlyHides) {
    process_->EnsureWindow().SelectWindow();
    // Becoming resident takes a reference on the window lifetime, which Quit must leave in place.
    ViderAvovoApplication::SetResident(true, true, true);
    LONG result = 0;
    EXPECT_EQ(S_OK, applet_->Quit(&result));
    // Runs the event loop for 20 ms, so that hiding or closing work queued by Quit is done before
    // the checks.
    QTest::qWait(20);
    EXPECT_FALSE(process_->window->isVisible());
    EXPECT_EQ(process_->lifetime.References(), 1);  // the resident reference
    // Giving up residence releases that reference, so the count falls from 1 to 0.
    ViderAvovoApplication::SetResident(false, true, true);
    EXPECT_EQ(process_->lifetime.References(), 0);
}

TEST_F(ApplicationObjectTest, WindowOptionsThroughTheProperties) {
    process_->EnsureWindow();
    // Pairs each setter with its getter as member pointers, so one loop can check that every
    // property reads back what was put.
    struct Case {
        HRESULT (IViderAvovoApplication2::*put)(LONG);
        HRESULT (IViderAvovoApplication2::*get)(LONG*);
        LONG value;
    };
    for (const Case& c : {Case{&IViderAvovoApplication2::put_StatusBarShown, &IViderAvovoApplication2::get_StatusBarShown, 0},
                          {&IViderAvovoApplication2::put_ShowTranslationPaneOnly,
                           &IViderAvovoApplication2::get_ShowTranslationPaneOnly, 1},
                          {&IViderAvovoApplication2::put_AllowUserSrcInput, &IViderAvovoApplication2::get_AllowUserSrcInput, 0},
                          {&IViderAvovoApplication2::put_ApplicationWindowFloats,
                           &IViderAvovoApplication2::get_ApplicationWindowFloats, 1},
                          {&IViderAvovoApplication2::put_ShowMenuBar, &IViderAvovoApplication2::get_ShowMenuBar, 0}}) {
        EXPECT_EQ(S_OK, (app_.Get()->*c.put)(c.value));
        LONG read = -1;
        EXPECT_EQ(S_OK, (app_.Get()->*c.get)(&read));
        EXPECT_EQ(read, c.value);
    }
    // The round trip alone would pass if the properties merely stored numbers; these checks show
    // that the status bar and the window flags really changed.
    EXPECT_FALSE(process_->window->statusBar()->isVisible());
    EXPECT_TRUE(process_->window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Four different numbers, so the width read back can only be the third argument: 420, not 20,
    // 30 or 260.
    EXPECT_EQ(S_OK, app_->SetWindowRect(20, 30, 420, 260));
    INT width = 0;
    EXPECT_EQ(S_OK, app_->get_WindowRectWidth(&width));
    EXPECT_EQ(width, 420);
}

TEST_F(ApplicationObjectTest, GetEngineEtcWithoutAnEngineFailsCleanly) {
    process_->EnsureWindow();
    // The pointers start as non-null junk that must not be used or released. Finding null
    // afterwards proves that the failing call cleared all three, as COM requires of out
    // parameters.
    IDispatch* engine = reinterpret_cast<IDispatch*>(1);
    IDispatch* prefs = reinterpret_cast<IDispatch*>(1);
    IDispatch* spec = reinterpret_cast<IDispatch*>(1);
    EXPECT_TRUE(FAILED(app_->GetEngineEtc(&engine, &prefs, &spec)));
    EXPECT_EQ(engine, nullptr);
    EXPECT_EQ(prefs, nullptr);
    EXPECT_EQ(spec, nullptr);
}

TEST_F(ApplicationObjectTest, ErrorInfoIsSupportedOnTheThreeDualInterfacesOnly) {
    ComPtr<ISupportErrorInfo> support = app_.As<ISupportErrorInfo>();
    ASSERT_TRUE(support);
    for (const IID* iid : {&IID_IViderAvovoApplication2, &IID_IViderAvovoApplication, &IID_ITenzoAppletInterface}) {
        // Compared with S_OK exactly, because the S_FALSE expected for the other interfaces is a
        // success code too and SUCCEEDED() could not tell them apart.
        EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(*iid));
    }
    for (const IID* iid : {&IID_IDispatch, &IID_IUnknown, &IID_ISupportErrorInfo}) {
        EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(*iid));
    }
    // IUnknown and IDispatch are the default interface's.
    ComPtr<IUnknown> unknown = app_.As<IUnknown>();
    // The object inherits IUnknown and IDispatch along several interfaces, so the pointers could
    // differ. COM identity needs one fixed IUnknown, and here both must be those of
    // IViderAvovoApplication2.
    EXPECT_EQ(static_cast<IUnknown*>(app_.Get()), unknown.Get());
    EXPECT_EQ(static_cast<IDispatch*>(app_.Get()), app_.As<IDispatch>().Get());
}

// Checks the library twice: through the ITypeInfo objects a client would see, and in the metadata
// they are built from.
TEST(QuickTypeLibraryTest, AHiddenClassListsTheCallbackInterfaces) {
    ComPtr<ITypeLib> library;
    ASSERT_EQ(S_OK, atl::CreateTypeLib(interfaces::kViderAvovoLib, library.ReleaseAndGetAddressOf()));
    ComPtr<ITypeInfo> bogus;
    ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(CLSID_ViderAvovoLib_BogusHackToAssureInterfacesInTypeLib,
                                               bogus.ReleaseAndGetAddressOf()));
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, bogus->GetTypeAttr(&attributes));
    EXPECT_EQ(TKIND_COCLASS, attributes->typekind);
    EXPECT_EQ(TYPEFLAG_FHIDDEN, attributes->wTypeFlags);  // hidden, never created
    EXPECT_EQ(6, attributes->cImplTypes);
    // The type info owns the TYPEATTR, so it goes back to the same object that gave it, before
    // `attributes` is used again for the application class.
    bogus->ReleaseTypeAttr(attributes);

    const std::vector<std::string> expected = {"IPreferencesEditorNotifier", "ITranslationError",
                                               "ISimpleTranslationProgress", "ITranslationSource",
                                               "ITranslationSink", "IFancyTranslationSink"};
    const atl::CoClassInfo* info =
        interfaces::kViderAvovoLib.FindCoClass(CLSID_ViderAvovoLib_BogusHackToAssureInterfacesInTypeLib);
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(expected.size(), info->interface_count);
    // Compared by position, so the order of the interfaces counts as well as their names. The size
    // check above keeps the index in range.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], info->interfaces[i]->name);

    // The application class is creatable and its own.
    ComPtr<ITypeInfo> application;
    ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(CLSID_ViderAvovoApplication, application.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, application->GetTypeAttr(&attributes));
    // An exact match, so the class must be creatable and carry no other flag, such as the hidden
    // one.
    EXPECT_EQ(TYPEFLAG_FCANCREATE, attributes->wTypeFlags);
    EXPECT_EQ(3, attributes->cImplTypes);
    application->ReleaseTypeAttr(attributes);
}

}  // namespace
}  // namespace mv::quick

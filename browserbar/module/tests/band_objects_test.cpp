// The bar's objects in the process: the bands' identities and band
// information, the command objects' roads to the top-level browser, and the
// module's class objects and lock count.

#include <gtest/gtest.h>

#include "browserbar/module/bar_module.h"
#include "browserbar/module/tests/browser_doubles.h"
#include "browserbar/module/translation_band.h"
#include "browserbar/module/translation_tool_button.h"
#include "platform/com/apartment.h"
#include "platform/win32/codepage.h"

namespace mv::browserbar::module {
namespace {

using namespace testing;

// The entry expected in a fake browser's shown list: the band's CLSID as text in upper case, then
// ":show". The two differ only in the last digit of the first group, 0 for horizontal and 1 for
// vertical.
const std::u16string kHorizontalShown = u"{20B7F760-847A-4FC7-8103-39CA12DE0874}:show";
const std::u16string kVerticalShown = u"{20B7F761-847A-4FC7-8103-39CA12DE0874}:show";

// Runs each test in a single-threaded apartment. Objects held by a test body's locals are released
// when the body returns, before TearDown leaves the apartment. The module's kept class objects are
// not the fixture's and carry over from one test to the next.
class BandObjectsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }

};

// Drops the HRESULT: an interface that is not served shows as a null pointer, which the tests
// check as false. The result holds its own reference, so the argument may come from a temporary
// such as Create(...).Get(). The object itself must not be null.
template <class I>
ComPtr<I> Ask(IUnknown* object) {
    ComPtr<I> asked;
    object->QueryInterface(IidOf<I>(), asked.ReleaseAndGetVoidAddressOf());
    return asked;
}

// Takes the road a COM client takes, class object first and instance second. EXPECT is used
// because gtest's fatal ASSERT needs a function returning void; after a failure the caller gets
// null.
ComPtr<IUnknown> Create(REFCLSID clsid) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(S_OK, GetBarClassObject(clsid, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf()));
    ComPtr<IUnknown> object;
    if (factory) {
        EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, object.ReleaseAndGetVoidAddressOf()));
    }
    return object;
}

TEST_F(BandObjectsTest, BandInformationFollowsTheBarsConstants) {
    struct Case {
        const char* bar;
        const CLSID* clsid;
        POINTL min, max, integral;
    };
    // The two bars are mirror cases: the vertical one has a minimum in both directions, the
    // horizontal one only in height. In the maximum, -1 is the shell's value for no limit.
    const Case cases[] = {
        {"vertical", &CLSID_TranslationVBand, {32, 32}, {-1, -1}, {1, 1}},
        {"horizontal", &CLSID_TranslationHBand, {0, 32}, {0, -1}, {-1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        ComPtr<IDeskBand> band = Ask<IDeskBand>(Create(*c.clsid).Get());
        ASSERT_TRUE(band);
        DESKBANDINFO info{};
        // All seven fields are asked for, the background colour too, so that the band has a bit to
        // take back.
        info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_TITLE | DBIM_MODEFLAGS |
                      DBIM_BKCOLOR;
        // A start value other than the expected 0, so the check below proves that the band wrote
        // the field.
        info.ptActual = {5, 5};
        // Both bars get the same band id and view mode, so their differing sizes come from the
        // class alone.
        ASSERT_EQ(S_OK, band->GetBandInfo(7, 0, &info));
        EXPECT_EQ(c.min.x, info.ptMinSize.x);
        EXPECT_EQ(c.min.y, info.ptMinSize.y);
        EXPECT_EQ(c.max.x, info.ptMaxSize.x);
        EXPECT_EQ(c.max.y, info.ptMaxSize.y);
        EXPECT_EQ(c.integral.x, info.ptIntegral.x);
        EXPECT_EQ(c.integral.y, info.ptIntegral.y);
        EXPECT_EQ(0, info.ptActual.x);
        EXPECT_EQ(0, info.ptActual.y);
        EXPECT_EQ(std::u16string(u"テンゾ英和！翻訳バー"), std::u16string(info.wszTitle));
        EXPECT_EQ(DBIMF_VARIABLEHEIGHT, info.dwModeFlags);
        // Clearing the bit is how a band tells its host that it supplies no background colour; the
        // host then uses its default.
        EXPECT_EQ(0u, info.dwMask & DBIM_BKCOLOR);
        // Only what the mask asks for is filled.
        DESKBANDINFO titleOnly{};
        titleOnly.dwMask = DBIM_TITLE;
        // DBIM_MINSIZE is not in this mask, so the 9 must survive the call.
        titleOnly.ptMinSize = {9, 9};
        ASSERT_EQ(S_OK, band->GetBandInfo(7, 0, &titleOnly));
        EXPECT_EQ(9, titleOnly.ptMinSize.x);
        EXPECT_EQ(E_POINTER, band->GetBandInfo(7, 0, nullptr));

        // The host stores a band by its class, so GetClassID must return the CLSID it was created
        // with. S_FALSE from IsDirty means there is nothing to save.
        ComPtr<IPersistStream> persist = Ask<IPersistStream>(band.Get());
        ASSERT_TRUE(persist);
        CLSID clsid{};
        EXPECT_EQ(S_OK, persist->GetClassID(&clsid));
        EXPECT_EQ(*c.clsid, clsid);
        EXPECT_EQ(S_FALSE, persist->IsDirty());
    }
}

TEST_F(BandObjectsTest, EachBandServesItsOwnDefaultInterface) {
    ComPtr<IUnknown> vertical = Create(CLSID_TranslationVBand);
    ComPtr<IUnknown> horizontal = Create(CLSID_TranslationHBand);
    EXPECT_FALSE(Ask<ITranslationHBand>(vertical.Get()));
    EXPECT_TRUE(Ask<ITranslationVBand>(vertical.Get()));
    EXPECT_TRUE(Ask<IPiloTranslationBar>(vertical.Get()));
    EXPECT_FALSE(Ask<ITranslationVBand>(horizontal.Get()));
    EXPECT_TRUE(Ask<ITranslationHBand>(horizontal.Get()));
    // One object behind every interface.
    for (IUnknown* band : {vertical.Get(), horizontal.Get()}) {
        // COM's identity rule: asking any interface for IUnknown must give the same pointer. The
        // raw comparison is valid because Create itself asked for IID_IUnknown.
        EXPECT_EQ(band, Ask<IUnknown>(Ask<IDockingWindow>(band).Get()).Get());
        EXPECT_EQ(band, Ask<IUnknown>(Ask<IObjectWithSite>(band).Get()).Get());
    }
    ComPtr<ISupportErrorInfo> errors = Ask<ISupportErrorInfo>(vertical.Get());
    EXPECT_EQ(S_OK, errors->InterfaceSupportsErrorInfo(IID_ITranslationVBand));
    // The band serves IPiloTranslationBar, as shown above, but reports rich errors only for its
    // own default interface, so the two answers differ on purpose.
    EXPECT_EQ(S_FALSE, errors->InterfaceSupportsErrorInfo(IID_IPiloTranslationBar));
}

TEST_F(BandObjectsTest, ABandTakesItsWindowFromItsSite) {
    ComPtr<IUnknown> band = Create(CLSID_TranslationVBand);
    ComPtr<IObjectWithSite> withSite = Ask<IObjectWithSite>(band.Get());
    ComPtr<IDeskBand> desk = Ask<IDeskBand>(band.Get());
    // Not null, so that the null found after GetWindow must have been written by the band.
    HWND window = reinterpret_cast<HWND>(1);
    // No window yet: showing is a no-op.
    EXPECT_EQ(S_OK, desk->ShowDW(TRUE));
    EXPECT_EQ(S_OK, desk->GetWindow(&window));
    EXPECT_EQ(nullptr, window);
    ComPtr<IUnknown> site;
    EXPECT_EQ(E_FAIL, withSite->GetSite(IID_IUnknown, site.ReleaseAndGetVoidAddressOf()));

    // A site that yields no window is refused by SetSite, since the band has nowhere to appear.
    auto windowless = MakeComObject<FakeSite>(false);
    EXPECT_EQ(E_FAIL, withSite->SetSite(static_cast<IOleWindow*>(windowless.Get())));
    auto hostSite = MakeComObject<FakeSite>();
    ASSERT_EQ(S_OK, withSite->SetSite(static_cast<IOleWindow*>(hostSite.Get())));
    EXPECT_EQ(S_OK, desk->GetWindow(&window));
    // The fake's window handle is its own address, so equality proves that the handle came from
    // this very site.
    EXPECT_EQ(reinterpret_cast<HWND>(static_cast<FakeSite*>(hostSite.Get())), window);
    EXPECT_EQ(S_OK, withSite->GetSite(IID_IUnknown, site.ReleaseAndGetVoidAddressOf()));
    EXPECT_TRUE(site);
    EXPECT_EQ(E_POINTER, desk->GetWindow(nullptr));
    EXPECT_EQ(S_OK, desk->CloseDW(0));
    // A closed band still answers S_OK, with a null window, just as it did before it had a site.
    EXPECT_EQ(S_OK, desk->GetWindow(&window));
    EXPECT_EQ(nullptr, window);
    EXPECT_EQ(S_OK, withSite->SetSite(nullptr));
}

// ---------------------------------------------------------------- command objects

TEST_F(BandObjectsTest, ExecShowsTheBandOfTheSitesBrowserOnly) {
    auto browser = MakeComObject<FakeBrowser>();
    ComPtr<IUnknown> button = Create(CLSID_TranslationHToolButton);
    ComPtr<IOleCommandTarget> target = Ask<IOleCommandTarget>(button.Get());
    // Without a site: S_OK, nothing shown.
    EXPECT_EQ(S_OK, target->Exec(nullptr, 0, 0, nullptr, nullptr));
    EXPECT_TRUE(browser->shown.empty());

    auto site = MakeComObject<FakeSite>();
    // The button reaches the browser through the site's services, here a single entry for
    // IID_IWebBrowserApp. It is in place before SetSite, so the lookup works whether it is made
    // then or at Exec.
    site->services->entries.push_back({IID_IWebBrowserApp, ComPtr<IUnknown>(static_cast<IUnknown*>(browser.Get()))});
    ComPtr<IObjectWithSite> withSite = Ask<IObjectWithSite>(button.Get());
    EXPECT_EQ(S_OK, withSite->SetSite(static_cast<IOleWindow*>(site.Get())));
    EXPECT_EQ(S_OK, target->Exec(nullptr, 0, 0, nullptr, nullptr));
    // Exactly one entry: the Exec made before there was a site added nothing, and the horizontal
    // button shows the horizontal band.
    EXPECT_EQ((std::vector<std::u16string>{kHorizontalShown}), browser->shown);

    // SetSite(NULL) lets the browser go.
    EXPECT_EQ(S_OK, withSite->SetSite(nullptr));
    EXPECT_EQ(S_OK, target->Exec(nullptr, 0, 0, nullptr, nullptr));
    EXPECT_EQ(1u, browser->shown.size());
    ComPtr<IUnknown> none;
    EXPECT_EQ(E_FAIL, withSite->GetSite(IID_IUnknown, none.ReleaseAndGetVoidAddressOf()));
    // No site is set at this point, yet the answer is E_POINTER and not E_FAIL, so the null output
    // is checked first.
    EXPECT_EQ(E_POINTER, withSite->GetSite(IID_IUnknown, nullptr));
}

TEST_F(BandObjectsTest, QueryStatusSetsOnlyTheFirstCommand) {
    ComPtr<IOleCommandTarget> target = Ask<IOleCommandTarget>(Create(CLSID_TranslationVToolButton).Get());
    // 77 marks an entry as untouched.
    OLECMD commands[3] = {{1, 77}, {2, 77}, {3, 77}};
    // With a count of 0 the array must not be written, even though a valid one is passed.
    EXPECT_EQ(S_OK, target->QueryStatus(nullptr, 0, commands, nullptr));
    EXPECT_EQ(77u, commands[0].cmdf);
    EXPECT_EQ(S_OK, target->QueryStatus(nullptr, 3, commands, nullptr));
    // The flags are assigned, not merged into what was there: 77 | 2 would give 79.
    EXPECT_EQ(2u, commands[0].cmdf);
    EXPECT_EQ(77u, commands[1].cmdf);
    EXPECT_EQ(77u, commands[2].cmdf);
}

TEST_F(BandObjectsTest, AContextMenuCommandFindsTheFramesTopLevelBrowserOnce) {
    auto top = MakeComObject<FakeBrowser>();
    auto other = MakeComObject<FakeBrowser>();
    ComPtr<ITenzoIEContextMenuCommand> command =
        Ask<ITenzoIEContextMenuCommand>(Create(CLSID_TranslationVToolButton).Get());
    // No window, or a window without a document: nothing found, still S_OK.
    EXPECT_EQ(S_OK, command->DoContextMenuCommand(nullptr));
    auto bare = MakeComObject<FakePageWindow>();
    EXPECT_EQ(S_OK, command->DoContextMenuCommand(static_cast<IDispatch*>(bare.Get())));

    // The frame's window leads to top, so the command can find the browser without ever having
    // been given a site.
    ComPtr<FakePageWindow> frame = FrameWindowOf(top.Get());
    EXPECT_EQ(S_OK, command->DoContextMenuCommand(static_cast<IDispatch*>(frame.Get())));
    EXPECT_EQ((std::vector<std::u16string>{kVerticalShown}), top->shown);
    // A browser once found stays, whatever window comes next.
    ComPtr<FakePageWindow> elsewhere = FrameWindowOf(other.Get());
    EXPECT_EQ(S_OK, command->DoContextMenuCommand(static_cast<IDispatch*>(elsewhere.Get())));
    // The second call was given a window leading to the other browser, yet top goes from 1 entry
    // to 2 and the other stays empty.
    EXPECT_EQ(2u, top->shown.size());
    EXPECT_TRUE(other->shown.empty());
    // Through its dispatch too, as a page's script calls it.
    DISPID id = 0;
    // GetIDsOfNames takes names through a non-const pointer type, hence the cast on the literal.
    LPOLESTR name = const_cast<LPOLESTR>(u"DoContextMenuCommand");
    ASSERT_EQ(S_OK, command->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
    // The id started at 0, so the lookup must have written 1.
    EXPECT_EQ(1, id);
}

TEST_F(BandObjectsTest, BothButtonsAnswerSafetyAlike) {
    // One call on the safety interface and the state expected after it. The steps run in order on
    // one object, so each starts from the options the previous one left.
    struct Step {
        const char* what;
        IID riid;
        bool set;
        DWORD mask, enabled;
        HRESULT result;
        DWORD supportedAfter, enabledAfter;
    };
    // The mask picks the bits to change: from 3, mask 1 with enabled 0 gives (3 & ~1) | 0 = 2.
    // Mask 4 lies outside the supported 3, so the call fails and 2 stays. Options set through one
    // interface are read back through IDispatch, so the object keeps a single set for both.
    const Step steps[] = {
        {"fresh", IID_IDispatch, false, 0, 0, S_OK, 3, 0},
        {"set both", IID_ITenzoIEContextMenuCommand, true, 3, 3, S_OK, 3, 3},
        {"clear one", IID_IDispatch, true, 1, 0, S_OK, 3, 2},
        {"a bit outside", IID_IDispatch, true, 4, 4, E_FAIL, 3, 2},
        {"an interface not served", IID_ITranslationHBand, true, 1, 1, E_NOINTERFACE, 3, 2},
        {"asked for an interface not served", IID_ITranslationHBand, false, 0, 0, E_NOINTERFACE, 0, 0},
    };
    for (const CLSID* clsid : {&CLSID_TranslationHToolButton, &CLSID_TranslationVToolButton}) {
        // A new object for each class, so "fresh" starts with no option enabled.
        ComPtr<IObjectSafety> safety = Ask<IObjectSafety>(Create(*clsid).Get());
        ASSERT_TRUE(safety);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            // Neither 9 is an expected value. In the last step both must become 0, so a refused
            // query clears its outputs.
            DWORD supported = 9, enabled = 9;
            if (step.set) {
                EXPECT_EQ(step.result, safety->SetInterfaceSafetyOptions(step.riid, step.mask, step.enabled));
                // Reads back through IDispatch whatever interface the step named, because a step
                // that names one not served could not be read through it.
                ASSERT_EQ(S_OK, safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled));
            } else {
                EXPECT_EQ(step.result, safety->GetInterfaceSafetyOptions(step.riid, &supported, &enabled));
            }
            EXPECT_EQ(step.supportedAfter, supported);
            EXPECT_EQ(step.enabledAfter, enabled);
        }
        ComPtr<ISupportErrorInfo> errors = Ask<ISupportErrorInfo>(safety.Get());
        EXPECT_EQ(S_OK, errors->InterfaceSupportsErrorInfo(IidOf<IOleCommandTarget>()));
        // The object serves IObjectSafety, but only IOleCommandTarget is declared as a source of
        // rich errors.
        EXPECT_EQ(S_FALSE, errors->InterfaceSupportsErrorInfo(IidOf<IObjectSafety>()));
    }
}

// ---------------------------------------------------------------- the module

TEST_F(BandObjectsTest, ClassObjectsAndTheModulesLock) {
    // Not null, so the check after the failed call proves that the output was cleared.
    void* object = reinterpret_cast<void*>(0x1);
    // An interface's id stands in for a CLSID that no table entry has.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, GetBarClassObject(IID_IPiloTranslationBar, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);

    // One class object per class, kept.
    ComPtr<IClassFactory> first, second;
    ASSERT_EQ(S_OK, GetBarClassObject(CLSID_TranslationHBand, IID_IClassFactory, first.ReleaseAndGetVoidAddressOf()));
    ASSERT_EQ(S_OK, GetBarClassObject(CLSID_TranslationHBand, IID_IClassFactory, second.ReleaseAndGetVoidAddressOf()));
    EXPECT_EQ(first.Get(), second.Get());

    // Both class object pointers are still held here, so a class object does not count as a lock.
    // The count belongs to the whole process: an object leaked by an earlier test would fail this
    // line.
    EXPECT_EQ(S_OK, CanUnloadBarNow());
    {
        // The band carries a BarModuleLock as a member. Leaving the block releases the last
        // reference, and the destructor brings the count back to 0.
        ComPtr<IUnknown> band = Create(CLSID_TranslationVBand);
        EXPECT_EQ(S_FALSE, CanUnloadBarNow());
    }
    EXPECT_EQ(S_OK, CanUnloadBarNow());
    {
        ComPtr<IUnknown> button = Create(CLSID_TranslationHToolButton);
        EXPECT_EQ(S_FALSE, CanUnloadBarNow());
    }
    EXPECT_EQ(S_OK, CanUnloadBarNow());
}

}  // namespace
}  // namespace mv::browserbar::module

/*
 * Starts other programs of the suite as COM objects and has them show themselves. Each path turns
 * a ProgID into a class, creates the object and asks it for the interface it needs. The
 * preferences editor has two routes, chosen by whether the launcher's ProgID is registered; the
 * tip of the day has one.
 */
#include "clientbase/engine/suite_launch.h"

#include "clientbase/engine/engine_access_errors.h"
#include "interfaces/suite_components.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::client {

namespace {

constexpr DWORD kAnyContext = CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_INPROC_SERVER;

void ThrowIfFailed(HRESULT result) {
    if (FAILED(result)) throw result;
}

bool FindClass(const char* progId, CLSID& clsid) {
    return SUCCEEDED(CLSIDFromProgID(ToWide(progId, CP_ACP).c_str(), &clsid));
}

// The object of an applet's ProgID, with the creation errors of applets.
ComPtr<IUnknown> CreateApplet(const char* progId) {
    CLSID clsid{};
    if (!FindClass(progId, clsid)) throw AppletCreationError_CannotBeFound{{""}};
    ComPtr<IUnknown> applet;
    if (FAILED(CoCreateInstance(clsid, nullptr, kAnyContext, IidOf<IUnknown>(), applet.ReleaseAndGetVoidAddressOf())) ||
        !applet)
        throw AppletCreationError_CannotBeStarted{{""}};
    return applet;
}

// The caller names the HRESULT for an absent interface, since the two users report it differently:
// E_OUTOFMEMORY for the preferences editor, E_NOINTERFACE for the tip.
template <class T>
ComPtr<T> Query(IUnknown* object, HRESULT missing) {
    ComPtr<T> facet;
    if (FAILED(object->QueryInterface(IidOf<T>(), facet.ReleaseAndGetVoidAddressOf())) || !facet) throw missing;
    return facet;
}

}  // namespace

void ShowCommonPreferencesEditor() {
    CLSID launcherClass{};
    // Only a launcher whose class is not found leads to the direct route below. One that is
    // registered but fails to start or launch throws, with no second try through the editor's own
    // class.
    if (FindClass(kLauncherProgID, launcherClass)) {
        ComPtr<IComponentLauncher> launcher;
        ThrowIfFailed(CoCreateInstance(launcherClass, nullptr, kAnyContext, IidOf<IComponentLauncher>(),
                                       launcher.ReleaseAndGetVoidAddressOf()));
        if (!launcher) throw E_OUTOFMEMORY;
        const Bstr target{std::u16string_view(ToWide(kCommonPreferencesEditorProgID, CP_ACP))};
        ThrowIfFailed(launcher->SetTarget(target.Get()));
        const Bstr empty{std::u16string_view()};
        ThrowIfFailed(launcher->Launch(0, empty.Get(), empty.Get()));
        return;
    }
    ComPtr<IUnknown> editor = CreateApplet(kCommonPreferencesEditorProgID);
    ComPtr<ITenzoAppletInterface> applet = Query<ITenzoAppletInterface>(editor.Get(), E_OUTOFMEMORY);
    const Bstr empty{std::u16string_view()};
    ThrowIfFailed(applet->Command(0, empty.Get(), empty.Get()));
}

void ShowTipOfTheDay(const std::u16string& applicationName) {
    ComPtr<IUnknown> object = CreateApplet(kTipOfTheDayProgID);
    ComPtr<ITipOfTheDay> tip = Query<ITipOfTheDay>(object.Get(), E_NOINTERFACE);
    const Bstr name{std::u16string_view(applicationName)};
    // Show takes no argument, so the name must be in place first.
    ThrowIfFailed(tip->SetApplicationName(name.Get()));
    ThrowIfFailed(tip->Show());
}

}  // namespace mv::client

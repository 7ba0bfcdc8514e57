/*
 * Starts the dictionary browser of the current engine when it is first asked for, and keeps it in
 * step with engine changes. SetEngine takes the program IDs from the engine's specification,
 * GetBrowser creates and sets up the object, and Close hides and releases it. Calls to the browser
 * go through a short-lived DictionaryBrowserInterfaces, which holds the two interface generations
 * for the length of a scope. Set-up failures are tolerated, while failures to show or hide the
 * window are thrown.
 */
#include "clientbase/engine/dictionary_browser_link.h"

#include "clientbase/engine/translation_engine_object_suite.h"
#include "interfaces/suite_components.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::client {

namespace {

Bstr AnsiBstr(const std::string& text) { return Bstr(std::u16string_view(ToWide(text, CP_ACP))); }

void ThrowIfFailed(HRESULT result) {
    if (FAILED(result)) throw result;
}

// Each set-up step on its own: a failure, a missing interface included,
// only skips that step.
template <class Step>
void Tolerated(Step step) {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace

DictionaryBrowserInterfaces::DictionaryBrowserInterfaces(IDispatch* browser) : browser_(browser) {
    if (!browser_) return;
    // A successful query adds a reference, which the destructor gives back. A failed one is reset
    // to null so that the destructor and the callers' tests skip it.
    if (FAILED(browser_->QueryInterface(IidOf<IDictionaryBrowser>(), reinterpret_cast<void**>(&first_)))) first_ = nullptr;
    if (FAILED(browser_->QueryInterface(IidOf<IDictionaryBrowser2>(), reinterpret_cast<void**>(&second_))))
        second_ = nullptr;
}

DictionaryBrowserInterfaces::~DictionaryBrowserInterfaces() {
    if (second_) second_->Release();
    if (first_) first_->Release();
}

void DictionaryBrowserInterfaces::SendPreferencesAndTexts(IDispatch* preferences, const std::u16string& sourceText,
                                                          const std::u16string& userText) {
    if (!second_) throw E_NOINTERFACE;
    Bstr source{std::u16string_view(sourceText)};
    Bstr user{std::u16string_view(userText)};
    ThrowIfFailed(second_->EditUserDictionaryEntry(preferences, source.Get(), user.Get()));
}

DictionaryBrowserLink::~DictionaryBrowserLink() = default;

ComPtr<IDispatch> DictionaryBrowserLink::GetBrowser() {
    // With no program ID there is nothing to start, and the caller gets a null pointer instead of
    // an exception.
    if (!browser_ && !browserProgId_.empty()) {
        ComPtr<IUnknown> applet = CreateAppletByProgID(browserProgId_);
        ComPtr<IDispatch> browser;
        if (FAILED(applet->QueryInterface(IidOf<IDispatch>(), browser.ReleaseAndGetVoidAddressOf())) || !browser) {
            throw AppletCreationError_CannotBeStarted{{"Dictionary Browser"}};
        }
        // Kept before the set-up steps, so a browser that refuses some of them is still used and
        // not created again at the next call.
        browser_ = browser;
        const DictionaryBrowserHost host = host_ ? host_() : DictionaryBrowserHost{};
        DictionaryBrowserInterfaces interfaces(browser_.Get());
        Tolerated([&] {
            if (!interfaces.Second()) throw E_NOINTERFACE;
            ThrowIfFailed(interfaces.Second()->SetPreferenceLocation(AnsiBstr("Merovance").Get(),
                                                                     AnsiBstr(host.applicationName).Get(),
                                                                     AnsiBstr("DictionaryBrowser Preferences").Get()));
        });
        Tolerated([&] {
            if (!interfaces.Second()) throw E_NOINTERFACE;
            ThrowIfFailed(interfaces.Second()->SetOwnerWindow(host.ownerWindow));
        });
        Tolerated([&] {
            if (!interfaces.First()) throw E_NOINTERFACE;
            ThrowIfFailed(interfaces.First()->SetApplicationName(AnsiBstr(host.displayName).Get()));
        });
    }
    return browser_;
}

void DictionaryBrowserLink::SetEngine(const EngineSpecWrapper& spec, IDispatch* engine) {
    const std::string browserProgId = spec.IsEmpty() ? std::string() : spec.DictionaryBrowserProgIDA();
    editorProgId_ = spec.IsEmpty() ? std::string() : spec.UserDictionaryEditorProgIDA();
    // Asked before the old browser is released below, since its window state cannot be read
    // afterwards.
    const bool wasVisible = IsBrowserVisible();
    bool changed = false;
    if (browserProgId != browserProgId_) {
        browserProgId_ = browserProgId;
        changed = true;
        // Only a browser already in use is replaced at once; otherwise creation waits for
        // GetBrowser. The new ID must be stored and the old object released first, as GetBrowser
        // reads the one and creates only without the other.
        if (browser_) {
            browser_.Reset();
            GetBrowser();
        }
    }
    // Runs even when the program ID is unchanged, because two engines may share a browser. The
    // newer interface is preferred, and a refusal is ignored.
    if (browser_) {
        Tolerated([&] {
            DictionaryBrowserInterfaces interfaces(browser_.Get());
            if (interfaces.Second()) {
                ThrowIfFailed(interfaces.Second()->SetEngine(engine));
            } else if (interfaces.First()) {
                ThrowIfFailed(interfaces.First()->SetTranslationEngine(engine));
            }
        });
    }
    // Only a replaced browser has to be shown again; an unchanged one kept its window. With an
    // empty new ID there is no browser left to show.
    if (wasVisible && changed && browser_) {
        DictionaryBrowserInterfaces interfaces(browser_.Get());
        if (!interfaces.Second()) throw E_NOINTERFACE;
        ThrowIfFailed(interfaces.Second()->ShowWindow(1));
    }
}

bool DictionaryBrowserLink::IsBrowserVisible() {
    if (!browser_) return false;
    DictionaryBrowserInterfaces interfaces(browser_.Get());
    // A browser that cannot be asked counts as hidden, so SetEngine will not reopen it.
    if (!interfaces.Second()) return false;
    LONG shown = 0;
    if (FAILED(interfaces.Second()->IsWindowShown(&shown))) return false;
    return shown != 0;
}

void DictionaryBrowserLink::Close(bool forget) {
    if (browser_) {
        {
            // The inner scope releases the interfaces before the browser itself is let go. If
            // hiding fails, the exception leaves the browser and both IDs as they were.
            DictionaryBrowserInterfaces interfaces(browser_.Get());
            if (!interfaces.Second()) throw E_NOINTERFACE;
            ThrowIfFailed(interfaces.Second()->ShowWindow(0));
        }
        browser_.Reset();
    }
    // Without forget the IDs stay, and the next GetBrowser starts the same browser again.
    if (forget) {
        browserProgId_.clear();
        editorProgId_.clear();
    }
}

DictionaryBrowserLink& GetDictionaryBrowserLink() {
    // Created at the first call and shared by the whole process.
    static DictionaryBrowserLink link;
    return link;
}

}  // namespace mv::client

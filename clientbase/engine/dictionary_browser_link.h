#pragma once
// The process's link to the dictionary browser that the current engine's
// specification names: the browser object is made on first use and told
// where its preferences live, which window owns it and which program uses
// it; it follows the engine when the user switches, and is replaced (and
// shown again when it was shown) when the new engine names another browser.
// A browser may offer either of its two interfaces or neither: talking to it
// is then skipped, never an error, except showing and hiding.

#include <functional>
#include <string>

#include "clientbase/engine/engine_locator_wrapper.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

struct IDictionaryBrowser;
struct IDictionaryBrowser2;

namespace mv::client {

// What the browser is told about the program using it.
struct DictionaryBrowserHost {
    std::string applicationName;  // names its preference key, as in PrefFile
    std::string displayName;      // in the user-interface language, ANSI code page
    LONG ownerWindow = 0;         // the program's main window, 0 for none
};

// A browser object with its two interfaces (either may be missing), for the
// length of one operation.
class DictionaryBrowserInterfaces {
public:
    explicit DictionaryBrowserInterfaces(IDispatch* browser);
    ~DictionaryBrowserInterfaces();
    DictionaryBrowserInterfaces(const DictionaryBrowserInterfaces&) = delete;
    DictionaryBrowserInterfaces& operator=(const DictionaryBrowserInterfaces&) = delete;

    IDictionaryBrowser* First() const { return first_; }
    IDictionaryBrowser2* Second() const { return second_; }

    // Opens a user-dictionary entry in the browser: E_NOINTERFACE without
    // the second interface, a failing call's HRESULT thrown.
    void SendPreferencesAndTexts(IDispatch* preferences, const std::u16string& sourceText,
                                 const std::u16string& userText);

private:
    ComPtr<IDispatch> browser_;
    IDictionaryBrowser* first_ = nullptr;
    IDictionaryBrowser2* second_ = nullptr;
};

class DictionaryBrowserLink {
public:
    DictionaryBrowserLink() = default;
    ~DictionaryBrowserLink();
    DictionaryBrowserLink(const DictionaryBrowserLink&) = delete;
    DictionaryBrowserLink& operator=(const DictionaryBrowserLink&) = delete;

    // The program tells who it is; asked each time a browser is made.
    void SetHostProvider(std::function<DictionaryBrowserHost()> provider) { host_ = std::move(provider); }

    // The browser (a reference for the caller), made first when needed; null
    // without a browser ProgID. The creation errors of CreateAppletByProgID
    // pass on.
    ComPtr<IDispatch> GetBrowser();
    // The engine's browser and user-dictionary editor; a new browser ProgID
    // replaces the browser object (shown again when it was shown); the
    // engine is handed over where the browser takes it.
    void SetEngine(const EngineSpecWrapper& spec, IDispatch* engine);
    bool IsBrowserVisible();
    // Hides and lets go of the browser; with forget, also the ProgIDs.
    void Close(bool forget);

    bool HasBrowser() const { return static_cast<bool>(browser_); }
    const std::string& BrowserProgID() const { return browserProgId_; }
    const std::string& UserDictionaryEditorProgID() const { return editorProgId_; }

private:
    ComPtr<IDispatch> browser_;
    std::string browserProgId_;
    std::string editorProgId_;
    std::function<DictionaryBrowserHost()> host_;
};

// The process's link, made empty on first use.
DictionaryBrowserLink& GetDictionaryBrowserLink();

}  // namespace mv::client

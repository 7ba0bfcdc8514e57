// Web and mail translation through our proxies: the state words the settings
// page reads every second, the four switches through the configuration
// components, and the page's other small states.
//
// A state read resets a switch-on only when this process saw the proxy run
// and it has stopped since, or when no switch-on of this process is younger
// than kStartGrace: a proxy that takes a few seconds to start is not switched
// off behind the user's back.

#include <unistd.h>

#include <chrono>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/component_list.h"
#include "addinsetup/ie_menu_ext_list.h"
#include "addinsetup/local_data_folder.h"
#include "clientbase/appbase/shared_pref_files.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/com_error_message.h"
#include "platform/win32/errors.h"
#include "platform/win32/registry.h"
#include "platform/win32/sync.h"

namespace mv::addinsetup {

namespace {

constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr char kRunControlKey[] = "Software\\Merovance\\TenzoRunControl";
constexpr char kWebProxyKey[] = "Software\\Merovance\\PiloWebProxy\\V4";
constexpr char kWebProxyMutex[] = "PiloTQWebProxyServer";
constexpr char kMailProxyMutex[] = "PiloMailProxy";
constexpr char kWebApplet[] = "PiloTQWebConfigure.Application";
constexpr char kMailApplet[] = "PiloTQMailConfigure.Application";
constexpr char kBarComponent[] = "TenzoIEAddin.PiloIEToolbar";
constexpr char kPrefsEditor[] = "PiloTXPrefsEditor.Application";
constexpr char kSpeechAgent[] = "TenzoAgent.TenzoSpeech";
// Milliseconds, the unit of NowMs.
constexpr std::int64_t kStartGrace = 10000;

// The steady clock does not jump when the system time is changed. Its values are compared only
// within this process, and 0 in a switch-on field means that no switch-on is pending.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Both raise RegistryEntryNotFound when the key cannot be had.
void WriteEnableDHTML(DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kWebProxyKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        throw mv::client::RegistryEntryNotFound();
    }
    // Any value other than 1 is stored as 0.
    value = value == 1 ? 1 : 0;
    RegSetValueExA(key, "EnableDHTML", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

// Leaves value untouched on failure. With dwordOnly false, a value of another type is accepted as
// long as it fits in four bytes; the zeroed buffer fills up shorter data. The bytes are joined
// lowest first, so 01 00 00 00 reads as 1.
bool ReadDWordValue(const char* subKey, const char* name, DWORD& value, bool dwordOnly) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    BYTE data[4] = {};
    DWORD size = sizeof data;
    const LONG result = RegQueryValueExA(key, name, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (dwordOnly && type != REG_DWORD)) return false;
    value = static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 | static_cast<DWORD>(data[2]) << 16 |
            static_cast<DWORD>(data[3]) << 24;
    return true;
}

// Whether a reset of an on-value is due (see the file's comment).
bool ResetDue(std::int64_t switchedOn, bool seenRunning) {
    // With a switch-on at 5000, a read at 12000 finds 7000 ms gone and keeps the value; from 15000
    // on the reset is due. A proxy already seen running gets no grace, nor does an on-value that
    // this process did not set.
    return seenRunning || switchedOn == 0 || NowMs() - switchedOn >= kStartGrace;
}

}  // namespace

bool SetRunControlValue(const char* name, int flag) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kRunControlKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD value = flag == 1 ? 1 : 0;
    const bool written =
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

int CPiloAddinSetupDoc::IsInstanceRunning(const std::string& mutexName) {
    // Opening, unlike creating, does not bring the mutex into being, so the probe cannot make a
    // stopped proxy look alive. Any failure to open counts as not running.
    HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, mutexName.c_str());
    if (!mutex) return 0;
    // A handle kept open here would keep the mutex in existence after the proxy has ended, and the
    // proxy would seem to run on.
    CloseHandle(mutex);
    return 1;
}

namespace {

int AppletMutexHeld(CPiloAddinSetupDoc& doc, const char* name, UINT message) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    // The last error has to be read directly after CreateMutexA, since an existing mutex also
    // yields a valid handle and only the error tells the two apart. A mutex that cannot be created
    // counts as not held.
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        doc.ShowMessage(message, MB_ICONEXCLAMATION);
        CloseHandle(mutex);
        return 1;
    }
    if (mutex) {
        ReleaseMutex(mutex);
        // Closing the handle removes the name again, so the configuration applet does not find it
        // taken by us.
        CloseHandle(mutex);
    }
    return 0;
}

}  // namespace

// These two are more than queries: when the applet is running they show a message box, so their
// callers add none.
int CPiloAddinSetupDoc::IsWebConfigureRunning() { return AppletMutexHeld(*this, "PiloTQWebConfigure", 20029); }
int CPiloAddinSetupDoc::IsMailConfigureRunning() { return AppletMutexHeld(*this, "PiloTQPop3Configure", 20030); }

// Bit 1 means the configuration component is present, bit 2 that translation is on and its proxy
// runs, and 128 that browserType_ is 1. All three together give 131. Reading can also write: a
// missing value is created as 0 and a stale on-value is reset.
DWORD CPiloAddinSetupDoc::GetWebTranslationState() {
    DWORD state = IsProgIDServerPresent(std::string(kWebApplet)) ? 1 : 0;
    const bool running = IsInstanceRunning(kWebProxyMutex) != 0;
    // Remembered across reads: once the proxy has been seen, its disappearance means it stopped,
    // not that it is still starting.
    if (running) webSeenRunning_ = true;
    if (browserType_ == 1) {
        DWORD enabled = 0;
        if (!ReadDWordValue(kWebProxyKey, "EnableDHTML", enabled, true)) {
            WriteEnableDHTML(0);
            return state | 128;
        }
        // Both are needed. During the grace period the value is already 1 but the state still
        // reads as off.
        if (enabled == 1 && running) return state | 2 | 128;
        if (enabled == 1 && ResetDue(webSwitchedOn_, webSeenRunning_)) {
            WriteEnableDHTML(0);
            SetRunControlValue("WebProxyServer", 0);
            // Cleared so that an earlier run does not cancel the grace of the next switch-on.
            webSeenRunning_ = false;
        }
        return state | 128;
    }
    DWORD on = 0;
    // Unlike EnableDHTML, this value may have another registry type, and any non-zero number
    // counts as on.
    if (!ReadDWordValue(kRunControlKey, "WebProxyServer", on, false)) {
        SetRunControlValue("WebProxyServer", 0);
    } else if (on != 0) {
        if (running) {
            state |= 2;
        } else if (ResetDue(webSwitchedOn_, webSeenRunning_)) {
            SetRunControlValue("WebProxyServer", 0);
            webSeenRunning_ = false;
        }
    }
    return state;
}

// Follows the same rules as the web state for browser types other than 1, with the mail proxy's
// own mutex, value and fields; bit 128 is not used.
DWORD CPiloAddinSetupDoc::GetMailTranslationState() {
    DWORD state = IsProgIDServerPresent(std::string(kMailApplet)) ? 1 : 0;
    const bool running = IsInstanceRunning(kMailProxyMutex) != 0;
    if (running) mailSeenRunning_ = true;
    DWORD on = 0;
    if (!ReadDWordValue(kRunControlKey, "Pop3ProxyServer", on, false)) {
        SetRunControlValue("Pop3ProxyServer", 0);
    } else if (on != 0) {
        if (running) {
            state |= 2;
        } else if (ResetDue(mailSwitchedOn_, mailSeenRunning_)) {
            SetRunControlValue("Pop3ProxyServer", 0);
            mailSeenRunning_ = false;
        }
    }
    return state;
}

namespace {

// The switches' frame: the component asked, the answer shown. Returns the
// component (null when it could not be had) with `result` set; a failed
// call counts as refused without a message.
std::unique_ptr<ProxyConfigure> AskProxy(CPiloAddinSetupDoc& doc, const ProxyConfigureFactory& factory,
                                         ProxyKind kind, int on, long& result) {
    // Set before the early returns, so a missing factory or component never looks like an accepted
    // switch, which is 0.
    result = -1;
    if (!factory) return nullptr;
    std::unique_ptr<ProxyConfigure> component = factory(kind);
    if (!component) return nullptr;
    std::string message;
    long answer = 0;
    const HRESULT hr = component->PutRunning(on, message, answer);
    const char* label = kind == ProxyKind::kWeb ? "CTQWebConfigueUtils::PutRunning()" : "CTQPop3ConfigueUtils::PutRunning()";
    if (FAILED(hr)) {
        std::string text;
        mv::applet::FormatComErrorMessage(component->ErrorObject(), component->ErrorInterface(), hr, label, text);
        mv::applet::ShowAppletMessage(text, mv::applet::kClientErrorCaption,
                                      mv::applet::MB_SYSTEMMODAL | mv::applet::MB_ICONERROR);
        // With the text emptied and the answer at -1, the code below shows no second box and opens
        // no configuration, yet the caller still sees a refusal.
        message.clear();
        answer = -1;
    }
    if (doc.dialogs()) doc.dialogs()->BringToFront();
    result = answer;
    if (answer != 0) {
        if (!message.empty()) doc.ShowMessageText(message, MB_ICONEXCLAMATION);
        // An answer of 1 is a refusal that also opens the configuration; other non-zero answers
        // only show their message.
        if (answer == 1) {
            if (kind == ProxyKind::kWeb) {
                doc.ShowWebConfiguration();
            } else {
                doc.ShowMailConfiguration();
            }
        }
    }
    return component;
}

}  // namespace

// Returns 1 on every path, so the return value does not tell whether translation was switched on.
// The hint sent to the views does.
int CPiloAddinSetupDoc::EnableWebTranslation() {
    if (IsWebConfigureRunning()) {
        UpdateAllViews(kHintWebOff);
        return 1;
    }
    long result = 0;
    if (browserType_ == 1) {
        // Here the value is written before the component is asked and taken back if it refuses.
        // The time is set along with it, so that a state read during the call finds a fresh
        // switch-on and leaves the value alone.
        WriteEnableDHTML(1);
        webSwitchedOn_ = NowMs();
        webSeenRunning_ = false;
        if (!AskProxy(*this, proxyConfigure_, ProxyKind::kWeb, 1, result)) {
            // No component: nothing was switched.
            WriteEnableDHTML(0);
            webSwitchedOn_ = 0;
            return 1;
        }
        if (result != 0) {
            WriteEnableDHTML(0);
            webSwitchedOn_ = 0;
            UpdateAllViews(kHintWebOff);
            return 1;
        }
        SetRunControlValue("WebProxyServer", 1);
        UpdateAllViews(kHintWebOn);
        return 1;
    }
    // For the other browser types nothing is written until the component has agreed, so a refusal
    // needs no undoing.
    if (!AskProxy(*this, proxyConfigure_, ProxyKind::kWeb, 1, result)) return 1;
    if (result != 0) {
        UpdateAllViews(kHintWebOff);
        return 1;
    }
    webSwitchedOn_ = NowMs();
    webSeenRunning_ = false;
    // Kept in the member because DisableWebTranslation later chooses its message by it. Kinds 1
    // and 3 are told something only while the panel is not running, kind 4 in either case.
    netscapeKind_ = ReadNetscapeKind();
    const bool panel = IsInstanceRunning("TenzoNNPanel") != 0;
    if (netscapeKind_ == 1 && !panel) ShowMessage(20052, MB_ICONEXCLAMATION);
    if (netscapeKind_ == 3 && !panel) ShowMessage(20053, MB_ICONEXCLAMATION);
    if (netscapeKind_ == 4) ShowMessage(20048, MB_ICONEXCLAMATION);
    SetRunControlValue("WebProxyServer", 1);
    UpdateAllViews(kHintWebOn);
    return 1;
}

int CPiloAddinSetupDoc::DisableWebTranslation() {
    // The state is read first, which may reset a stale on-value. The applet check, with its
    // message box, is made only when bit 2 is set.
    if (!(GetWebTranslationState() & 2) || IsWebConfigureRunning()) {
        UpdateAllViews(kHintWebOn);
        return 1;
    }
    long result = 0;
    if (!AskProxy(*this, proxyConfigure_, ProxyKind::kWeb, 0, result)) return 1;
    if (result != 0) {
        UpdateAllViews(kHintWebOn);
        return 1;
    }
    // With the time cleared, an on-value found later without a running proxy gets no grace.
    webSwitchedOn_ = 0;
    if (browserType_ == 1) {
        WriteEnableDHTML(0);
        SetRunControlValue("WebProxyServer", 0);
    } else {
        SetRunControlValue("WebProxyServer", 0);
        if (netscapeKind_ == 3 || netscapeKind_ == 4) ShowMessage(20049, MB_ICONEXCLAMATION);
    }
    UpdateAllViews(kHintWebOff);
    return 1;
}

namespace {

// The mail program's account is pointed at the proxy by hand: say so when the component asks.
void TellAboutMailClient(CPiloAddinSetupDoc& doc, ProxyConfigure& component, UINT message) {
    long selected = 0;
    // If the question itself fails, the error box replaces the reminder; the switch has already
    // been made and stays.
    if (FAILED(component.IsNetscapeSelected(selected))) {
        mv::applet::ShowAppletMessage("CTQWebConfigueUtils::IsNetscapeSelected()", "テンゾ英和！ルリズ翻訳",
                                      mv::applet::MB_SYSTEMMODAL | 0x10);
        return;
    }
    // Remove-all runs silent (automation, uninstall): no reminder box then.
    if (selected == 1 && doc.interactive() == 1) doc.ShowMessage(message, MB_ICONEXCLAMATION);
}

}  // namespace

int CPiloAddinSetupDoc::EnableMailTranslation() {
    if (IsMailConfigureRunning()) {
        UpdateAllViews(kHintMailOff);
        return 1;
    }
    long result = 0;
    // The component is kept, unlike in the web switch, because it is asked again below about the
    // mail client.
    auto component = AskProxy(*this, proxyConfigure_, ProxyKind::kMail, 1, result);
    if (!component) return 1;
    if (result != 0) {
        UpdateAllViews(kHintMailOff);
        return 1;
    }
    // The time goes in before the on-value: an on-value without a time would be reset by the next
    // state read if the proxy were not up yet.
    mailSwitchedOn_ = NowMs();
    mailSeenRunning_ = false;
    SetRunControlValue("Pop3ProxyServer", 1);
    TellAboutMailClient(*this, *component, 20050);
    UpdateAllViews(kHintMailOn);
    return 1;
}

int CPiloAddinSetupDoc::DisableMailTranslation() {
    if (!(GetMailTranslationState() & 2) || IsMailConfigureRunning()) {
        UpdateAllViews(kHintMailOn);
        return 1;
    }
    long result = 0;
    // Past this point the proxy must have agreed before the value is cleared; on a refusal the
    // on-value stays as it was.
    auto component = AskProxy(*this, proxyConfigure_, ProxyKind::kMail, 0, result);
    if (!component) return 1;
    if (result != 0) {
        UpdateAllViews(kHintMailOn);
        return 1;
    }
    mailSwitchedOn_ = 0;
    SetRunControlValue("Pop3ProxyServer", 0);
    TellAboutMailClient(*this, *component, 20051);
    UpdateAllViews(kHintMailOff);
    return 1;
}

// Bit 1 means the browser bar can be had, bit 2 that menu entries are registered, so 3 means both.
// The bits are independent of each other.
DWORD CPiloAddinSetupDoc::GetBrowserExtrasState() {
    DWORD state = 0;
    // The bar can be had: its component is registered or its host lies beside us to register it.
    if (IsBarChromiumFound() &&
        (IsProgIDServerPresent(std::string(kBarComponent)) || access(browserBarHost_.c_str(), X_OK) == 0)) {
        state |= 1;
    }
    CIEMenuExtList entries;
    if (entries.HasRegisteredEntries()) state |= 2;
    return state;
}

int CPiloAddinSetupDoc::RemoveIEContextMenu() {
    // While the browser row is running, neither the menu entries nor the bar are touched.
    if (running_.IsRowRunning(running_rows::kBrowser)) return 1;
    CIEMenuExtList entries;
    entries.LoadComponentEntries();
    entries.ReadRegisteredEntries();
    entries.RemoveRegisteredEntries();
    // The entries are the bar's: the bar goes with them.
    return RemoveBrowserBar();
}

// Registration alone is not enough for these two: the class's server path must also name something
// that exists on disk.
int CPiloAddinSetupDoc::IsPrefsEditorPresent() { return IsProgIDServerPresent(std::string(kPrefsEditor)) ? 1 : 0; }
int CPiloAddinSetupDoc::IsSpeechAgentPresent() { return IsProgIDServerPresent(std::string(kSpeechAgent)) ? 1 : 0; }

// Returns 1 only when the agent carried out the command. Without an agent it returns 0 silently; a
// failed command returns 0 after showing the agent's own text.
int CPiloAddinSetupDoc::SpeechAgentCommand(LONG command, const std::string& text) {
    if (!speechAgent_) return 0;
    std::string failure;
    if (SUCCEEDED(speechAgent_->Command(command, text, failure))) return 1;
    mv::applet::ShowAppletMessage(failure, mv::applet::kClientErrorCaption,
                                  mv::applet::MB_SYSTEMMODAL | mv::applet::MB_ICONERROR);
    return 0;
}

}  // namespace mv::addinsetup

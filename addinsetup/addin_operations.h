#pragma once
// What the add-in manager's operations need from outside the document: the
// small dialogs and the main window (a window supplies them; without one the
// operations answer as a cancelled dialog would), the views' hints, the
// office removal object and the proxies' configuration components. Tests put
// their own in place of each.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addinsetup/office_detection.h"
#include "platform/com/unknown.h"
#include "platform/win32/types.h"

namespace mv::addinsetup {

class CIEMenuExtList;
class CPiloAddinSetupDoc;

// The hints the document gives its views about the state to expect.
inline constexpr int kHintMailOn = 32771;
inline constexpr int kHintMailOff = 32772;
inline constexpr int kHintWebOn = 32800;
inline constexpr int kHintWebOff = 32801;

// Dialog results.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

// One row of the supported-applications list.
struct SupportedApplication {
    std::string name;  // "LibreOffice Writer 7"
    DWORD status = 0;  // the row's status word
};

// The dialogs the operations open, owned by the main window.
class AddinDialogs {
public:
    virtual ~AddinDialogs() = default;

    // About box (template 100) with the product name in static 1056.
    virtual void About(const std::string& productName) = 0;
    // Dialog 139 on the entry set; kDialogOk leaves the edited lists in it.
    virtual int IEContextMenu(CIEMenuExtList& entries) = 0;
    // Dialog 151; on kDialogOk `startWithTools` holds the box's mark.
    virtual int PanelStart(bool& startWithTools) = 0;
    // Dialog 148 listing the display names.
    virtual void RunningApps(const std::vector<std::string>& names) = 0;
    // Dialog 165; on kDialogOk `overwriteExisting` is true unless the box was marked.
    virtual int CopyUserData(bool& overwriteExisting) = 0;
    // Box 141: the wait message, then the document's removal step of `kind`
    // (CPiloAddinSetupDoc::RemoveAddinOfKind) about half a second later.
    virtual int RemovingAddin(CPiloAddinSetupDoc& doc, int kind) = 0;
    // The folder dialog titled `title`, opened on `initial`; empty when cancelled.
    virtual std::string BrowseFolder(const std::string& title, const std::string& initial) = 0;
    // The supported-applications dialog with its rows.
    virtual void SupportedApplications(const std::vector<SupportedApplication>& rows) = 0;
    // Brings the main window to the top and makes it the foreground window.
    virtual void BringToFront() {}
    // The wait cursor over a long operation.
    virtual void SetWaitCursor(bool /*on*/) {}
};

// The outside object that cleans an add-in out of its host's own
// configuration (the removal object); one method per application.
class OfficeAddinRemover {
public:
    virtual ~OfficeAddinRemover() = default;
    // S_OK, or the failure with the text of its report in `failure`.
    virtual HRESULT Remove(Application application, DWORD waitTime, const std::string& addinProgID,
                           std::string& failure) = 0;
};

// The speech agent "TenzoAgent.TenzoSpeech" as the document holds it.
class SpeechAgent {
public:
    virtual ~SpeechAgent() = default;
    // S_OK, or the failure with the text of its report in `failure`.
    virtual HRESULT Command(LONG command, const std::string& text, std::string& failure) = 0;
};
// Creates the agent, COM joined; null when there is none (a failure it
// reports itself). The program gives the document the applet protocol's.
using SpeechAgentFactory = std::function<std::unique_ptr<SpeechAgent>()>;

// A proxy's configuration component ("TQWebProperties.WebConfigure" or
// "TQMailProperties.MailConfigure").
class ProxyConfigure {
public:
    virtual ~ProxyConfigure() = default;
    // `result` 0: accepted; else refused with `message` to show, 1 also asking
    // for the configuration applet. A failing HRESULT has been reported by the caller.
    virtual HRESULT PutRunning(int on, std::string& message, long& result) = 0;
    virtual HRESULT IsNetscapeSelected(long& result) = 0;
    // The COM object behind the component and its interface, whose error
    // information a failed call's box shows; none for a component without one.
    virtual IUnknown* ErrorObject() { return nullptr; }
    virtual const IID* ErrorInterface() { return nullptr; }
};
enum class ProxyKind { kWeb, kMail };
// Creates the component; null when its class cannot be had (the switch ends silently).
using ProxyConfigureFactory = std::function<std::unique_ptr<ProxyConfigure>(ProxyKind)>;

// Brings up a component by ProgID and shows it ("PiloTQWebConfigure.Application",
// "PiloTQMailConfigure.Application", "PiloTXPrefsEditor.Application"); false when it cannot be started.
using ComponentLauncher = std::function<bool(const std::string& progID)>;

// Bytes available to the user on the file system of `path`; false when it cannot be read.
using FreeSpaceReader = std::function<bool(const std::string& path, unsigned long long& bytes)>;

}  // namespace mv::addinsetup

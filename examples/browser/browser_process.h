#pragma once
// The example browser's process around its window: the single-instance
// mutex and the hand-over of a second start, the COM server start, the
// settings reset after an upgrade, the clipboard formats, the product type
// and the speech agent; and their end. The window's part of the start-up
// (template, shell command, ID_INITIALIZE) is the program's.

#include <string>

#include "examples/applet/com_server_start.h"
#include "interfaces/applet.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/types.h"

namespace mv::examples {

inline constexpr char kSingleInstanceMutex[] = "PiloExampleBrowser";
// String 100.
inline constexpr char kOleInitFailed[] =
    "OLE の初期化に失敗しました。OLE ライブラリが正しいバージョンのものか確認してください。";
inline constexpr char kTreeClipboardFormat[] = "PiloExampleBrowser_TreeCtrl";
inline constexpr char kTWClipboardFormat[] = "PiloTWTransEditor_NoCleanup";
inline constexpr char kTQClipboardFormat[] = "PiloTQTransEditor_NoCleanup";

// The MIME type under which the program's clipboard data carries a format name.
std::string ClipboardMimeType(const std::string& formatName);

enum class BrowserStart {
    kContinue,  // go on with the window's part
    kEnd,       // handed over or registration switch: end without a window
    kFail,      // COM could not be joined
};

class BrowserProcess {
public:
    BrowserProcess() = default;
    ~BrowserProcess() { End(); }
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    // Steps 1 to 3, 5 and 7 to 9 of the start in their order.
    BrowserStart Start(const char* commandLine, const std::string& programPath);

    bool StartedByCom() const { return startedByCom_; }
    DWORD ProductType() const { return productType_; }
    IAppletInterface* SpeechAgent() const { return speechAgent_.Get(); }
    const std::string& ClipboardFormat(int index) const { return clipboardFormats_[index]; }
    const applet::ComServer& ComServer() const { return comServer_; }
    // The mutex was there: another instance runs and was handed the start.
    bool SecondStart() const { return secondStart_; }
    bool HandedOver() const { return handedOver_; }

    // The end: class objects suspended and revoked, COM left, the speech
    // agent released, the mutex closed. Does nothing after the first call.
    void End();

private:
    HANDLE mutex_ = nullptr;
    bool oleJoined_ = false;
    bool secondStart_ = false;
    bool handedOver_ = false;
    applet::ComServer comServer_;
    bool startedByCom_ = false;
    DWORD productType_ = 0;
    ComPtr<IAppletInterface> speechAgent_;
    std::string clipboardFormats_[3];
};

// The server start's description: scripts 132 and 131, the type library,
// the one class.
const applet::ComServerDescription& ExampleBrowserServerDescription();

}  // namespace mv::examples

#pragma once
// The dictionary viewer's process around its window: the single-instance
// mutex "TZPopup" and the hand-over of a second start (whatever its command
// line), the registration switches, the class object of a COM server, and
// their end.

#include <string>

#include "examples/applet/com_server_start.h"
#include "platform/win32/types.h"

namespace mv::dictviewer {

inline constexpr char kSingleInstanceMutex[] = "TZPopup";
// String 100.
inline constexpr char kOleInitFailed[] =
    "OLE の初期化に失敗しました。OLE ﾗｲﾌﾞﾗﾘが正しいﾊﾞｰｼﾞｮﾝのものか確認してください。";

enum class ViewerStart {
    kContinue,  // go on with the window's part
    kEnd,       // handed over, or a registration switch ran
    kFail,      // COM could not be joined
};

class ViewerProcess {
public:
    ViewerProcess() = default;
    ~ViewerProcess() { End(); }
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    ViewerStart Start(const char* commandLine, const std::string& programPath);

    // COM started the program ("Embedding" or "Automation").
    bool StartedByCom() const { return startedByCom_; }
    bool SecondStart() const { return secondStart_; }
    bool HandedOver() const { return handedOver_; }
    const applet::ComServer& ComServer() const { return comServer_; }

    // Class objects suspended and revoked, COM left, the mutex released.
    void End();

private:
    HANDLE mutex_ = nullptr;
    bool secondStart_ = false;
    bool handedOver_ = false;
    bool startedByCom_ = false;
    applet::ComServer comServer_;
};

// Script 101, the type library TenzoDictViewerLib, the class CTXPopup.
const applet::ComServerDescription& ViewerServerDescription();

// The second start's part: the running viewer's applet object by CLSID,
// Command(0, no text, no pair) (it comes forward and looks up its stored
// text), GetHwnd. True when every step succeeded.
bool HandOverToRunningViewer();

}  // namespace mv::dictviewer

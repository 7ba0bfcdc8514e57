#pragma once
// The touch window's process around its window: the single-instance mutex
// and the hand-over of a second start, the COM server start, the settings
// reset after a new major version; and their end.

#include <string>

#include "examples/applet/com_server_start.h"
#include "platform/win32/types.h"

namespace mv::touch {

inline constexpr char kTouchMutex[] = "PiloTouch";
// String 100.
inline constexpr char kOleInitFailed[] =
    "OLE の初期化に失敗しました。OLE ﾗｲﾌﾞﾗﾘが正しいﾊﾞｰｼﾞｮﾝのものか確認してください。";

enum class TouchStart { kContinue, kEnd, kFail };

class TouchProcess {
public:
    TouchProcess() = default;
    ~TouchProcess() { End(); }
    TouchProcess(const TouchProcess&) = delete;
    TouchProcess& operator=(const TouchProcess&) = delete;

    TouchStart Start(const char* commandLine, const std::string& programPath);
    bool StartedByCom() const { return startedByCom_; }
    bool SecondStart() const { return secondStart_; }
    const applet::ComServer& ComServer() const { return comServer_; }
    void End();

private:
    HANDLE mutex_ = nullptr;
    bool oleJoined_ = false;
    bool secondStart_ = false;
    bool startedByCom_ = false;
    applet::ComServer comServer_;
};

const applet::ComServerDescription& TouchServerDescription();

// Deletes the program's settings when the recorded version of the last start
// has another first number than the program's; then records the program's.
// True when the settings were deleted.
bool ResetTouchSettingsAfterUpgrade(const std::string& programPath);

}  // namespace mv::touch

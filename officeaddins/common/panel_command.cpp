/*
 * Runs a toolbar panel command through outside components. The button utility is asked which
 * component and option belong to a button number for this host, then that component is created,
 * sent the text and brought to the front. The preferences take a shorter path in which the utility
 * itself is the target. Both public operations connect the utility first and release it last, and
 * the steps between them do nothing useful without it. A process-wide hook, guarded by a lock, can
 * take over the raising of windows.
 */
#include "officeaddins/common/panel_command.h"

#include <mutex>

#include "officeaddins/common/addin_messages.h"
#include "officeaddins/common/command_table.h"
#include "officeaddins/common/late_binding.h"
#include "platform/com/activation.h"
#include "platform/com/variant.h"

namespace mv::officeaddins {

namespace {

std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}

ForegroundHook& CurrentHook() {
    static ForegroundHook hook;
    return hook;
}

}  // namespace

// Rows 3 to 8 give 10 to 60, as (3 - 2) * 10 = 10 and (8 - 2) * 10 = 60. Row 9 breaks the pattern
// with 80, and other rows give 0, meaning no panel command.
std::int16_t PanelCommandNumber(int row) {
    if (row >= kRowPanelCommand10 && row < kRowPanelCommand70) return static_cast<std::int16_t>((row - 2) * 10);
    if (row == kRowPanelCommand70) return 80;
    return 0;
}

void SetForegroundHook(ForegroundHook hook) {
    std::lock_guard<std::mutex> guard(HookLock());
    CurrentHook() = std::move(hook);
}

// The text is taken by value because the component gets it by reference and may change it. The
// caller's string stays as it was.
bool PanelCommand::RunPanelCommand(std::int16_t number, std::u16string caption, std::u16string text) {
    if (!ConnectButtonUtility()) return false;
    const std::u16string progId = GetPanelProgID(number);
    const std::int16_t option = GetPanelOption(number);
    bool sent = false;
    // An empty ProgID covers both a button with no component and a failed query. The user gets a
    // message for either, while a component that cannot be created just returns false.
    if (progId.empty()) {
        ShowAddinMessage(caption + kNoPanelComponent, MessageIcon::Information);
    } else if (CreatePanelComponent(progId)) {
        sent = SendPanelCommand(option, text);
        ReleasePanelComponent();
    }
    ReleaseButtonUtility();
    return sent;
}

bool PanelCommand::ShowPanelPreferences() {
    if (!ConnectButtonUtility()) return false;
    const bool opened = OpenPanelPreferences();
    ReleaseButtonUtility();
    return opened;
}

bool PanelCommand::ConnectButtonUtility() {
    // A utility that is still held is used again.
    if (!utility_) utility_ = CreateNamedComponent(kButtonUtility);
    return static_cast<bool>(utility_);
}

std::u16string PanelCommand::GetPanelProgID(std::int16_t number) {
    if (!utility_) return {};
    // Arguments go by reference, so the constant host name needs a writable copy.
    std::u16string host(identity_.hostName);
    ByRefCall call;
    Variant result;
    std::u16string progId;
    if (FAILED(call.Int16(number).String(host).Invoke(utility_.Get(), u"GetBottunProgID", &result)) ||
        !ResultToString(result, progId))
        return {};
    return progId;
}

// A failed call or a result that is no number gives 0, which the caller cannot tell from a real
// option 0.
std::int16_t PanelCommand::GetPanelOption(std::int16_t number) {
    if (!utility_) return 0;
    std::u16string host(identity_.hostName);
    ByRefCall call;
    Variant result;
    std::int32_t option = 0;
    if (FAILED(call.Int16(number).String(host).Invoke(utility_.Get(), u"GetBottunOption", &result)) ||
        !ResultToInt32(result, option))
        return 0;
    return static_cast<std::int16_t>(option);
}

bool PanelCommand::CreatePanelComponent(const std::u16string& progId) {
    // Lets go of the previous component before the next is created, so the two are not held
    // together by this object.
    component_.Reset();
    component_ = CreateNamedComponent(progId);
    return static_cast<bool>(component_);
}

bool PanelCommand::SendPanelCommand(std::int16_t option, std::u16string& text) {
    if (!component_) return false;
    ByRefCall call;
    if (FAILED(call.Int16(option).String(text).Invoke(component_.Get(), u"Command"))) return false;
    // Success means that the command was accepted and the component then answered GetHwnd.
    return BringForward(component_.Get(), true);
}

bool PanelCommand::OpenPanelPreferences() {
    if (!utility_) return false;
    {
        // Each call has its own ByRefCall in its own block. A shared one would send the arguments
        // of the first call again with the second.
        ByRefCall call;
        if (FAILED(call.Invoke(utility_.Get(), u"Show"))) return false;
    }
    {
        std::int16_t command = 0;
        std::u16string host(identity_.hostName);
        ByRefCall call;
        if (FAILED(call.Int16(command).String(host).Invoke(utility_.Get(), u"Command"))) return false;
    }
    // The utility raised its window in Show.
    return BringForward(utility_.Get(), false);
}

// Returns false only when GetHwnd fails. What happens while raising the window does not affect the
// result.
bool PanelCommand::BringForward(IDispatch* object, bool askToRaise) {
    ByRefCall call;
    Variant result;
    if (FAILED(call.Invoke(object, u"GetHwnd", &result))) return false;
    std::int32_t window = 0;
    // An answer that is no number leaves the window at 0, which still counts as success but skips
    // the request to raise it.
    ResultToInt32(result, window);
    ForegroundHook hook;
    {
        std::lock_guard<std::mutex> guard(HookLock());
        // Copied so that the hook runs without the lock and may itself set another hook.
        hook = CurrentHook();
    }
    if (hook) {
        // A hook replaces the component's own raising and is called even when the window is 0, so
        // it has to accept that value.
        hook(window);
    } else if (askToRaise && window != 0) {
        // A window number names nothing outside its own process: the
        // component raises its window itself, as the applet protocol's Show
        // does. Its answer changes nothing.
        ByRefCall raise;
        raise.Invoke(object, u"Show");
    }
    return true;
}

}  // namespace mv::officeaddins

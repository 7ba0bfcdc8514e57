#pragma once
// The panel buttons (modPanelCommand): the add-in button utility names the
// component that serves a button in this host and the command to send it;
// the component gets the text and its window comes forward. Both references
// live for one command only.

#include <cstdint>
#include <functional>
#include <string>

#include "officeaddins/common/addin_identity.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace mv::officeaddins {

inline constexpr char16_t kButtonUtility[] = u"TenzoAddinBtnUtil.Application";
inline constexpr char16_t kNoPanelComponent[] = u"コマンドを実行するコンポーネントはインストールされていません。";

// The command number a panel button's row sends (the seventh sends 80); 0
// for rows that are no panel command.
std::int16_t PanelCommandNumber(int row);

// Window handles name nothing outside their own process: without a hook a
// component's window comes forward by the component's own Show; a hook
// (tests) takes the window number instead.
using ForegroundHook = std::function<void(std::int32_t window)>;
void SetForegroundHook(ForegroundHook hook);

class PanelCommand {
public:
    explicit PanelCommand(const AddinIdentity& identity) : identity_(identity) {}
    PanelCommand(const PanelCommand&) = delete;
    PanelCommand& operator=(const PanelCommand&) = delete;

    // True when the component got the command.
    bool RunPanelCommand(std::int16_t number, std::u16string caption, std::u16string text);
    bool ShowPanelPreferences();

    bool ConnectButtonUtility();
    void ReleaseButtonUtility() { utility_.Reset(); }
    std::u16string GetPanelProgID(std::int16_t number);
    std::int16_t GetPanelOption(std::int16_t number);
    bool CreatePanelComponent(const std::u16string& progId);
    bool SendPanelCommand(std::int16_t option, std::u16string& text);
    void ReleasePanelComponent() { component_.Reset(); }
    bool OpenPanelPreferences();

private:
    // GetHwnd, then the window forward (asking the component to raise it
    // when `askToRaise`); false when GetHwnd failed.
    bool BringForward(IDispatch* object, bool askToRaise);

    const AddinIdentity& identity_;
    ComPtr<IDispatch> utility_;
    ComPtr<IDispatch> component_;
};

}  // namespace mv::officeaddins

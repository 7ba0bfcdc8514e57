#pragma once
// The base of each host's designer (the add-in object): connection and
// disconnection with the shared toolbar, and each control's click routed to
// its handler. A click reaches the designer as the argument of the control's
// command "service:<ProgID>?<argument>": a key, or for the drop-down
// "V4_TXOutputMode=<entry>".

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "officeaddins/common/addin_identity.h"
#include "officeaddins/common/command_table.h"
#include "officeaddins/common/panel_command.h"
#include "officeaddins/common/toolbar.h"
#include "platform/hosts/office/office_model.h"

namespace mv::officeaddins {

// Percent escapes of a command's argument decoded as UTF-8 (an office may
// escape what it dispatches); a malformed escape stays as it is.
std::u16string DecodeCommandArgument(std::u16string_view argument);

class AddinDesigner {
public:
    AddinDesigner(const AddinIdentity& identity, office::DocumentKind kind);
    virtual ~AddinDesigner() = default;
    AddinDesigner(const AddinDesigner&) = delete;
    AddinDesigner& operator=(const AddinDesigner&) = delete;

    // The connection: the output mode, the toolbar, the twelve controls, then
    // the bars stored once. Nothing escapes.
    void OnConnection(office::Application& application);
    // The end (when the host lets it run): the controls removed, the output
    // mode written. Nothing escapes.
    void OnDisconnection(int removeMode);
    void OnStartupComplete() {}
    void OnBeginShutdown() {}
    void OnAddInsUpdate() {}

    // A dispatched command's argument; a key whose control was not set up is
    // ignored. Errors of a handler go to the error box with an empty place.
    void OnCommand(std::u16string_view argument);

    bool IsConnected() const { return application_ != nullptr; }
    // Whether the row's control was set up (its event member holds it).
    bool HasControl(int row) const { return controls_.at(static_cast<std::size_t>(row)); }
    Toolbar& toolbar() { return toolbar_; }
    void SetFaceFolder(std::filesystem::path folder) { toolbar_.SetFaceFolder(std::move(folder)); }
    const AddinIdentity& identity() const { return identity_; }

protected:
    // Host additions before the toolbar is set up.
    virtual void BeforeConnection(office::Application&) {}
    // Whether the end's clean-up runs for this remove mode.
    virtual bool LetDisconnectionRun(int /*removeMode*/) { return true; }
    // The translation buttons: 0 English to Japanese, 1 Japanese to English.
    virtual void OnTranslate(std::int16_t direction) = 0;
    // The text the panel buttons hand over.
    virtual std::u16string PanelText() { return {}; }

    office::Application* application() const { return application_; }
    PanelCommand& panel() { return panel_; }

private:
    void RunClick(int row);

    const AddinIdentity& identity_;
    office::DocumentKind kind_;
    Toolbar toolbar_;
    PanelCommand panel_;
    office::Application* application_ = nullptr;
    std::unique_ptr<office::CommandBars> bars_;
    std::array<bool, kControlCount> controls_{};
};

}  // namespace mv::officeaddins

#pragma once
// The browser's toolbar: toolbar 128 with the browser's labels, tooltips
// that stay on while the labels show, the toolbar help file, and the speech
// button that follows whether a speech agent is installed.

#include "examples/applet/qt/pilo_toolbar.h"

namespace mv::examples {

inline constexpr UINT ID_BROWSER_TOOLBAR_RESET = 145;
inline constexpr UINT ID_BROWSER_TOOLBAR_SHOW_LABEL_MENU = 146;
inline constexpr UINT ID_BROWSER_TOOLBAR_CUSTOMIZE_MENU = 147;
inline constexpr UINT ID_BROWSER_READ_ALOUD = 32900;
inline constexpr char kBrowserToolBarStateKey[] = "Software\\Merovance\\PiloExampleBrowser\\ToolBarState";

struct BrowserToolBarLabel {
    UINT command;
    const char* label;
};
// The labelled commands of toolbar 128.
extern const BrowserToolBarLabel kBrowserToolBarLabels[8];

class CBrowserToolBar final : public applet::CPiloContextToolBar {
public:
    explicit CBrowserToolBar(QWidget* parent = nullptr);

    // Toolbar 128; without a speech agent the speech button is not among
    // the loaded buttons. The agent's presence is kept in Settings\AgentEngine;
    // when an agent came since the last start, message 143 tells so and the
    // bar is reset (after the stored arrangement was restored).
    bool LoadBrowserToolBar(bool speechAgent);
    QStringList Labels() const;

    void OnCustomHelp() override;
    // Tooltips stay on while the labels show.
    bool ShowsToolTips() const override { return true; }

protected:
    QString ButtonText(UINT command) const override;
    QString ButtonToolTip(UINT command) const override { return GetButtonText(command); }
};

}  // namespace mv::examples

/*
 * Fills the toolbar from a fixed table of commands, letters and colours, and gives each labelled
 * command its text from a second table searched by number. Loading also compares the speech
 * agent's presence now with the one stored by the previous load. That stored value has to be read
 * before it is overwritten, since the difference decides whether the user is told and the bar
 * reset.
 */
#include "examples/browser/program/browser_tool_bar.h"

#include <QAction>

#include "examples/applet/applet_reporter.h"
#include "examples/applet/help_files.h"
#include "examples/browser/browser_settings.h"
#include "examples/browser/view/browser_strings.h"
#include "platform/win32/registry.h"

namespace mv::examples {

// The order of these entries has no effect on the bar, because ButtonText searches them by
// command; the buttons' order comes from the table in LoadBrowserToolBar.
const BrowserToolBarLabel kBrowserToolBarLabels[8] = {
    {32773, "カテゴリ"}, {32774, "例文作成"}, {32777, "和文ｺﾋﾟｰ"}, {32787, "英文ｺﾋﾟｰ"},
    {32778, "和英ｺﾋﾟｰ"}, {32807, "栞へ追加"}, {32808, "栞一覧"},   {32900, "読み上げ"},
};

namespace {

constexpr char kAgentEngine[] = "AgentEngine";

// Whether a speech agent was there at the last start; yes when not known.
bool AgentAtLastStart() {
    // Stays 1 when the key or value is missing or is not a four-byte REG_DWORD, so a very first
    // start with an agent gives no message.
    DWORD value = 1;
    if (HKEY key = OpenSettingsKey("Settings")) {
        DWORD type = 0, stored = 0, size = sizeof stored;
        if (RegQueryValueExA(key, kAgentEngine, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof stored)
            value = stored;
        RegCloseKey(key);
    }
    return value != 0;
}

void RecordAgent(bool available) {
    if (HKEY key = CreateSettingsKey("Settings")) {
        const DWORD value = available ? 1 : 0;
        RegSetValueExA(key, kAgentEngine, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
}

}  // namespace

CBrowserToolBar::CBrowserToolBar(QWidget* parent) : CPiloContextToolBar(parent) {
    setObjectName(QStringLiteral("BrowserToolBar"));
    SetCommandIds(ID_BROWSER_TOOLBAR_SHOW_LABEL_MENU, ID_BROWSER_TOOLBAR_CUSTOMIZE_MENU);
}

bool CBrowserToolBar::LoadBrowserToolBar(bool speechAgent) {
    static const struct {
        UINT command;
        const char* character;
        QRgb colour;
    } resource128[] = {
        {32773, "類", 0x2f8f4e}, {32774, "作", 0x2a6fb0}, {0, nullptr, 0},         {32777, "和", 0xb04a2a},
        {32787, "英", 0x2a5cb0}, {32778, "両", 0x7b3fa0}, {0, nullptr, 0},         {32807, "栞", 0xc07a10},
        {32808, "覧", 0x15808a}, {0, nullptr, 0},         {32900, "読", 0xa0306a},
    };
    // The speech check runs on every load, before the loaded set is kept.
    const bool before = AgentAtLastStart();
    // Has to come after the read above: written first, the stored value would equal speechAgent
    // and the test for a newly come agent could not succeed.
    RecordAgent(speechAgent);
    std::vector<applet::PiloToolButton> buttons;
    for (const auto& entry : resource128) {
        // Without an agent 10 of the 11 entries are passed on; the 0 entry before the speech
        // button stays as the last one.
        if (entry.command == ID_BROWSER_READ_ALOUD && !speechAgent) continue;
        buttons.push_back({entry.command, entry.character ? applet::LetterButtonPicture(entry.character, QColor(entry.colour))
                                                          : QIcon()});
    }
    if (!LoadToolBar(buttons)) return false;
    // Stored 0 and an agent now: message and reset. Stored 1, or nothing stored: neither. An agent
    // that went away is recorded without a message.
    if (speechAgent && !before) {
        applet::ShowAppletMessage(BrowserString(143).toStdString(), BrowserString(142).toStdString(),
                                  applet::MB_TOPMOST | applet::MB_SETFOREGROUND | applet::MB_ICONINFORMATION);
        // After the stored arrangement, which has no speech button, was restored.
        QMetaObject::invokeMethod(this, [this] { OnReset(); }, Qt::QueuedConnection);
    }
    return true;
}

QString CBrowserToolBar::ButtonText(UINT command) const {
    for (const BrowserToolBarLabel& entry : kBrowserToolBarLabels)
        if (entry.command == command) return QString::fromUtf8(entry.label);
    // A command outside the table, such as 0, gets a null string.
    return QString();
}

QStringList CBrowserToolBar::Labels() const {
    QStringList labels;
    for (QAction* action : actions())
        if (!action->isSeparator()) labels.push_back(action->text());
    return labels;
}

void CBrowserToolBar::OnCustomHelp() {
    applet::ShowToolbarHelp(nullptr, BrowserString(145).toStdString());
}

}  // namespace mv::examples

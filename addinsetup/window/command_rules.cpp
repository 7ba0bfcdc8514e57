/*
 * Decides whether a command is enabled and checked from a snapshot of the document's state. Read
 * fills the snapshot through AddinSetupCommands, and EvaluateCommand then works on that copy and
 * one table row without calling the document again. The lookups below scan the static window
 * tables from the top, so the first match wins.
 */
#include "addinsetup/window/command_rules.h"

namespace mv::addinsetup {

WindowStateWords WindowStateWords::Read(AddinSetupCommands& commands) {
    WindowStateWords words;
    words.web = commands.GetWebTranslationState();
    words.mail = commands.GetMailTranslationState();
    words.prefs = commands.IsPrefsEditorPresent();
    words.extras = commands.GetBrowserExtrasState();
    words.speech = commands.IsSpeechAgentPresent();
    for (int row = 0; row < kApplicationRows; ++row) words.applications[row] = commands.GetApplicationStatus(row);
    words.browserType = commands.GetBrowserType();
    words.secondBrowser = commands.IsSecondBrowserInstalled();
    return words;
}

// The web, mail and application words are tested as bit masks, except where a rule compares the
// whole word. With web at 5, kWebAnd3Is1 enables because 5 & 3 is 1, while kWebIs1 does not.
CommandState EvaluateCommand(const WindowCommandRow& row, const WindowStateWords& w) {
    // A row without a valid application index reads as status 0, which keeps the array access in
    // range and disables the application rules.
    const DWORD app = row.application >= 0 && row.application < kApplicationRows ? w.applications[row.application] : 0;
    switch (row.rule) {
        case CommandRule::kAlways: return {true, false};
        case CommandRule::kWebAnd3Is1: return {(w.web & 3) == 1, false};
        case CommandRule::kWebHas2: return {(w.web & 2) != 0, false};
        case CommandRule::kWebIs1: return {w.web == 1, false};
        case CommandRule::kWebHas1: return {(w.web & 1) != 0, false};
        case CommandRule::kMailIs1: return {w.mail == 1, false};
        case CommandRule::kMailHas2: return {(w.mail & 2) != 0, false};
        case CommandRule::kMailHas1: return {(w.mail & 1) != 0, false};
        case CommandRule::kPrefsSet: return {w.prefs != 0, false};
        case CommandRule::kPrefsHas1: return {(w.prefs & 1) != 0, false};
        case CommandRule::kExtrasSet: return {w.extras != 0, false};
        case CommandRule::kExtrasHas2: return {(w.extras & 2) != 0, false};
        case CommandRule::kSpeechSet: return {w.speech != 0, false};
        case CommandRule::kBrowserFirst: return {(w.web & 3) == 1, w.browserType == 1};
        case CommandRule::kBrowserSecond:
            if (!w.secondBrowser) return {false, false};
            return {(w.web & 3) == 1, w.browserType == 2};
        case CommandRule::kAppToggle:
            // Bit 2 is tested before bit 1, so status 3 gives an enabled, checked command and
            // status 1 an enabled, unchecked one.
            if (app & 2) return {true, true};
            return {(app & 1) != 0, false};
        case CommandRule::kAppInstall: return {(app & 3) == 1, false};
        case CommandRule::kTaroInstall: return {app == 1, false};
        case CommandRule::kAppRemove: return {(app & 2) != 0, false};
    }
    return {};
}

std::string ApplicationName(int command) {
    for (int i = 0; i < kWindowMenuRowCount; ++i) {
        if (kWindowMenuRows[i].command != command) continue;
        std::string text = kWindowMenuRows[i].text;
        const auto key = text.find("(&");
        // Erasing to the end also drops what follows the access key: "Name(&N)..." becomes "Name".
        // A text without "(&" is returned whole.
        if (key != std::string::npos) text.erase(key);
        return text;
    }
    return {};
}

const WindowCommandRow* FindCommandRow(int command) {
    for (int i = 0; i < kWindowCommandRowCount; ++i) {
        if (kWindowCommandRows[i].command == command) return &kWindowCommandRows[i];
    }
    return nullptr;
}

const char* WindowString(int id) {
    for (int i = 0; i < kWindowStringRowCount; ++i) {
        if (kWindowStringRows[i].id == id) return kWindowStringRows[i].text;
    }
    // An unknown id gives an empty text, not null, so callers can append the result directly.
    return "";
}

}  // namespace mv::addinsetup

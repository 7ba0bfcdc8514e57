#pragma once
// The enabling and check rules of the main window's command table, applied
// to the document's state words.

#include <string>

#include "addinsetup/window/addin_setup_commands.h"
#include "addinsetup/window/window_tables.h"

namespace mv::addinsetup {

struct WindowStateWords {
    DWORD web = 0;
    DWORD mail = 0;
    int prefs = 0;
    DWORD extras = 0;
    int speech = 0;
    DWORD applications[kApplicationRows] = {};
    int browserType = 0;
    bool secondBrowser = false;

    static WindowStateWords Read(AddinSetupCommands& commands);
};

struct CommandState {
    bool enabled = false;
    bool checked = false;
    bool operator==(const CommandState&) const = default;
};

CommandState EvaluateCommand(const WindowCommandRow& row, const WindowStateWords& words);

// The menu text of a command without its access key and ellipsis ("LibreOffice Writer").
std::string ApplicationName(int command);

}  // namespace mv::addinsetup

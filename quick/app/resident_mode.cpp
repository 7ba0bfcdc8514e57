/*
 * Keeps the program's start at login and its resident reference in step. SetResident is the entry
 * point: it can stop early when the run entry already matches, writes the entries if asked, then
 * takes or drops a reference. WriteResidentEntry maintains two records, a value in the run
 * preferences and a desktop file in the autostart folder.
 */
#include "quick/app/resident_mode.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "clientbase/appbase/shared_pref_files.h"
#include "platform/win32/module.h"

namespace mv::quick {

namespace {

std::string ThisProgramPath() {
    char path[4097] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, 4096);
    // A length of 4096 means the path may have been cut, so it yields an empty string rather than
    // a partial path.
    return (length > 0 && length < 4096) ? std::string(path, length) : std::string();
}

// A desktop entry's Exec argument: quoted, with the characters the entry
// format reserves inside quotes escaped.
std::string DesktopEntryArgument(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // The path /opt/a$b becomes "/opt/a\$b", quotes included.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

void WriteAutostartEntry(const std::string& programPath, bool on) {
    const std::string path = AutostartEntryPath();
    if (path.empty()) return;
    std::error_code error;
    if (!on) {
        // The error code overload does not throw, and a file that is already gone is no failure.
        std::filesystem::remove(path, error);
        return;
    }
    if (programPath.empty()) return;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "[Desktop Entry]\nType=Application\nName=TenzoQuick\n"
         << "Exec=" << DesktopEntryArgument(programPath) << " /Startup\n"
         << "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace

std::string ResidentRunCommand(const std::string& programPath) {
    const std::string command = programPath.empty() ? std::string() : "\"" + programPath + "\"";
    return command + " " + kStartupArguments;
}

std::string AutostartEntryPath() {
    std::string folder;
    // An empty variable counts as unset, so the lookup falls through to HOME, and then to an empty
    // path that makes WriteAutostartEntry do nothing.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        folder = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = std::string(home) + "/.config";
    } else {
        return {};
    }
    return folder + "/autostart/TenzoQuick.desktop";
}

void WriteResidentEntry(bool on) {
    const std::string program = ThisProgramPath();
    client::RunAppPrefFile run;
    if (on) {
        run.WriteString(kRunEntryName, ResidentRunCommand(program));
    } else {
        run.DeleteValue(kRunEntryName);
    }
    WriteAutostartEntry(program, on);
}

bool ResidentEntryExists() { return client::RunEntryExists(kRunEntryName); }

void SetResident(AppReferences& references, bool resident, bool checkFirst, bool updateRunEntry) {
    // Returning here also leaves the reference count alone, so a repeated request does not take or
    // drop a second reference.
    if (checkFirst && ResidentEntryExists() == resident) return;
    if (updateRunEntry) WriteResidentEntry(resident);
    if (resident) {
        references.TakeReference();
    } else {
        references.DropReference();
    }
}

}  // namespace mv::quick

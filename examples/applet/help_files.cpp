/*
 * Looks for a help file in a fixed order of places and hands the path it finds to an opener that
 * can be swapped. The order is the registry's folder, the module's folder, then an .htm page of
 * the same name, and the first hit ends the search. The opening functions search, open and, if
 * asked, show a message box on failure. The current opener is shared state, read and replaced
 * under a mutex.
 */
#include "examples/applet/help_files.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "examples/applet/applet_reporter.h"
#include "examples/applet/registry_helpers.h"
#include "platform/win32/module.h"
#include "platform/win32/text.h"

extern char** environ;

namespace mv::applet {

namespace {

// Hands the file to the desktop's opener; true when it could be started.
bool OpenWithDesktop(HWND /*window*/, const std::string& path, UINT /*command*/) {
    std::string program = "xdg-open";
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // The child must be waited for or it stays a zombie; a detached thread does this so the caller
    // is not held up. The true returned below means the opener was started, not that it showed the
    // file.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::mutex openerMutex;
HelpOpener& Opener() {
    static HelpOpener opener = OpenWithDesktop;
    return opener;
}

bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

std::string ModuleFolder(HMODULE module) {
    std::vector<char> buffer(4096);
    const DWORD length = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A length that fills the buffer means a cut path, so it is treated like a failure; the empty
    // folder then rules out the places beside the module.
    if (length == 0 || length >= buffer.size()) return {};
    const std::string path(buffer.data(), length);
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Caption() {
    std::string name;
    return ReadProductName(name) ? name : std::string("エラー");
}

}  // namespace

void SetHelpOpener(HelpOpener opener) {
    std::lock_guard lock(openerMutex);
    Opener() = opener ? std::move(opener) : HelpOpener(OpenWithDesktop);
}

bool FindHelpFile(const std::string& fileName, HMODULE module, std::string& path) {
    std::string folder;
    if (ReadRegistryString(HKEY_LOCAL_MACHINE, kProductKey, "HelpFiles", folder) && !folder.empty()) {
        if (folder.back() != '/' && folder.back() != '\\') folder += '/';
        if (Exists(folder + fileName)) {
            path = folder + fileName;
            return true;
        }
    }
    const std::string besideModule = ModuleFolder(module);
    if (!besideModule.empty() && Exists(besideModule + fileName)) {
        path = besideModule + fileName;
        return true;
    }
    // Without the named file, the program's own help page.
    if (!besideModule.empty()) return FindHelpPage(besideModule + kHelpPageFolder, fileName, path);
    return false;
}

bool FindHelpPage(const std::string& folder, const std::string& fileName, std::string& path) {
    // Without a dot rfind gives npos and the whole name is kept; "toolbar.hlp" becomes
    // "toolbar.htm".
    const std::size_t dot = fileName.rfind('.');
    const std::string wanted = fileName.substr(0, dot) + ".htm";
    // With an error code passed in, a missing folder makes the loop run zero times instead of
    // throwing.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == wanted.size() && lstrcmpiA(name.c_str(), wanted.c_str()) == 0) {
            path = entry.path().string();
            return true;
        }
    }
    return false;
}

bool OpenHelpPath(HWND window, const std::string& path, UINT command) {
    // The opener is copied under the lock and called after it is released, so it can call
    // SetHelpOpener itself without a deadlock.
    HelpOpener opener;
    {
        std::lock_guard lock(openerMutex);
        opener = Opener();
    }
    return opener(window, path, command);
}

bool OpenHelpFile(HWND window, const std::string& fileName, bool report, HMODULE module, UINT command) {
    std::string path;
    if (!FindHelpFile(fileName, module, path)) {
        if (report) ShowAppletMessage(kHelpFileNotFound, Caption(), MB_ICONWARNING);
        return false;
    }
    if (!OpenHelpPath(window, path, command)) {
        if (report) ShowAppletMessage(kHelpCannotOpen, Caption(), MB_ICONWARNING);
        return false;
    }
    return true;
}

bool ShowToolbarHelp(HWND window, const std::string& caption) {
    // Reporting is switched off here so a failure shows one box, not two.
    if (OpenHelpFile(window, kToolbarHelpFile, false, nullptr, HELP_FORCEFILE)) return true;
    ShowAppletMessage(kHelpShowFailed, caption, MB_OK);
    return false;
}

}  // namespace mv::applet

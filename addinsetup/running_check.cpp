/*
 * Decides whether a host program is running from two sources: the titles of X11 windows and the
 * executables behind /proc entries. RunningCheck asks for the titles first and looks at processes
 * only when a title matches or there is no display. The system source drops processes of other
 * users and those working on a different profile, judged by command line and then environment.
 * Where a source cannot be read, the answer leans towards "running", so a caller holds back rather
 * than acting on a guess.
 */
#include "addinsetup/running_check.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <memory>

#include "browserbar/host/chromium_registration.h"

namespace mv::addinsetup {

namespace running_rows {
// Each row gives the text sought in window titles, the executable names to confirm it, and the id
// of the message to show. The LibreOffice rows share title and executable, so they all match the
// same running office and differ only in the message.
const RunningRow kBrowser{"Chromium", {"chromium"}, 20018};
const RunningRow kWriter2003{"LibreOffice", {"soffice.bin"}, 20056};
const RunningRow kCalc2003{"LibreOffice", {"soffice.bin"}, 20057};
const RunningRow kMail2003{"Thunderbird", {"thunderbird"}, 20059};
const RunningRow kImpress2003{"LibreOffice", {"soffice.bin"}, 20062};
const RunningRow kAccess2003{"Microsoft Office Access", {"MSACCESS.EXE"}, 20058};
const RunningRow kFrontPage2003{"Microsoft Office FrontPage", {"FRONTPG.EXE"}, 20060};
const RunningRow kWriter2002{"LibreOffice", {"soffice.bin"}, 20037};
const RunningRow kCalc2002{"LibreOffice", {"soffice.bin"}, 20038};
const RunningRow kMail2002{"Thunderbird", {"thunderbird"}, 20040};
const RunningRow kImpress2002{"LibreOffice", {"soffice.bin"}, 20043};
const RunningRow kAccess2002{"Microsoft Access", {"MSACCESS.EXE"}, 20039};
const RunningRow kFrontPage2002{"Microsoft FrontPage", {"FRONTPG.EXE"}, 20041};
const RunningRow kWriter2000{"LibreOffice", {"soffice.bin"}, 20011};
const RunningRow kCalc2000{"LibreOffice", {"soffice.bin"}, 20012};
const RunningRow kMail2000{"Thunderbird", {"thunderbird"}, 20014};
const RunningRow kImpress2000{"LibreOffice", {"soffice.bin"}, 20017};
const RunningRow kAccess2000{"Microsoft Access", {"MSACCESS.EXE"}, 20013};
const RunningRow kFrontPage2000{"Microsoft FrontPage", {"FRONTPG.EXE"}, 20015};
const RunningRow kWord98{"Microsoft Word", {"WINWORD.EXE"}, 20006};
const RunningRow kExcel97{"Microsoft Excel", {"EXCEL.EXE"}, 20020};
const RunningRow kPowerPoint97{"Microsoft PowerPoint", {"POWERPNT.EXE"}, 20021};
// The title is matched byte by byte, so this literal has to be compiled as UTF-8 to be found in a
// UTF-8 window name. IsRowRunning tries the executables in this order.
const RunningRow kTaro{"一太郎",
                       {"TARO9.EXE", "TARO10.EXE", "TARO11.EXE", "TARO12.EXE", "TARO13.EXE", "TARO14.EXE"},
                       20005};
}  // namespace running_rows

namespace {

// A path without a slash is returned whole; one ending in a slash gives an empty name, which
// FindRunningProcess skips.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names stay intact.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// One property of a window as text; empty when missing.
std::string WindowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    // The length is counted in 32-bit units, so at most 512 bytes are fetched, and a host name
    // further into a title is not seen.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, 512 / 4);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // Format 8 means byte data. A missing property is reported with format 0 and so ends here as
    // empty text.
    if (!reply || reply->format != 8) return {};
    const char* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(value, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// Creates the atom if the server does not know it yet; XCB_ATOM_NONE is left for a failed request.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A /proc file of NUL-separated entries (cmdline, environ).
std::vector<std::string> NulSeparated(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // The NUL after the last entry adds no empty one, but an empty argument in between keeps its
    // place: "a", NUL, NUL, "b", NUL gives "a", "" and "b". A file that cannot be opened gives an
    // empty list.
    std::vector<std::string> entries;
    std::string entry;
    try {
        while (std::getline(file, entry, '\0')) entries.push_back(entry);
    } catch (const std::ios_base::failure&) {
        // The process ended while it was read (the read fails with ESRCH): it is no longer running.
        return {};
    }
    return entries;
}

std::vector<std::string> CommandLineOf(const std::string& procEntry) { return NulSeparated(procEntry + "/cmdline"); }

std::vector<std::string> EnvironmentOf(const std::string& procEntry) { return NulSeparated(procEntry + "/environ"); }

bool NamesAProfile(const std::vector<std::string>& commandLine) {
    // Skips the program name; the test for an empty list keeps the start from passing the end.
    return std::any_of(commandLine.begin() + (commandLine.empty() ? 0 : 1), commandLine.end(),
                       [](const std::string& argument) {
                           return argument.rfind("-env:UserInstallation=", 0) == 0 ||
                                  argument.rfind("--user-data-dir=", 0) == 0 || argument == "-profile" ||
                                  argument == "--profile";
                       });
}

// Treats a variable set to nothing like an unset one, so DefaultOfficeProfile moves on to its next
// choice.
const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The office's default user installation, as the office itself finds it.
std::filesystem::path DefaultOfficeProfile() {
    // The first variable that is set wins. MV_OFFICE_PROFILE is the profile folder itself, while
    // the other two are only bases: with just HOME=/home/u the result is
    // /home/u/.config/libreoffice/4. With none set the path is empty, which SamePath never
    // matches.
    if (const char* chosen = Variable("MV_OFFICE_PROFILE")) return chosen;
    if (const char* xdg = Variable("XDG_CONFIG_HOME")) return std::filesystem::path(xdg) / "libreoffice/4";
    if (const char* home = Variable("HOME")) return std::filesystem::path(home) / ".config/libreoffice/4";
    return {};
}

// A file URL's path, %XX decoded.
std::string UrlPath(const std::string& url) {
    std::string path = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // A percent sign with fewer than two characters after it is copied as it stands.
        if (path[i] == '%' && i + 2 < path.size()) {
            decoded.push_back(static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(path[i]);
        }
    }
    return decoded;
}

// Compares the text of the paths once "." and ".." are resolved. Symbolic links are not followed,
// and the folders need not exist. An empty path equals nothing, not even another empty one.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    return !a.empty() && !b.empty() && std::filesystem::absolute(a).lexically_normal() ==
                                           std::filesystem::absolute(b).lexically_normal();
}

// Keeps no state: each call opens its own display connection or reads /proc afresh, so one shared
// instance is enough.
class SystemSources final : public RunningSources {
public:
    Windows WindowTitles(std::vector<std::string>& titles, std::string& systemText) override {
        titles.clear();
        const char* display = std::getenv("DISPLAY");
        // Kept apart from kFailed because RunningCheck goes on to the processes here, but stops at
        // once on a failure.
        if (!display || !*display) return Windows::kNoDisplay;
        // xcb_connect returns a connection object even when it fails, so the error has to be asked
        // for, and the object still has to be disconnected.
        std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                 &xcb_disconnect);
        if (xcb_connection_has_error(connection.get())) {
            systemText = std::string("The display ") + display + " cannot be reached.";
            return Windows::kFailed;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
        const xcb_atom_t clientList = Atom(connection.get(), "_NET_CLIENT_LIST");
        const xcb_atom_t utf8Name = Atom(connection.get(), "_NET_WM_NAME");
        const xcb_atom_t utf8String = Atom(connection.get(), "UTF8_STRING");
        std::vector<xcb_window_t> windows;
        {
            const auto cookie = xcb_get_property(connection.get(), 0, screen->root, clientList, XCB_ATOM_WINDOW, 0,
                                                 1u << 16);
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(connection.get(), cookie, nullptr), &std::free);
            if (reply && reply->format == 32) {
                const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
                // The length is in bytes and a window id takes four, so 12 bytes are 3 windows.
                // The ids are copied because the reply is freed at the end of this block.
                windows.assign(ids, ids + xcb_get_property_value_length(reply.get()) / 4);
            }
        }
        if (windows.empty()) {
            // Without a window manager the root's children are the top-level windows.
            const auto cookie = xcb_query_tree(connection.get(), screen->root);
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(connection.get(), cookie, nullptr), &std::free);
            if (!tree) {
                systemText = "The windows of the display cannot be listed.";
                return Windows::kFailed;
            }
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
        // A window may close after it was listed; its properties then read as empty and it is left
        // out. The older WM_NAME serves programs that set no UTF-8 name.
        for (xcb_window_t window : windows) {
            std::string title = WindowProperty(connection.get(), window, utf8Name, utf8String);
            if (title.empty()) title = WindowProperty(connection.get(), window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            if (!title.empty()) titles.push_back(std::move(title));
        }
        // Also the result when no window has a title; the host then counts as not running without
        // a look at the processes.
        return Windows::kListed;
    }

    bool ProcessImages(std::vector<std::string>& images) override {
        images.clear();
        struct CloseDir {
            void operator()(DIR* dir) const { closedir(dir); }
        };
        std::unique_ptr<DIR, CloseDir> proc(opendir("/proc"));
        if (!proc) return false;
        while (const dirent* entry = readdir(proc.get())) {
            const std::string name = entry->d_name;
            // Only all-digit names are process ids; entries such as "self" or "meminfo" are passed
            // over.
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string path = "/proc/" + name;
            struct stat owner {};
            // A process that ended since the folder was read fails the stat and is skipped. The
            // others must belong to the effective user of this one.
            if (::stat(path.c_str(), &owner) != 0 || owner.st_uid != ::geteuid()) continue;
            const std::vector<std::string> commandLine = CommandLineOf(path);
            // The command line decides first. If it names the user's default profile, the
            // environment no longer matters; if it names no profile, the check below compares the
            // environments.
            if (!UsesTheUsersProfile(commandLine)) continue;
            // Only a program on its default profile finds it through its environment.
            if (!NamesAProfile(commandLine) && !SharesTheUsersProfileFolders(EnvironmentOf(path))) continue;
            std::string image = ProcessImage(path);
            if (!image.empty()) images.push_back(std::move(image));
        }
        return true;
    }
};

}  // namespace

std::string ProcessImage(const std::string& procEntry) {
    char target[4096];
    // readlink adds no closing NUL and returns -1 on failure, so the string is built from the
    // length, and only when that is positive.
    const ssize_t length = readlink((procEntry + "/exe").c_str(), target, sizeof target - 1);
    if (length > 0) {
        std::string image(target, static_cast<std::size_t>(length));
        const std::string deleted = " (deleted)";
        // Linux adds this suffix when the program file was removed or replaced while running, as
        // an update does. Left in place, "soffice.bin (deleted)" would not match "soffice.bin".
        if (image.size() > deleted.size() && image.compare(image.size() - deleted.size(), deleted.size(), deleted) == 0) {
            image.resize(image.size() - deleted.size());
        }
        return image;
    }
    // Another user's process: its command line still names the program.
    const std::vector<std::string> commandLine = CommandLineOf(procEntry);
    // Some programs rewrite their command line into one string, so "soffice.bin --writer" is cut
    // to "soffice.bin".
    return commandLine.empty() ? std::string() : commandLine.front().substr(0, commandLine.front().find(' '));
}

// The first argument that names a profile settles the answer, and later ones are not read. Without
// one the program is taken to be on its default profile.
bool UsesTheUsersProfile(const std::vector<std::string>& commandLine) {
    for (std::size_t i = 1; i < commandLine.size(); ++i) {
        const std::string& argument = commandLine[i];
        if (argument.rfind("-env:UserInstallation=", 0) == 0) {
            return SamePath(UrlPath(argument.substr(22)), DefaultOfficeProfile());
        }
        if (argument.rfind("--user-data-dir=", 0) == 0) {
            return SamePath(argument.substr(16), mv::browserbar::host::UserChromiumDataFolder());
        }
        // Answers false whatever folder follows; the folder is not compared.
        if (argument == "-profile" || argument == "--profile") return false;
    }
    return true;
}

bool SharesTheUsersProfileFolders(const std::vector<std::string>& environment) {
    if (environment.empty()) return true;
    for (const std::string name : {"HOME", "XDG_CONFIG_HOME", "CHROME_CONFIG_HOME", "MV_OFFICE_PROFILE"}) {
        // The equals sign keeps a longer name that merely begins with HOME from matching.
        const std::string prefix = name + "=";
        const char* value = std::getenv(name.c_str());
        const auto theirs = std::find_if(environment.begin(), environment.end(),
                                         [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
        const bool ours = value != nullptr;
        // Set on one side only counts as different, even if the value equals the default the other
        // side would use. An empty value counts as set here, unlike in Variable.
        if (ours != (theirs != environment.end())) return false;
        if (ours && theirs->substr(prefix.size()) != value) return false;
    }
    return true;
}

RunningSources& SystemRunningSources() {
    // Built on first use and kept until the program ends, so a RunningCheck may hold the
    // reference.
    static SystemSources sources;
    return sources;
}

bool RunningCheck::FindRunningProcess(const std::string& executable, bool& listed) {
    std::vector<std::string> images;
    listed = sources_.ProcessImages(images);
    // False here means "unknown", not "absent"; callers must read `listed` before trusting the
    // result.
    if (!listed) return false;
    const std::string wanted = Upper(executable);
    for (const std::string& image : images) {
        const std::string name = FileName(image);
        // The whole name has to match: "/usr/lib/chromium/chromium" is found for "chromium",
        // "chromium-browser" is not.
        if (!name.empty() && Upper(name) == wanted) return true;
    }
    return false;
}

int RunningCheck::IsApplicationRunning(const std::string& title, const std::string& executable, int messageId) {
    std::vector<std::string> titles;
    std::string systemText;
    bool hit = false;
    switch (sources_.WindowTitles(titles, systemText)) {
    case RunningSources::Windows::kFailed:
        // Shown even when nobody is at the screen: the host may well run.
        if (message_) message_(kMessageWindowsNotListed, systemText);
        // Returns without looking at the processes, and the message above appears even when the
        // check is not interactive.
        return 1;
    case RunningSources::Windows::kNoDisplay:
        // Headless hosts have no windows: the process alone decides.
        hit = true;
        break;
    case RunningSources::Windows::kListed:
        for (const std::string& text : titles) {
            // The title may stand anywhere in the text, but upper and lower case must agree,
            // unlike in the comparison of executables.
            if (!text.empty() && text.find(title) != std::string::npos) {
                hit = true;
                break;
            }
        }
        break;
    }
    // With a display, a process without a matching window does not count, such as one left in the
    // background.
    if (!hit) return 0;
    bool listed = false;
    const bool found = FindRunningProcess(executable, listed);
    // A matching title with no process list to check it against counts as running. A title alone
    // is not enough once the list is there: a browser page that mentions LibreOffice does not make
    // the office run.
    if (!listed || found) {
        if (interactive_ && message_) message_(messageId, {});
        return 1;
    }
    return 0;
}

int RunningCheck::IsRowRunning(const RunningRow& row) {
    for (const char* executable : row.executables) {
        // Every call reads the windows and processes anew. Stopping at the first hit also limits a
        // row to one message.
        if (IsApplicationRunning(row.title, executable, row.messageId)) return 1;
    }
    return 0;
}

}  // namespace mv::addinsetup

/*
 * Finds the Netscape 6 profiles on disk, reads and changes the POP3 accounts in their prefs.js,
 * and turns start page records into text and back. Profile search starts from the installed
 * version and the configured folders, then walks the Mozilla folders below them. Account access
 * loads prefs.js into a PrefsJsFile, which keeps the file as lines, edits whole lines and notes
 * whether anything changed; saving writes the file only in that case. Start page records are kept
 * in the proxy's own preference file under the profile's name.
 */
#include "webproxy/builtin/netscape_profiles.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/win32/registry.h"
#include "webproxy/http/narrow_text.h"
#include "webproxy/prefs/proxy_pref_files.h"

namespace mv::webproxy {
namespace {

namespace fs = std::filesystem;

// The closing quote and comma belong to the head, so a name that only begins another name does not
// match the longer one's line.
std::string Head(const std::string& name) { return "user_pref(\"" + name + "\","; }

// Backslashes and quotes get a backslash in front: C:\Mail is stored as C:\\Mail. Unescaped
// reverses this.
std::string Escaped(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

std::string Unescaped(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

// The error_code form does not throw for a missing or unreadable path; it answers false.
bool IsDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

void AddUnique(std::vector<NetscapeProfile>& list, NetscapeProfile profile) {
    for (const NetscapeProfile& known : list) {
        if (known == profile) return;
    }
    list.push_back(std::move(profile));
}

// Every folder below `directory` holding a "prefs.js" (any case), depth first.
void FindPrefsFiles(const fs::path& directory, const std::string& name, std::vector<NetscapeProfile>& list) {
    std::error_code error;
    // An error ends the walk quietly and keeps what was found so far; folders that deny access are
    // stepped over.
    for (fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (LowerAscii(it->path().filename().string()) == "prefs.js" && !IsDirectory(it->path())) {
            // The profile takes the name handed in, not that of the folder holding the file:
            // Users50/default/abc.slt/prefs.js gives the name "default" with the directory ending
            // in abc.slt.
            AddUnique(list, {name, it->path().parent_path().string()});
        }
    }
}

void ScanProfileFolders(const fs::path& folder, std::vector<NetscapeProfile>& list) {
    std::error_code error;
    // A missing folder sets the error and the loop body never runs, so callers need not test that
    // the folder exists.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (IsDirectory(it->path())) FindPrefsFiles(it->path(), it->path().filename().string(), list);
    }
}

void ScanForMozillaFolders(const fs::path& folder, std::vector<NetscapeProfile>& list) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Only a direct child spelled exactly "Mozilla" counts; deeper ones are not searched for.
        if (it->path().filename() != "Mozilla" || !IsDirectory(it->path())) continue;
        ScanProfileFolders(it->path() / "Users50", list);
        ScanProfileFolders(it->path() / "Profiles", list);
    }
}

// Profiles of other users share the folders: a profile counts when its
// cache is its own.
void AddProfileIfOwnCache(const NetscapeProfile& profile, std::vector<NetscapeProfile>& list) {
    PrefsJsFile prefs;
    if (!prefs.Load((fs::path(profile.directory) / "prefs.js").string())) return;
    std::string cache;
    // A profile that does not state its cache folder cannot be shown to be the user's own and is
    // left out.
    if (!prefs.GetStringPref("browser.cache.directory", cache)) return;
    // The stated cache must be the "Cache" folder directly inside the profile's directory; letter
    // case is ignored.
    if (LowerAscii((fs::path(profile.directory) / "Cache").string()) != LowerAscii(cache)) return;
    for (const NetscapeProfile& known : list) {
        // Here the name alone decides, unlike AddUnique: of two profiles with one name the first
        // found stays.
        if (known.name == profile.name) return;
    }
    list.push_back(profile);
}

std::string ServerKey(int number, const char* field) {
    return "mail.server.server" + std::to_string(number) + "." + field;
}

}  // namespace

// The old content goes first, so after a failed Load the object is empty rather than holding the
// previous file. An empty file loads successfully with no lines.
bool PrefsJsFile::Load(const std::string& path) {
    lines_.clear();
    changed_ = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) lines_.push_back(line);
    return true;
}

// The text goes to a temporary file beside the target and is then renamed over it, so a reader
// sees the old file or the new one, not half of either. The process id keeps two processes from
// sharing a temporary name. On failure the original stays and changed_ remains set, so Save can be
// tried again.
bool PrefsJsFile::Save(const std::string& path) {
    if (!changed_) return true;
    const std::string temporary = path + ".new" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines_) out << line << '\n';
        // Flushed before the test, so that a full disk shows up here and not after the rename.
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    changed_ = false;
    return true;
}

// The head must stand at the very start of the line, so indented or commented-out entries are not
// found. The first match wins.
std::optional<std::size_t> PrefsJsFile::FindLine(const std::string& name) const {
    const std::string head = Head(name);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].compare(0, head.size(), head) == 0) return i;
    }
    return std::nullopt;
}

// Expects the form the setters write, with one space after the comma. In user_pref("a", "b"); the
// text from comma + 2 is "b"); and loses its opening quote and the last three characters, leaving
// b. An integer entry is refused, because it does not end in a quote before the bracket. On false,
// value is untouched.
bool PrefsJsFile::GetStringPref(const std::string& name, std::string& value) const {
    const std::optional<std::size_t> at = FindLine(name);
    if (!at) return false;
    const std::string& line = lines_[*at];
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || comma + 2 > line.size()) return false;
    std::string text = line.substr(comma + 2);
    if (!text.empty() && text[0] == '"') text.erase(0, 1);
    if (text.size() < 3 || text.compare(text.size() - 3, 3, "\");") != 0) return false;
    value = Unescaped(text.substr(0, text.size() - 3));
    return true;
}

bool PrefsJsFile::GetIntPref(const std::string& name, int& value) const {
    const std::optional<std::size_t> at = FindLine(name);
    if (!at) return false;
    const std::string& line = lines_[*at];
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || comma + 2 > line.size()) return false;
    const std::string text = line.substr(comma + 2);
    // A quote means a string entry and a letter means true or false; neither is an integer.
    if (text.empty() || text[0] == '"' || std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    if (text.size() < 2 || text.compare(text.size() - 2, 2, ");") != 0) return false;
    // atoi stops at the bracket, so "8110);" gives 8110.
    value = std::atoi(text.c_str());
    return true;
}

// A changed entry moves to the end of the file instead of keeping its place.
void PrefsJsFile::SetLine(const std::string& name, const std::string& line) {
    const std::optional<std::size_t> at = FindLine(name);
    if (at && lines_[*at] == line) return;  // already so: the file need not be written
    if (at) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
    lines_.push_back(line);
    changed_ = true;
}

void PrefsJsFile::SetStringPref(const std::string& name, const std::string& value) {
    SetLine(name, Head(name) + " \"" + Escaped(value) + "\");");
}

void PrefsJsFile::SetIntPref(const std::string& name, int value) {
    SetLine(name, Head(name) + " " + std::to_string(value) + ");");
}

// Removing an absent entry leaves changed_ alone, so it causes no write.
void PrefsJsFile::RemovePref(const std::string& name) {
    const std::optional<std::size_t> at = FindLine(name);
    if (!at) return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
    changed_ = true;
}

// A port of zero or less is left out: "http=mail.example.com:8110" or just
// "http=mail.example.com". ServerHostOf and ServerPortOf take the text apart again.
std::string ServerText(const std::string& host, int port) {
    return port > 0 ? "http=" + host + ":" + std::to_string(port) : "http=" + host;
}

// "http=mail.example.com:8110" gives "mail.example.com". Text without "=" is taken as starting
// with the host, and a missing colon keeps everything.
std::string ServerHostOf(const std::string& server) {
    const std::size_t equals = server.find('=');
    const std::string rest = equals == std::string::npos ? server : server.substr(equals + 1);
    return rest.substr(0, rest.find(':'));
}

// 110, the standard POP3 port, stands for a missing port.
int ServerPortOf(const std::string& server) {
    const std::size_t colon = server.find(':');
    return colon == std::string::npos ? 110 : std::atoi(server.c_str() + colon + 1);
}

ProfileFolders ProfileFolders::Read() {
    ProfileFolders folders;
    ServerPrefFile file;
    file.ReadString("Netscape6WindowsFolder", folders.windowsFolder);
    file.ReadString("Netscape6AppDataFolder", folders.applicationDataFolder);
    DWORD kind = 0;
    // When the value cannot be read, systemKind keeps its initial value.
    if (file.ReadDWord("Netscape6SystemKind", kind)) folders.systemKind = static_cast<int>(kind);
    return folders;
}

std::string Netscape6::GetInstalledVersion() const {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape 6", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    char text[256] = {};
    // One byte less than the zero-filled buffer, so the text stays terminated even if the stored
    // value is not.
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LONG result = RegQueryValueExA(key, "CurrentVersion", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ || text[0] != '6') return {};
    // The registry's size may count the closing NUL; strnlen keeps it out of the string.
    return std::string(text, strnlen(text, size));
}

// "6.2 (ja)" gives major 6, minor 20 and language "ja", since a space in the second digit's place
// counts as 0; "6.01 (en)" gives minor 1. Without a bracketed part, language is left as it was.
bool Netscape6::GetVersion(int& major, int& minor, std::string& language) const {
    const std::string version = GetInstalledVersion();
    if (version.empty()) return false;
    major = version[0] - '0';
    std::string digits;
    if (version.size() > 2) digits += version[2];
    if (version.size() > 3) digits += version[3] == ' ' ? '0' : version[3];
    minor = std::atoi(digits.c_str());
    const std::size_t open = version.find('(');
    const std::size_t close = version.find(')');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        language = version.substr(open + 1, close - open - 1);
    }
    return true;
}

std::vector<NetscapeProfile> Netscape6::GetProfiles() const {
    std::vector<NetscapeProfile> list;
    // Without an installed version 6 or a configured Windows folder there is nothing to search.
    if (GetInstalledVersion().empty() || folders_.windowsFolder.empty()) return list;
    const fs::path windows(folders_.windowsFolder);
    const fs::path shared = windows / "Application Data" / "Mozilla";
    // With a Profiles folder under the Windows folder, what is found may belong to several users,
    // so it is collected apart and filtered by cache folder. System kind 7 skips that filter.
    if (IsDirectory(windows / "Profiles")) {
        std::vector<NetscapeProfile> found;
        if (!folders_.applicationDataFolder.empty()) ScanForMozillaFolders(folders_.applicationDataFolder, found);
        ScanProfileFolders(shared / "Users50", found);
        ScanProfileFolders(shared / "Profiles", found);
        if (folders_.systemKind == 7) return found;
        for (const NetscapeProfile& profile : found) AddProfileIfOwnCache(profile, list);
        return list;
    }
    // Here the application data folder, once set, is the only place searched, even if it yields
    // nothing; the shared folders serve only when it is not set.
    if (!folders_.applicationDataFolder.empty()) {
        ScanForMozillaFolders(folders_.applicationDataFolder, list);
        return list;
    }
    ScanProfileFolders(shared / "Users50", list);
    ScanProfileFolders(shared / "Profiles", list);
    ScanForMozillaFolders(windows.root_path() / "Documents and Settings", list);
    return list;
}

std::vector<MailAccount> Netscape6::GetMailAccounts(const NetscapeProfile& profile) const {
    std::vector<MailAccount> accounts;
    PrefsJsFile prefs;
    if (!prefs.Load((fs::path(profile.directory) / "prefs.js").string())) return accounts;
    // Gaps in the numbering are stepped over, so an account is found at any number from 1 to 100.
    for (int number = 1; number <= 100; ++number) {
        std::string type, user, host;
        if (!prefs.GetStringPref(ServerKey(number, "type"), type) || type != "pop3") continue;
        if (!prefs.GetStringPref(ServerKey(number, "userName"), user)) continue;
        // Stays 110 when the entry is missing, because GetIntPref leaves its argument alone on
        // failure.
        int port = 110;
        prefs.GetIntPref(ServerKey(number, "port"), port);
        if (!prefs.GetStringPref(ServerKey(number, "hostname"), host)) continue;
        accounts.push_back({ServerText(host, port), user});
    }
    return accounts;
}

bool Netscape6::SetMailAccount(const NetscapeProfile& profile, const MailAccount& account) const {
    const std::string path = (fs::path(profile.directory) / "prefs.js").string();
    PrefsJsFile prefs;
    if (!prefs.Load(path)) return false;
    for (int number = 1; number <= 100; ++number) {
        std::string type, user;
        if (!prefs.GetStringPref(ServerKey(number, "type"), type) || type != "pop3") continue;
        if (!prefs.GetStringPref(ServerKey(number, "userName"), user)) break;
        if (user != account.userName) continue;
        const int port = ServerPortOf(account.server);
        // The standard port is stored as no entry at all, which GetMailAccounts reads back as 110.
        if (port == 110) {
            prefs.RemovePref(ServerKey(number, "port"));
        } else {
            prefs.SetIntPref(ServerKey(number, "port"), port);
        }
        prefs.SetStringPref(ServerKey(number, "hostname"), ServerHostOf(account.server));
        // Only the first POP3 account with this user name is changed.
        break;
    }
    // If no account matched, nothing has changed and Save returns true without touching the file.
    return prefs.Save(path);
}

StartPageRecord ParseStartPageRecord(std::string_view text) {
    StartPageRecord record;
    const std::size_t url = text.find("url=");
    const std::string numbers(url == std::string_view::npos ? text : text.substr(0, url));
    int flag = 0;
    std::sscanf(numbers.c_str(), "status=%d;%d;%d;%d;%d;", &record.state, &flag, &record.kept1, &record.kept2,
                &record.startPageKind);
    record.flag = flag != 0;
    // Text without "url=" is taken whole as the URL.
    record.url = std::string(url == std::string_view::npos ? text : text.substr(url + 4));
    return record;
}

// The order of the fields must stay that of ParseStartPageRecord. The URL comes last because it
// may itself contain semicolons.
std::string FormatStartPageRecord(const StartPageRecord& record) {
    return "status=" + std::to_string(record.state) + ";" + (record.flag ? "1" : "0") + ";" +
           std::to_string(record.kept1) + ";" + std::to_string(record.kept2) + ";" +
           std::to_string(record.startPageKind) + ";url=" + record.url;
}

// Two lookups: "Current" names the profile, and that name is the key of its record. On false,
// record is untouched, but profile may already hold the name.
bool Netscape6::ReadCurrentStartPage(std::string& profile, StartPageRecord& record) {
    Netscape6PrefFile file;
    profile.clear();
    std::string text;
    if (!file.ReadString("Current", profile) || profile.empty()) return false;
    if (!file.ReadString(profile.c_str(), text) || text.empty()) return false;
    record = ParseStartPageRecord(text);
    return true;
}

// Stores the record under the profile's name and leaves "Current" as it is.
void Netscape6::WriteStartPage(const std::string& profile, const StartPageRecord& record) {
    Netscape6PrefFile().WriteString(profile.c_str(), FormatStartPageRecord(record));
}

}  // namespace mv::webproxy

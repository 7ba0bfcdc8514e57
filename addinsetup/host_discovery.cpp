/*
 * Finds the LibreOffice, Thunderbird and Chromium installations of this machine and mirrors them
 * as COM classes in the registry. Run calls Find, which takes the folders from InstallRoots, asks
 * Version about each program and keeps one installation per ProgID. Run then deletes the recorded
 * classes whose host is gone and rewrites the others. Two registry keys carry state from run to
 * run: one lists the classes written here, the other caches versions so that programs need not be
 * started each time. Registry writes report no failure, so the returned list describes what was
 * found, not what was stored.
 */
#include "addinsetup/host_discovery.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "addinsetup/component_list.h"
#include "examples/applet/registry_helpers.h"
#include "platform/win32/registry.h"

// Handed to posix_spawn, so a queried program runs with the manager's own environment.
extern char** environ;

namespace mv::addinsetup {

namespace {

// One value per class: the name is the ProgID, the data its class id. Run's cleanup goes by this
// list, so classes registered by others under other ProgIDs are left alone.
constexpr char kClassRecordKey[] = "SOFTWARE\\Merovance\\PiloAddinSetup\\HostClasses";
// One value per program: the name is its full path, the data the file's stamp from ProgramTime, a
// space and the version.
constexpr char kVersionCacheKey[] = "SOFTWARE\\Merovance\\PiloAddinSetup\\HostVersions";
// The limit for the whole query, not for a single read.
constexpr int kVersionWaitMs = 10000;

// What is needed to recognise one host. `program` and `marker` are relative to the installation
// folder, and a slash in `program` tells InstallRoots how many levels to climb.
struct HostKind {
    const char* host;
    // The program below the installation folder and a file that only a real installation has.
    const char* program;
    const char* marker;
    // Versions from this major on share one band.
    int newestBand;
};

// With a band of 7, LibreOffice 7.4 and 24.2 share one ProgID per module and compete for it in
// Find.
constexpr HostKind kOffice{"LibreOffice", "program/soffice", "program/types.rdb", 7};
constexpr HostKind kThunderbird{"Thunderbird", "thunderbird", "application.ini", 128};
constexpr HostKind kChromium{"Chromium", "chromium", "resources.pak", 100};

// A module counts as installed when its library exists, so one office folder yields up to three
// entries.
struct OfficeModule {
    const char* module;
    const char* library;
};
constexpr OfficeModule kOfficeModules[] = {
    {"Writer", "program/libswlo.so"},
    {"Calc", "program/libsclo.so"},
    {"Impress", "program/libsdlo.so"},
};

bool IsFile(const std::string& path) {
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts as a file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    // Empty when the path does not exist or cannot be resolved; InstallRoots skips such
    // candidates.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    // "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ProgramTime(const std::string& program) {
    struct stat info;
    if (stat(program.c_str(), &info) != 0) return {};
    // Looks like "1700000000.5/1234": seconds, nanoseconds, size. It is compared for equality
    // only, so the nanoseconds need no padding, and it holds no space, which lets a space end it
    // in the cache.
    return std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + "/" +
           std::to_string(info.st_size);
}

// atoi stops at the first character that is no digit: "128.5.0esr" gives 128.
int Major(const std::string& version) { return std::atoi(version.c_str()); }

// Versions compared number by number ("7.10" is newer than "7.4").
bool Newer(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    // Runs until both versions are used up and counts an absent part as 0, so "7.4" and "7.4.0"
    // are equal. For "7.10" against "7.4" the first round sees 7 and 7, the second 10 and 4, and
    // the answer is true.
    while (i < a.size() || j < b.size()) {
        const long x = i < a.size() ? std::strtol(a.c_str() + i, nullptr, 10) : 0;
        const long y = j < b.size() ? std::strtol(b.c_str() + j, nullptr, 10) : 0;
        if (x != y) return x > y;
        i = a.find('.', i);
        j = b.find('.', j);
        i = i == std::string::npos ? a.size() : i + 1;
        j = j == std::string::npos ? b.size() : j + 1;
    }
    // Equal versions are not newer, so Find keeps the installation it met first.
    return false;
}

// The installation folders of one host: the given places, then the folders
// the PATH's programs of that name resolve to, each once.
std::vector<std::string> InstallRoots(const HostKind& kind, const std::vector<std::string>& places,
                                      const std::string& path) {
    // The given places go first. The order counts later, because between equal versions the
    // earlier folder wins.
    std::vector<std::string> candidates = places;
    const std::string relative = kind.program;
    const bool nested = relative.find('/') != std::string::npos;
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is
    // taken.
    const std::string programName = relative.substr(relative.find_last_of('/') + 1);
    std::size_t start = 0;
    // `<=` lets the part after the last colon be handled; start then becomes size + 1 and ends the
    // loop. An empty PATH gives one empty folder, which is skipped.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        // Empty and relative entries depend on the current directory and are passed over.
        if (folder.empty() || folder[0] != '/') continue;
        // Follows the link that usually stands in a bin folder. If it leads to
        // /usr/lib/libreoffice/program/soffice, two steps up give /usr/lib/libreoffice.
        const std::string program = RealPath(folder + "/" + programName);
        if (program.empty()) continue;
        // A program inside program/ belongs to the folder above it.
        std::string root = Parent(program);
        if (nested) root = Parent(root);
        candidates.push_back(root);
    }
    std::vector<std::string> roots;
    std::set<std::string> seen;
    for (const std::string& candidate : candidates) {
        const std::string root = RealPath(candidate);
        // Folders are compared by resolved path, so one installation reached through a link and
        // directly is listed once.
        if (root.empty() || !seen.insert(root).second) continue;
        // Both files are required. This drops, for instance, a start script in /usr/bin: its
        // folder holds the program's name but not the marker.
        if (IsFile(root + "/" + kind.program) && IsFile(root + "/" + kind.marker)) roots.push_back(root);
    }
    return roots;
}

void WriteValue(HKEY root, const std::string& key, const char* name, const std::string& value) {
    HKEY made = nullptr;
    // Creates the key if needed. On failure the value is simply not written and the caller is not
    // told.
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &made,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    // A null name sets the key's default value. The size includes the closing zero that REG_SZ
    // data carries.
    RegSetValueExA(made, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(made);
}

std::map<std::string, std::string> ReadValues(const std::string& key) {
    std::map<std::string, std::string> values;
    HKEY opened = nullptr;
    // A key that cannot be opened gives an empty map, as on a first run.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return values;
    for (DWORD index = 0;; ++index) {
        char name[4096];
        // The first call asks only for the data size; the second one reads into a buffer of that
        // size.
        DWORD nameSize = sizeof name;
        DWORD type = 0;
        DWORD dataSize = 0;
        if (RegEnumValueA(opened, index, name, &nameSize, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS) break;
        std::string data(dataSize, '\0');
        // The first call replaced this with the length of the name, so the full buffer size must
        // be set again.
        nameSize = sizeof name;
        if (RegEnumValueA(opened, index, name, &nameSize, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()),
                          &dataSize) != ERROR_SUCCESS) {
            break;
        }
        // Cuts the stored closing zero, which would otherwise stay in the string and spoil
        // comparisons.
        data.resize(strnlen(data.c_str(), dataSize));
        values[std::string(name, nameSize)] = data;
    }
    RegCloseKey(opened);
    return values;
}

void RemoveHostClass(const std::string& progID, const std::string& classId) {
    mv::applet::DeleteRegistryKeyTree(HKEY_CLASSES_ROOT, progID);
    // Without the check an empty id would leave "CLSID\\" as the key to delete, which names the
    // parent of all classes.
    if (!classId.empty()) mv::applet::DeleteRegistryKeyTree(HKEY_CLASSES_ROOT, "CLSID\\" + classId);
}

void WriteHostClass(const HostInstallation& host) {
    // Links the entries both ways: the ProgID leads through its CLSID key to the class, whose
    // LocalServer32 names the program, and the class's ProgID key leads back.
    const std::string description = host.host + " " + host.module + " " + host.version;
    WriteValue(HKEY_CLASSES_ROOT, host.progID, nullptr, description);
    WriteValue(HKEY_CLASSES_ROOT, host.progID + "\\CLSID", nullptr, host.classId);
    const std::string classKey = "CLSID\\" + host.classId;
    WriteValue(HKEY_CLASSES_ROOT, classKey, nullptr, description);
    WriteValue(HKEY_CLASSES_ROOT, classKey, "Version", host.version);
    WriteValue(HKEY_CLASSES_ROOT, classKey, "InstallRoot", host.installRoot);
    WriteValue(HKEY_CLASSES_ROOT, classKey + "\\ProgID", nullptr, host.progID);
    WriteValue(HKEY_CLASSES_ROOT, classKey + "\\LocalServer32", nullptr, host.program);
}

}  // namespace

HostPlaces HostPlaces::System() {
    HostPlaces places;
    places.officeRoots = {"/usr/lib/libreoffice", "/usr/local/lib/libreoffice"};
    glob_t found{};
    // The vendor's own packages install into /opt/libreoffice<version>.
    if (glob("/opt/libreoffice*", GLOB_ONLYDIR, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) places.officeRoots.emplace_back(found.gl_pathv[i]);
    }
    // Also valid when nothing matched, because `found` was zeroed at the start.
    globfree(&found);
    places.thunderbirdRoots = {"/usr/lib/thunderbird", "/usr/local/lib/thunderbird", "/opt/thunderbird"};
    places.chromiumRoots = {"/usr/lib/chromium", "/usr/local/lib/chromium", "/opt/chromium"};
    const char* path = std::getenv("PATH");
    // getenv returns null when PATH is not set, and a std::string must not be built from null.
    places.path = path ? path : "";
    return places;
}

std::string ReportedVersion(const std::string& program) {
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 puts on
    // its standard output does not inherit the flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that helpers it starts end with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child, which is what the kill of -child below
    // relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--version"), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's copy of the write end has to go, or read would never see the end of the output
    // and the loop would wait for the deadline.
    close(pipeEnds[1]);
    std::string output;
    if (spawned == 0) {
        // One deadline covers all reads, and the steady clock is not affected by changes of the
        // system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kVersionWaitMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd wait{pipeEnds[0], POLLIN, 0};
            // Stops on timeout or a failed poll; what was read until then is still searched for a
            // version.
            if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[512];
            const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            output.append(buffer, static_cast<std::size_t>(got));
            // Bounds the output of a talkative program: at most 4096 bytes before a read plus 512
            // from it, 4608 in all.
            if (output.size() > 4096) break;
        }
        // Must precede waitpid: until the child is collected its number cannot be given to another
        // process. Killing the group also ends a program that is still running, so the wait does
        // not hang.
        kill(-child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    close(pipeEnds[0]);
    // "LibreOffice 7.4.7.2 40(Build:2)", "Mozilla Thunderbird 128.5.0esr", "Chromium 156.0.8078.149".
    std::size_t at = 0;
    while (at < output.size()) {
        while (at < output.size() && (output[at] == ' ' || output[at] == '\n' || output[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < output.size() && output[end] != ' ' && output[end] != '\n' && output[end] != '\t') ++end;
        const std::string word = output.substr(at, end - at);
        std::size_t digits = 0;
        while (digits < word.size() && ((word[digits] >= '0' && word[digits] <= '9') || word[digits] == '.')) ++digits;
        // Accepts a word that starts with digits and has a dot among them. "128.5.0esr" has a
        // leading run of 7 characters with a dot at 3 and is returned with its suffix;
        // "40(Build:2)" has a run of 2 and no dot and is passed over.
        if (digits > 0 && word[0] != '.' && word.find('.') < digits && word[digits - 1] != '.') return word;
        at = end;
    }
    // Empty also stands for a program that could not be started or printed no version.
    return {};
}

std::string HostProgID(const std::string& host, const std::string& module, int major) {
    int newestBand = 0;
    for (const HostKind* kind : {&kOffice, &kThunderbird, &kChromium}) {
        if (host == kind->host) newestBand = kind->newestBand;
    }
    // Majors below the band keep their own number: Thunderbird 115 gives "Thunderbird.Mail.115",
    // while 128 and 140 both give "Thunderbird.Mail.128". A host not in the table has no band and
    // uses its major.
    const int band = newestBand && major >= newestBand ? newestBand : major;
    return host + "." + module + "." + std::to_string(band);
}

std::string HostClassId(const std::string& progID) {
    // Two FNV-1a hashes of the ProgID, shaped like a name-based class id.
    std::uint64_t first = 14695981039346656037ull;
    // The second hash starts from another value and adds a constant per step, so the two halves of
    // the id differ. The id depends on the ProgID alone, so each run arrives at the same one.
    std::uint64_t second = 1099511628211ull * 31;
    for (unsigned char c : progID) {
        first = (first ^ c) * 1099511628211ull;
        second = (second ^ c) * 1099511628211ull + 0x9e3779b97f4a7c15ull;
    }
    char text[40];
    // 32 hex digits, 4 dashes and 2 braces make 38 characters, which fit with the closing zero.
    // The masks fix the first digit of the third group at 5 and that of the fourth between 8 and
    // B.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(first >> 32),
                  static_cast<unsigned>((first >> 16) & 0xffff), static_cast<unsigned>((first & 0x0fff) | 0x5000),
                  static_cast<unsigned>(((second >> 48) & 0x3fff) | 0x8000),
                  static_cast<unsigned long long>(second & 0xffffffffffffull));
    return text;
}

std::string HostDiscovery::Version(const std::string& program) {
    const std::string time = ProgramTime(program);
    const auto cached = ReadValues(kVersionCacheKey);
    const auto entry = cached.find(program);
    // Running a program takes long (an office start); its file's time tells whether it changed.
    if (entry != cached.end() && entry->second.compare(0, time.size() + 1, time + " ") == 0) {
        return entry->second.substr(time.size() + 1);
    }
    const std::string version = ReportedVersion(program);
    // An empty answer is not stored, so such a program is asked again next time. A changed file
    // overwrites its old entry, as the path is the value's name.
    if (!version.empty()) WriteValue(HKEY_LOCAL_MACHINE, kVersionCacheKey, program.c_str(), time + " " + version);
    return version;
}

std::vector<HostInstallation> HostDiscovery::Find() {
    std::vector<HostInstallation> found;
    auto add = [&](const HostKind& kind, const std::string& root, const std::string& module) {
        HostInstallation host;
        host.host = kind.host;
        host.module = module;
        host.program = root + "/" + kind.program;
        host.installRoot = root;
        // For an office this is called once per module; after the first call has stored the
        // version, the others read it from the cache instead of starting the office again.
        host.version = Version(host.program);
        // An installation that gives no version is left out, since its ProgID could not be formed.
        if (host.version.empty()) return;
        host.major = Major(host.version);
        host.progID = HostProgID(host.host, module, host.major);
        host.classId = HostClassId(host.progID);
        // One class per band: the newest installation keeps it.
        for (HostInstallation& other : found) {
            if (other.progID != host.progID) continue;
            // If 7.4 and 24.2 are both installed, both belong to band 7 and 24.2 takes the entry,
            // whichever was met first.
            if (Newer(host.version, other.version)) other = host;
            return;
        }
        found.push_back(std::move(host));
    };
    for (const std::string& root : InstallRoots(kOffice, places_.officeRoots, places_.path)) {
        for (const OfficeModule& module : kOfficeModules) {
            if (IsFile(root + "/" + module.library)) add(kOffice, root, module.module);
        }
    }
    for (const std::string& root : InstallRoots(kThunderbird, places_.thunderbirdRoots, places_.path)) {
        add(kThunderbird, root, "Mail");
    }
    for (const std::string& root : InstallRoots(kChromium, places_.chromiumRoots, places_.path)) {
        add(kChromium, root, "Browser");
    }
    return found;
}

std::vector<HostInstallation> HostDiscovery::Run() {
    const std::vector<HostInstallation> found = Find();
    std::set<std::string> current;
    for (const HostInstallation& host : found) current.insert(host.progID);
    // ReadValues returns a finished copy, so deleting values inside the loop does not disturb the
    // enumeration.
    for (const auto& [progID, classId] : ReadValues(kClassRecordKey)) {
        if (current.count(progID)) continue;
        // The class goes before its record. If the run is cut short in between, the record is
        // still there and the next run repeats the removal.
        RemoveHostClass(progID, classId);
        HKEY record = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kClassRecordKey, 0, KEY_ALL_ACCESS, &record) == ERROR_SUCCESS) {
            RegDeleteValueA(record, progID.c_str());
            RegCloseKey(record);
        }
    }
    for (const HostInstallation& host : found) {
        // A class left by an older installation of the same band is replaced whole.
        RemoveHostClass(host.progID, host.classId);
        WriteHostClass(host);
        // Recorded so that a later run can remove the class once its host is no longer found.
        WriteValue(HKEY_LOCAL_MACHINE, kClassRecordKey, host.progID.c_str(), host.classId);
    }
    return found;
}

}  // namespace mv::addinsetup

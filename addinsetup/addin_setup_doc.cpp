/*
 * Brings the add-in manager's document to life and supplies the basic services its operations are
 * built on. The constructor discovers the hosts, loads the installation data, and then derives
 * versions, office settings and browser choice from them; ReleaseResources undoes this once. The
 * services are messages that respect the interactive mode, registry and profile access, calling a
 * library's registration entry, and starting programs. Failures mostly come back as 0 with errno
 * or a message; only the browser type's registry access can throw.
 */
#include "addinsetup/addin_setup_doc.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "addinsetup/local_data_folder.h"
#include "addinsetup/removal_object.h"
#include "clientbase/appbase/shared_pref_files.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/registry_helpers.h"
#include "platform/com/apartment.h"
#include "platform/win32/module.h"
#include "platform/win32/registry.h"
#include "platform/win32/resources.h"

extern char** environ;

namespace mv::addinsetup {

namespace {

constexpr UINT MB_TASKMODAL = 0x2000;
constexpr char kBrowserKey[] = "Software\\Merovance\\PiloWebProxy\\V4";
constexpr char kProductCaption[] = "テンゾ英和！ルリズ翻訳";
constexpr char kRegistryNotWritable[] = "レジストリへの書き込みができません。\r\n\r\n管理者に相談してください。";

// An empty folder stays empty instead of becoming "/", so a name added to it does not point to the
// root. A trailing backslash is accepted as a separator too.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// The browser type the web proxy keeps; "IE" when none is stored.
std::string StoredBrowserType() {
    std::string type;
    if (!mv::applet::ReadRegistryString(HKEY_CURRENT_USER, kBrowserKey, "BrowserType", type)) return "IE";
    return type;
}

// 0 covers "IE" and unknown texts alike. The numbers are also positions in the kTypes table of
// SetBrowserType, where kind 1 is entry 0, so the two must change together.
int KindOfType(const std::string& type) {
    if (type == "NC4") return 1;
    if (type == "NC6") return 2;
    if (type == "NC4M") return 3;
    if (type == "NC6M") return 4;
    return 0;
}

// Splits a command line into words; double quotes group words and are dropped.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    // The line "/opt/My App/run" -x, with its quotes, gives the two words /opt/My App/run and -x.
    // There is no escape for a quote character.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a word even if nothing follows inside it, so a pair of empty quotes
            // yields an empty argument instead of vanishing.
            inWord = true;
        } else if (c == ' ' && !quoted) {
            // Only a started word is stored, so several spaces in a row do not produce empty
            // arguments.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// A file in the folder of the running program.
std::string BesideProgram(const std::string& name) {
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length that fills the buffer means the path may have been cut, and a cut path would name
    // the wrong folder; the result is then empty.
    if (length == 0 || length >= sizeof path) return {};
    std::string folder(path, length);
    // Keeps everything up to and including the last slash: "/opt/pilo/setup" becomes "/opt/pilo/".
    // Without a slash, npos + 1 wraps to 0 and the folder becomes empty.
    folder.erase(folder.find_last_of('/') + 1);
    return folder + name;
}

using ServerEntry = long (*)();

// Returns 0 when the library cannot be loaded, when it lacks the entry, and when the entry reports
// failure; callers cannot tell these apart.
int CallServerEntry(const std::string& path, const char* entry) {
    // The library stays mapped after the call: an office add-in's entry talks
    // to the office over UNO, whose bridge threads release the library's
    // objects later, after the entry has returned.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) return 0;
    int result = 0;
    if (auto function = reinterpret_cast<ServerEntry>(dlsym(library, entry))) {
        // The entry returns an HRESULT, whose sign is in bit 31. Where long has 64 bits that bit
        // is not the sign, so the value is narrowed to 32 bits before it is tested.
        result = static_cast<std::int32_t>(function()) >= 0 ? 1 : 0;
    }
    dlclose(library);
    return result;
}

}  // namespace

std::string LoadAddinString(UINT id) {
    std::vector<char> buffer(1024);
    const int length = LoadStringA(nullptr, id, buffer.data(), static_cast<int>(buffer.size()));
    // A missing string gives an empty text, not an error, so messages built from it still appear
    // with their other parts.
    return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}

// Both extras may be null. The argument list is split from the finished command line, so the
// options can hold several words while path and file stay whole: path "/a b/x", options "-n -t"
// and file "/c d" give the four arguments /a b/x, -n, -t and /c d.
ProgramCommand BuildProgramCommand(const std::string& path, const std::string* options, const std::string* file) {
    ProgramCommand command;
    const std::string program = "\"" + path + "\"";
    if (options && file) {
        command.commandLine = program + " " + *options + " \"" + *file + "\"";
    } else if (options) {
        command.commandLine = program + " " + *options;
    } else if (file) {
        command.commandLine = program + " \"" + *file + "\"";
    } else {
        command.commandLine = program;
    }
    command.arguments = SplitCommandLine(command.commandLine);
    return command;
}

CPiloAddinSetupDoc::CPiloAddinSetupDoc(Setup setup)
    : running_(setup.running ? *setup.running : SystemRunningSources(),
               [this](int id, const std::string& systemText) {
                   if (id == kMessageWindowsNotListed) {
                       ShowMessageText(LoadAddinString(static_cast<UINT>(id)) + "\n" + systemText,
                                       mv::applet::MB_ICONWARNING);
                   } else {
                       ShowMessage(static_cast<UINT>(id), mv::applet::MB_ICONWARNING);
                   }
               },
               false) {
    // A path given in the setup takes precedence over the one beside the program.
    removalObjectFile_ =
        setup.removalObjectFile.empty() ? BesideProgram("libOfficeAddinRemover.so") : setup.removalObjectFile;
    browserBarHost_ = setup.browserBarHost.empty() ? BesideProgram("PiloBrowserBarHost") : setup.browserBarHost;
    // The hosts first: the installation data's classes must be current before they are read.
    hosts_ = HostDiscovery(std::move(setup.places)).Run();
    installation_.Load();
    CreateRemovalObject();
    localFolder_ = GetLocalFolderPath();
    // The index is cast straight to an Application, so the six enumerators must have the values 0
    // to 5.
    for (int a = 0; a < 6; ++a) versions_[a] = detection_.NewestVersion(static_cast<Application>(a));
    taroVersion_ = detection_.NewestTaroVersion();
    ReadOfficeInformation();
    try {
        ReadBrowserType();
    } catch (const mv::client::RegistryEntryNotFound&) {
        // The web proxy's key cannot be had: the browser stays the default one.
        browserType_ = 1;
    }
    CreateSpeechAgent(setup.speechAgent);
    SetInteractive(1);
    // Set last, since ReleaseResources does nothing until this is 1.
    initialised_ = 1;
}

CPiloAddinSetupDoc::~CPiloAddinSetupDoc() { ReleaseResources(); }

void CPiloAddinSetupDoc::SetInteractive(int interactive) {
    interactive_ = interactive;
    // The running check raises messages of its own, so it must follow the document's mode;
    // assigning interactive_ directly would leave the two apart.
    running_.SetInteractive(interactive == 1);
}

void CPiloAddinSetupDoc::CreateRemovalObject() {
    // Only an office host or a registered office add-in needs it.
    if (detection_.GetOfficeSummary() == 0 || !RegisterServer(removalObjectFile_)) return;
    JoinCom();
    remover_ = CreateOfficeAddinRemover();
}

bool CPiloAddinSetupDoc::JoinCom() {
    // The flag makes repeated calls harmless: one successful join is matched by the single
    // CoUninitialize in ReleaseResources. A failed attempt is tried again at the next call.
    if (!comJoined_) comJoined_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    return comJoined_;
}

void CPiloAddinSetupDoc::CreateSpeechAgent(const SpeechAgentFactory& factory) {
    if (!factory) return;
    if (!JoinCom()) {
        mv::applet::ShowAppletMessage("COM Initialize Error (CTAKernel)", kProductCaption,
                                      mv::applet::MB_SYSTEMMODAL | mv::applet::MB_ICONERROR);
        return;
    }
    speechAgent_ = factory();
}

void CPiloAddinSetupDoc::ReadOfficeInformation() {
    // The defaults are set before the key is opened, so a missing key or a missing value leaves
    // them in force.
    waitTime_ = 5;
    officeCall_ = 1;
    stopDllProgID_.clear();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOfficeInformationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    int value = 0;
    if (ReadNumber(key, "WaitTime", value)) waitTime_ = static_cast<DWORD>(value);
    if (ReadNumber(key, "OfficeCall", value)) officeCall_ = value != 0 ? 1 : 0;
    RegCloseKey(key);
    if (!ReadBoundedString(HKEY_LOCAL_MACHINE, kOfficeInformationKey, "StopDllProgID", 260, stopDllProgID_)) {
        stopDllProgID_.clear();
    }
}

// Sets which browser is chosen and which Netscape kind to remember. A stored "NC6M" gives browser
// type 2 and kind 4. A stored "IE" gives type 1, and the kind comes from SelectedNetscape, which
// ReleaseResources saved, or from a default that depends on the installed version.
void CPiloAddinSetupDoc::ReadBrowserType() {
    const std::string type = StoredBrowserType();
    const int kind = KindOfType(type);
    if (kind != 0) {
        browserType_ = 2;
        netscapeKind_ = kind;
        return;
    }
    browserType_ = 1;
    if (type == "IE") {
        // Version 6 is asked first, so it decides the default when both are installed. With
        // neither, the kind keeps its present value.
        if (IsNetscapeInstalled(6)) {
            netscapeKind_ = GetProfileInt(kApplicationStatusSection, "SelectedNetscape", 4);
        } else if (IsNetscapeInstalled(4)) {
            netscapeKind_ = GetProfileInt(kApplicationStatusSection, "SelectedNetscape", 3);
        }
        return;
    }
    netscapeKind_ = GetProfileInt(kApplicationStatusSection, "SelectedNetscape", 4);
}

int CPiloAddinSetupDoc::ShowMessage(UINT id, UINT flags) { return ShowMessageText(LoadAddinString(id), flags); }

int CPiloAddinSetupDoc::ShowMessageText(const std::string& text, UINT flags) {
    // A silent document (remove-all and install-all for a caller without a window) shows nothing.
    if (interactive_ != 1) return 0;
    return mv::applet::ShowAppletMessage(text, LoadAddinString(kTitleString), flags | MB_TASKMODAL);
}

int CPiloAddinSetupDoc::ShowSystemError(DWORD code, UINT id, UINT flags) {
    char text[32];
    // The code is appended as eight hex digits below the system's text, so code 2 ends in "status
    // = 00000002".
    std::snprintf(text, sizeof text, "status = %08lx", static_cast<unsigned long>(code));
    return ShowMessageText(LoadAddinString(id) + "\n" + std::strerror(static_cast<int>(code)) + "\n" + text, flags);
}

int CPiloAddinSetupDoc::CheckRegistryWritable(UINT id) {
    // The machine hive may open for writing and still refuse every change: a write tells.
    HKEY key = nullptr;
    bool writable = false;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
        const DWORD probe = 1;
        // The probe value is deleted again at once; writing and deleting must both succeed for the
        // hive to count as writable.
        writable = RegSetValueExA(key, "PiloAddinSetupProbe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&probe), 4) ==
                       ERROR_SUCCESS &&
                   RegDeleteValueA(key, "PiloAddinSetupProbe") == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    if (writable) return 1;
    // An id of 0 asks for the answer without a message, as does a silent document.
    if (id == 0 || interactive_ != 1) return 0;
    mv::applet::ShowAppletMessage(LoadAddinString(id) + "\r\n\r\n" + kRegistryNotWritable, kProductCaption,
                                  mv::applet::MB_SYSTEMMODAL | mv::applet::MB_ICONWARNING);
    return 0;
}

// 0 means that the parent could not be opened; whether the sub key existed is not reported.
int CPiloAddinSetupDoc::DeleteUserKey(const std::string& parent, const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, parent.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    RegDeleteKeyA(key, subKey.c_str());
    RegCloseKey(key);
    return 1;
}

int CPiloAddinSetupDoc::RegisterServer(const std::string& path) { return CallServerEntry(path, "DllRegisterServer"); }

int CPiloAddinSetupDoc::UnregisterServer(const std::string& path) {
    return CallServerEntry(path, "DllUnregisterServer");
}

int CPiloAddinSetupDoc::StartProgram(const std::string& path, const std::string* options, const std::string* file) {
    const ProgramCommand command = BuildProgramCommand(path, options, file);
    std::vector<char*> argv;
    // The pointers refer to the strings inside `command`, which must stay alive and unchanged
    // until posix_spawn has returned.
    for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the standard streams go to the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The program gets a process group of its own, so signals sent to this program's group, such
    // as Ctrl+C in a terminal, do not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    // posix_spawn returns once the program runs (or could not be started).
    const int result = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        // posix_spawn returns its error number and does not promise to set errno. It is stored
        // here, after the clean-up calls, because callers read errno for their message.
        errno = result;
        return 0;
    }
    return 1;
}

// Unlike StartProgram this waits for the end and returns the exit code. -1 stands for a program
// that did not start, a failed wait or an end by a signal. The arguments are passed as given,
// without splitting at spaces.
int CPiloAddinSetupDoc::RunProgram(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Reading standard input gives end of file at once, so the program cannot hang this wait by
    // asking for input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = 0;
    const int result = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        errno = result;
        return -1;
    }
    int status = 0;
    // A signal handled during the wait interrupts it with EINTR; the child is still running then,
    // so the wait is repeated.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CPiloAddinSetupDoc::AddinFolderPath(const std::string& name) const {
    return WithSeparator(installation_.addinFolder) + name;
}

std::string CPiloAddinSetupDoc::LocalFolderPath(const std::string& name) const {
    return WithSeparator(localFolder_) + name;
}

// Mode 1 adds quotes, another value strips them. A text without a quote at both ends is cleared,
// so callers see it as not matching.
void CPiloAddinSetupDoc::QuotePath(std::string& text, int mode) {
    if (mode == 1) {
        text = "\"" + text + "\"";
        return;
    }
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    } else {
        text.clear();
    }
}

int CPiloAddinSetupDoc::IsMarkedInstalled(const std::string& name) const {
    // Gives the stored number itself, not just 0 or 1: for Taro it is the installed version.
    return GetProfileInt(kInstalledSection, name, 0);
}

int CPiloAddinSetupDoc::MarkInstalled(const std::string& name, int value) {
    WriteProfileInt(kInstalledSection, name, value);
    return value;
}

int CPiloAddinSetupDoc::GetFirstIEContextMenuStatus() const {
    return GetProfileInt(kApplicationStatusSection, "FirstIEContextMenuStatus", 0);
}

void CPiloAddinSetupDoc::SetFirstIEContextMenuStatus() {
    WriteProfileInt(kApplicationStatusSection, "FirstIEContextMenuStatus", 1);
}

int CPiloAddinSetupDoc::GetTabStatus() const { return GetProfileInt(kApplicationStatusSection, "TabStatus", 0); }

void CPiloAddinSetupDoc::SetTabStatus(int tab) { WriteProfileInt(kApplicationStatusSection, "TabStatus", tab); }

int CPiloAddinSetupDoc::ReadNetscapeKind() const {
    const int kind = KindOfType(StoredBrowserType());
    // The stored type wins over the member. A stored "IE" names no Netscape kind, so the last
    // known one is kept.
    return kind != 0 ? kind : netscapeKind_;
}

int CPiloAddinSetupDoc::SetBrowserType(int type) {
    browserType_ = type;
    // The kind must be read before the registry value is overwritten. With "NC6" stored, switching
    // to type 1 first saves kind 2 in the member and then writes "IE"; switching back to type 2
    // finds no kind in "IE", keeps 2 and writes "NC6" again.
    netscapeKind_ = ReadNetscapeKind();
    static const char* const kTypes[] = {"NC4", "NC6", "NC4M", "NC6M"};
    std::string stored;
    if (type == 1) {
        stored = "IE";
    } else if (type == 2 && netscapeKind_ >= 1 && netscapeKind_ <= 4) {
        stored = kTypes[netscapeKind_ - 1];
    } else {
        // Another type, or a kind outside 1 to 4, changes the members but leaves the registry as
        // it is.
        return 1;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kBrowserKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        // Callers must be ready for this exception; the members already hold the new choice when
        // it is thrown.
        throw mv::client::RegistryEntryNotFound();
    }
    RegSetValueExA(key, "BrowserType", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                   static_cast<DWORD>(stored.size() + 1));
    RegCloseKey(key);
    return 1;
}

int CPiloAddinSetupDoc::IsNetscapeInstalled(int version) {
    const char* key = version == 6 ? "SOFTWARE\\Netscape\\Netscape 6"
                      : version == 4 ? "SOFTWARE\\Netscape\\Netscape Navigator"
                                     : nullptr;
    if (!key) return 0;
    std::string current;
    if (!ReadBoundedString(HKEY_LOCAL_MACHINE, key, "CurrentVersion", 256, current)) return 0;
    // Only the first character is compared, so "6.2" counts as version 6.
    return !current.empty() && current[0] == (version == 6 ? '6' : '4') ? 1 : 0;
}

void CPiloAddinSetupDoc::ReleaseResources() {
    if (initialised_ != 1) return;
    // The remover goes before its library is unregistered, and both COM objects go before
    // CoUninitialize, as they must not outlive the apartment.
    remover_.reset();
    UnregisterServer(removalObjectFile_);
    speechAgent_.reset();
    WriteProfileInt(kApplicationStatusSection, "SelectedNetscape", netscapeKind_);
    if (comJoined_) {
        comJoined_ = false;
        CoUninitialize();
    }
    // Makes a second call do nothing, so the destructor may follow an explicit release.
    initialised_ = 0;
}

}  // namespace mv::addinsetup

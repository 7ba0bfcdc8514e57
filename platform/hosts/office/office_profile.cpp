#include "platform/hosts/office/office_profile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/hosts/office/file_url.h"
#include "platform/hosts/office/office_error.h"

extern char** environ;

namespace mv::office {

namespace {

constexpr const char* kUnopkgProgram = MV_OFFICE_PROGRAM_DIR "/unopkg";

// Runs a program to its end with stdout and stderr in `log`; its exit status,
// -1 when it could not start or ended by a signal.
int RunToEnd(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A read that fails ends the text instead of throwing: a process that exits
// while /proc is scanned leaves a cmdline that cannot be read.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}


std::string CommandLineOf(const std::filesystem::path& process) {
    std::string text = ReadText(process / "cmdline");
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

// unopkg's output.
std::string RunUnopkg(const std::filesystem::path& profile, const std::vector<std::string>& command) {
    if (OfficeRunsOnProfile(profile))
        throw OfficeError(OfficeErrorKind::IO, "the office is running on " + profile.string() + "; close it first");
    std::filesystem::create_directories(profile);
    const std::filesystem::path log = profile / "unopkg.log";
    std::vector<std::string> args = {kUnopkgProgram};
    args.insert(args.end(), command.begin(), command.end());
    for (std::string& option : ProfileOptions(profile)) args.push_back(std::move(option));
    const int status = RunToEnd(args, log.string());
    if (status != 0) throw OfficeError(OfficeErrorKind::IO, "unopkg " + command.front() + " failed: " + ReadText(log));
    return ReadText(log);
}

}  // namespace

std::filesystem::path DefaultOfficeProfile() {
    if (const char* profile = std::getenv("MV_OFFICE_PROFILE"); profile && *profile) return profile;
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = std::filesystem::path(home) / ".config";
    }
    return config / "libreoffice" / "4";
}

bool OfficeRunsOnProfile(const std::filesystem::path& profile) {
    const std::string option = "-env:UserInstallation=" + FileUrl(profile);
    const bool isDefault = std::filesystem::absolute(profile) == std::filesystem::absolute(DefaultOfficeProfile());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Another user's office never holds this user's profile.
        struct stat owner {};
        if (::stat(entry.path().c_str(), &owner) != 0 || owner.st_uid != ::geteuid()) continue;
        const std::string command = CommandLineOf(entry.path());
        if (command.find("soffice.bin") == std::string::npos) continue;
        // A version query (host discovery asks every office for its version) opens no profile.
        if (command.find(" --version") != std::string::npos) continue;
        if (command.find(option + " ") != std::string::npos || command.ends_with(option + " ")) return true;
        // An office without a profile of its own uses the default one.
        if (isDefault && command.find("-env:UserInstallation=") == std::string::npos) return true;
    }
    return false;
}

std::vector<std::string> SharedLayerOptions(const std::filesystem::path& profile) {
    const std::string packages = FileUrl(profile / "uno_packages");
    return {"-env:UNO_SHARED_PACKAGES=" + packages, "-env:UNO_SHARED_PACKAGES_CACHE=" + packages + "/cache"};
}

std::vector<std::string> ProfileOptions(const std::filesystem::path& profile) {
    std::vector<std::string> options = {"-env:UserInstallation=" + FileUrl(profile)};
    if (::geteuid() == 0) {
        options.push_back("--shared");
        for (std::string& option : SharedLayerOptions(profile)) options.push_back(std::move(option));
    }
    return options;
}

void AddExtensionToProfile(const std::filesystem::path& profile, const std::filesystem::path& oxt) {
    RunUnopkg(profile, {"add", "--suppress-license", std::filesystem::absolute(oxt).string()});
}

void RemoveExtensionFromProfile(const std::filesystem::path& profile, const std::string& identifier) {
    RunUnopkg(profile, {"remove", identifier});
}

}  // namespace mv::office

namespace mv::office {

bool ExtensionInProfile(const std::filesystem::path& profile, const std::string& identifier) {
    return RunUnopkg(profile, {"list"}).find("Identifier: " + identifier + "\n") != std::string::npos;
}

}  // namespace mv::office

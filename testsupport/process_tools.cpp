/*
 * Starts and watches child processes for tests and looks at what they leave behind: exit codes,
 * registry exports, class sockets and running instances. RunProgram joins SpawnProgram and
 * WaitForExit, and ExportRegistry builds on it to read keys through the mvreg program. The waits
 * poll every 5 milliseconds against a steady clock, so changes of the system time do not affect
 * them.
 */
#include "testsupport/process_tools.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"

extern char** environ;

namespace mv::testing {

// The first argument must be the program's path, since posix_spawn does not search PATH. An empty
// registry passes the environment on unchanged.
pid_t SpawnProgram(const std::vector<std::string>& arguments, const std::string& registry) {
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        // Drops the inherited setting, so the child sees only the one added below.
        if (!registry.empty() && std::string(*e).rfind("MEROVANCE_REGISTRY=", 0) == 0) continue;
        environment.push_back(*e);
    }
    if (!registry.empty()) environment.push_back("MEROVANCE_REGISTRY=" + registry);
    std::vector<char*> envp;
    // Pointers are taken only once the list is complete, because a growing vector moves its
    // strings.
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    return posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) ? -1 : child;
}

int WaitForExit(pid_t child, std::chrono::milliseconds limit) {
    // Zero and negative ids would make waitpid and kill address groups of processes, so a failed
    // start ends here with -1.
    if (child <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // -2 means the child was ended by a signal, and -1 below that the time ran out.
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, SIGKILL);
    // Collects the killed child, so no zombie stays behind.
    waitpid(child, &status, 0);
    return -1;
}

int RunProgram(const std::vector<std::string>& argv, const std::string& registry) {
    return WaitForExit(SpawnProgram(argv, registry), std::chrono::seconds(30));
}

RegistrySections ExportRegistry(const std::string& key, const std::string& registry) {
    const std::string file = (ProcessTempDir() / "export.reg").string();
    // Removes an earlier export, so a failed run gives an empty result and not old data.
    std::remove(file.c_str());
    RunProgram({BuiltFile("mvreg"), "export", key, file}, registry);
    RegistrySections sections;
    std::ifstream in(file);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[') {
            section = line;
            // Creates the entry at once, so a key without values still counts as present. Lines
            // before the first section are skipped.
            sections[section];
        } else if (!section.empty()) {
            sections[section].insert(line);
        }
    }
    return sections;
}

bool HasSection(const RegistrySections& sections, const std::string& section, const std::string& line) {
    auto it = sections.find(section);
    return it != sections.end() && (line.empty() || it->second.count(line));
}

bool ClassOffered(const std::string& clsid) {
    const char* runtime = std::getenv("MEROVANCE_COM_RUNTIME");
    const std::string path = std::string(runtime ? runtime : "") + "/" + clsid;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the closing NUL, which the zeroed address provides.
    if (path.size() >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Connecting needs a listening process; a socket left on disk by an ended one refuses.
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

bool WaitUntilClassOffered(const std::string& clsid, bool offered, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ClassOffered(clsid) == offered) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, so even a limit of zero tests once.
    return ClassOffered(clsid) == offered;
}

std::vector<pid_t> ProgramInstancesOfThisRuntime(const std::string& program) {
    std::vector<pid_t> pids;
    const std::string image = BuiltFile(program);
    const char* runtimeValue = std::getenv("MEROVANCE_COM_RUNTIME");
    if (!runtimeValue) return pids;
    const std::string runtime = std::string("MEROVANCE_COM_RUNTIME=") + runtimeValue;
    DIR* proc = opendir("/proc");
    if (!proc) return pids;
    while (const dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        char target[4096];
        const ssize_t length = readlink(("/proc/" + name + "/exe").c_str(), target, sizeof target - 1);
        // readlink adds no NUL, so its length bounds the text. Processes that have gone or may not
        // be read fail here and are passed over.
        if (length <= 0 || std::string(target, static_cast<std::size_t>(length)) != image) continue;
        std::ifstream environment("/proc/" + name + "/environ", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(environment)), std::istreambuf_iterator<char>());
        // Entries in environ end with NUL; including it keeps a runtime "/tmp/r1" from matching
        // "/tmp/r10".
        if (text.find(runtime + '\0') != std::string::npos) pids.push_back(std::stoi(name));
    }
    closedir(proc);
    return pids;
}

}  // namespace mv::testing

#include "testsupport/built_programs.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "testsupport/temp_dir.h"

extern char** environ;

namespace mv::testing {

std::string BuiltFile(const std::string& name) {
    const char* dir = std::getenv("MV_BINARY_DIR");
    return std::string(dir && *dir ? dir : MV_BINARY_DIR) + "/bin/" + name;
}

int RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const pid_t child = SpawnBuiltProgram(program, arguments);
    if (child < 0) return -1;
    int status = 0;
    pid_t waited = 0;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

pid_t SpawnBuiltProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string path = BuiltFile(program);
    std::vector<std::string> texts{path};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return child;
}

int WaitForChild(pid_t child, std::chrono::milliseconds limit) {
    if (child <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

bool LocalServerListening(const std::string& clsid) {
    const char* runtime = std::getenv("MEROVANCE_COM_RUNTIME");
    const std::string path = std::string(runtime ? runtime : "") + "/" + clsid;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

std::map<std::string, std::set<std::string>> ExportRegistry(const std::string& key) {
    const std::string file = (ProcessTempDir() / "export.reg").string();
    std::remove(file.c_str());
    RunBuiltProgram("mvreg", {"export", key, file});
    std::map<std::string, std::set<std::string>> sections;
    std::ifstream in(file);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[') {
            section = line;
            sections[section];
        } else if (!section.empty()) {
            sections[section].insert(line);
        }
    }
    return sections;
}

}  // namespace mv::testing

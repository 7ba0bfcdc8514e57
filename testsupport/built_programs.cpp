#include "testsupport/built_programs.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace mv::testing {

std::string BuiltFile(const std::string& name) {
    const char* dir = std::getenv("MV_BINARY_DIR");
    return std::string(dir && *dir ? dir : MV_BINARY_DIR) + "/bin/" + name;
}

int RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string path = BuiltFile(program);
    std::vector<std::string> texts{path};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    pid_t waited = 0;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace mv::testing

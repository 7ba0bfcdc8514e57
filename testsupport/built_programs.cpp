/*
 * Starts programs from the build's bin folder, with or without waiting for them; both ways resolve
 * the path through BuiltFile.
 */
#include "testsupport/built_programs.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

#include "testsupport/build_folders.h"
#include "testsupport/process_tools.h"

namespace mv::testing {

std::string BuiltFile(const std::string& name) {
    // The quoted name is the environment variable, the bare one below a macro that calls
    // BuildFolder.
    const char* dir = std::getenv("MV_BINARY_DIR");
    return std::string(dir && *dir ? dir : MV_BINARY_DIR) + "/bin/" + name;
}

int RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const pid_t child = SpawnBuiltProgram(program, arguments);
    if (child < 0) return -1;
    int status = 0;
    pid_t waited = 0;
    do {
        // A signal can interrupt the wait while the child still runs, so EINTR repeats it.
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

pid_t SpawnBuiltProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{BuiltFile(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return SpawnProgram(argv);
}

}  // namespace mv::testing

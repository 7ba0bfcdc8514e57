/*
 * Finds the engine's folder by cutting its module path after the last separator: "C:\Eng\a.exe"
 * gives "C:\Eng\".
 */
#include "engine/server/engine_directory.h"

#include "platform/win32/module.h"

namespace mv {

std::string EngineDirectory() {
    char path[4096];
    const DWORD length = GetModuleFileNameA(ThisModule(), path, sizeof path);
    // A length that fills the buffer means the path was truncated.
    if (length == 0 || length >= sizeof path) return {};
    const std::string full(path, length);
    const auto separator = full.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : full.substr(0, separator + 1);
}

}  // namespace mv

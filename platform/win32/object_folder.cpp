/*
 * Picks and creates the folder for shared object files, and turns object names into file names
 * that are valid there. Environment variables are tried in order, and an empty one counts as
 * unset.
 */
#include "platform/win32/object_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace mv::win32 {

namespace {
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "";
}
}  // namespace

std::string KernelObjectFolder() {
    namespace fs = std::filesystem;
    fs::path folder;
    if (auto own = Variable("MEROVANCE_OBJECTS"); !own.empty()) {
        folder = own;
    } else if (auto registry = Variable("MEROVANCE_REGISTRY"); !registry.empty()) {
        fs::path path(registry);
        // A trailing slash leaves no file name: "/a/reg/" becomes "/a/reg" first, so the result is
        // "/a/kernel-objects", not a folder inside the registry.
        if (!path.has_filename()) path = path.parent_path();
        folder = path.parent_path() / "kernel-objects";
    } else if (auto runtime = Variable("XDG_RUNTIME_DIR"); !runtime.empty()) {
        folder = fs::path(runtime) / "merovance-objects";
    } else {
        folder = fs::temp_directory_path() / ("merovance-objects-" + std::to_string(getuid()));
    }
    std::error_code ignored;
    // Failure is not reported here; the path is returned either way.
    fs::create_directories(folder, ignored);
    return folder.string();
}

std::string ObjectFileName(const std::string& prefix, const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string file = prefix;
    for (unsigned char c : name) {
        // A leading dot is escaped, so ".a" gives "%2Ea". '%' is escaped too, which keeps
        // different names apart.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            (c == '.' && file.size() > prefix.size())) {
            file.push_back(static_cast<char>(c));
        } else {
            file.push_back('%');
            file.push_back(kHex[c >> 4]);
            file.push_back(kHex[c & 0xF]);
        }
    }
    return file;
}

}  // namespace mv::win32

// Feeds arbitrary bytes to mvreg import, on a registry of its own that is
// emptied after every input.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/win32/registry.h"
#include "platform/win32/registry/tools/registry_export_file.h"
#include "platform/win32/registry/tools/registry_tool_key.h"

namespace {
char folder[] = "/tmp/mv-import-fuzz-XXXXXX";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(folder)) abort();
    mv::registry::UseFolder(folder);
    atexit([] {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Most inputs should get past the first line.
    std::istringstream in("Merovance Registry 1\n" + std::string(reinterpret_cast<const char*>(data), size));
    try {
        mv::registry::ImportFile(in);
    } catch (const mv::registry::RegistryToolError&) {
    }
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) RegDeleteTreeW(root, nullptr);
    return 0;
}

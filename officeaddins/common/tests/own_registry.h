#pragma once
// A registry of the test's own for tests that share one process: the
// settings, host keys and folders one test writes never reach the next. The
// process's registry comes back when it ends.

#include <cstdlib>
#include <string>

#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::testing {

class OwnRegistry {
public:
    OwnRegistry() : previous_(Current()) { Use(dir_.path().string()); }
    ~OwnRegistry() { Use(previous_); }
    OwnRegistry(const OwnRegistry&) = delete;
    OwnRegistry& operator=(const OwnRegistry&) = delete;

private:
    static std::string Current() {
        const char* folder = std::getenv("MEROVANCE_REGISTRY");
        return folder ? folder : "";
    }
    // Programs the test starts read the variable, this process the store.
    static void Use(const std::string& folder) {
        setenv("MEROVANCE_REGISTRY", folder.c_str(), 1);
        mv::registry::UseFolder(folder);
    }

    mv::testing::TempDir dir_;
    std::string previous_;
};

}  // namespace mv::officeaddins::testing

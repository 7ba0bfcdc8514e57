/*
 * Checks how the paths of the three example files are put together from registry values. The
 * fixture points the user's root at a temporary folder and names the data folder below it, and
 * each test decides which file names are registered before it calls LocateExampleFiles. The system
 * file is expected in the program folder passed in, the user and memo files in the data folder.
 */
#include "examples/engine/example_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win32/registry.h"
#include "examples/engine/tests/registry_text.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using mv::examples::testing::SetText;

using mv::testing::TempDir;

class LocatingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        SetText(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", root_.path().string() + "/");
        SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Tenzo\\Data");
    }
    void SetNames() {
        SetText(HKEY_LOCAL_MACHINE, kExampleBrowserKey, "UserDictName", "user.txt");
        SetText(HKEY_LOCAL_MACHINE, kExampleBrowserKey, "UserMemoName", "memo.txt");
        SetText(HKEY_LOCAL_MACHINE, kExampleBrowserKey, "SysDictName", "system.txt");
    }
    TempDir root_;
};

TEST_F(LocatingFiles, NamesFromTheInstallationValuesInTheMadeDataFolder) {
    SetNames();
    ExampleFiles files;
    ASSERT_TRUE(LocateExampleFiles("/opt/engine/bin", files));
    // The backslash in the registered Tenzo\Data has become a forward slash.
    const std::string folder = root_.path().string() + "/Tenzo/Data/PiloExampleBrowser";
    EXPECT_EQ(files.system, "/opt/engine/bin/system.txt");
    EXPECT_EQ(files.user, folder + "/user.txt");
    EXPECT_EQ(files.memo, folder + "/memo.txt");
    // The folder did not exist before, so the call itself made it.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(LocatingFiles, AMissingKeyOrValueFails) {
    ExampleFiles files;
    EXPECT_FALSE(LocateExampleFiles("/opt", files));
    SetText(HKEY_LOCAL_MACHINE, kExampleBrowserKey, "UserDictName", "user.txt");
    SetText(HKEY_LOCAL_MACHINE, kExampleBrowserKey, "SysDictName", "system.txt");
    // UserMemoName is still absent, so two names out of three are not enough.
    EXPECT_FALSE(LocateExampleFiles("/opt", files));
}

}  // namespace
}  // namespace mv::examples

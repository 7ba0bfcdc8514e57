// The add-in manager's local folder under XDG variables and temporary folders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "addinsetup/local_data_folder.h"
#include "addinsetup/tests/addinsetup_test_support.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
namespace fs = std::filesystem;

// Checks how the local folder is put together: a base folder, then the data path from the machine
// key, then a fixed sub-folder. The base is the first usable one of the data home, the user path
// root and the documents folder. The fixture points HOME and XDG_CONFIG_HOME into a temporary
// folder and clears XDG_DATA_HOME, so the account's own folders play no part, and its helpers set
// one source each. The variables belong to the whole process and outlast a test, so they are set
// anew before each one.
class LocalDataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = (temp_ / "home").string();
        fs::create_directories(home_);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }

    // Creates the folder as well, since a data home that does not exist is passed over for the
    // next base.
    void DataHome(const std::string& folder) {
        fs::create_directories(folder);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    // Relies on SetUp having pointed XDG_CONFIG_HOME at this config folder, where the user-dirs
    // file is looked up.
    void Documents(const std::string& folder) {
        fs::create_directories(folder);
        mv::testing::WriteFile(temp_ / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + folder + "\"\n");
    }
    static void DataPath(const std::string& path) {
        WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", path);
    }
    static void UserPathRoot(const std::string& root) {
        WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", root);
    }

    mv::testing::TempDir temp_;
    std::string home_;
};

TEST_F(LocalDataFolderTest, TheFirstBaseFoundHoldsTheLocalFolder) {
    const std::string data = (temp_ / "data").string();
    const std::string root = (temp_ / "root").string();
    const std::string documents = (temp_ / "docs").string();
    fs::create_directories(root);
    Documents(documents);
    // Stored with a backslash; the expected paths show it as two folder levels.
    DataPath("Merovance\\TenzoIP");

    // The data home wins even over a configured user path root.
    DataHome(data);
    // The trailing separator must not show up doubled once the root becomes the base.
    UserPathRoot(root + "/");
    EXPECT_EQ(GetLocalFolderPath(), data + "/Merovance/TenzoIP/PiloAddinSetup/");
    EXPECT_TRUE(fs::is_directory(data + "/Merovance/TenzoIP/PiloAddinSetup"));

    // Without it, the root.
    setenv("XDG_DATA_HOME", (temp_ / "absent").c_str(), 1);
    EXPECT_EQ(GetLocalFolderPath(), root + "/Merovance/TenzoIP/PiloAddinSetup/");

    // Without both, the documents folder.
    UserPathRoot("");
    EXPECT_EQ(GetLocalFolderPath(), documents + "/Merovance/TenzoIP/PiloAddinSetup/");
    std::string found;
    // With an empty root this kind finds nothing: the result is 0 and the string stays empty.
    EXPECT_EQ(FindDataFolderForKind(kFolderUserPathRoot, "x", found), 0);
    EXPECT_EQ(found, "");
}

TEST_F(LocalDataFolderTest, DataPathDecidesTheFolderBelowTheBase) {
    const std::string data = (temp_ / "data").string();
    DataHome(data);
    std::string path;

    // An empty data path: the base followed by the sub-folder.
    DataPath("");
    EXPECT_EQ(GetLocalFolderPath(), data + "/PiloAddinSetup/");

    // Finding creates nothing; making does.
    DataPath("Merovance/TenzoIP/");
    // Succeeds although the folder does not exist yet. The path has no closing separator, unlike
    // the one from GetLocalFolderPath.
    EXPECT_EQ(FindLocalDataFolder(kLocalSubFolder, path), 1);
    EXPECT_EQ(path, data + "/Merovance/TenzoIP/PiloAddinSetup");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(MakeLocalDataFolder(kLocalSubFolder, path), 1);
    EXPECT_TRUE(fs::is_directory(path));

    // No data path: no folder at all.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data");
    // A deleted data path is not the same as an empty one: empty puts the sub-folder straight
    // below the base, deleted gives no path.
    EXPECT_EQ(GetLocalFolderPath(), "");
    EXPECT_EQ(FindLocalDataFolder(kLocalSubFolder, path), 0);
}

TEST_F(LocalDataFolderTest, AFolderThatCannotBeMadeTriesTheNextKind) {
    const std::string data = (temp_ / "data").string();
    const std::string root = (temp_ / "root").string();
    DataHome(data);
    fs::create_directories(root);
    UserPathRoot(root);
    DataPath("blocked");
    // A plain file with the wanted name makes creating the folder fail, so the root is taken
    // although the data home exists.
    mv::testing::WriteFile(data + "/blocked", "a file where the folder should be");
    EXPECT_EQ(GetLocalFolderPath(), root + "/blocked/PiloAddinSetup/");
}

TEST_F(LocalDataFolderTest, BrowseDialogOpensOnTheRootWithoutItsTrailingSeparator) {
    // A lone "/" must survive, since cutting its separator would leave an empty string.
    struct Case {
        const char* root;
        std::string expected;
    } cases[] = {
        {"/", "/"},
        {"/data/users/", "/data/users"},
        {"/data/users", "/data/users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        UserPathRoot(c.root);
        EXPECT_EQ(BrowseInitialFolder(), c.expected);
    }
    // Without a root: the documents folder, then the install folder.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP");
    const std::string documents = (temp_ / "docs").string();
    Documents(documents);
    EXPECT_EQ(BrowseInitialFolder(), documents);
    // The user-dirs file is still in place; losing HOME is enough to pass over the documents
    // folder and reach the install folder.
    unsetenv("HOME");
    WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\InstallFolder", "Tenzo", "/opt/tenzo/");
    EXPECT_EQ(BrowseInitialFolder(), "/opt/tenzo");
}

}  // namespace
}  // namespace mv::addinsetup

// The automation class's folder and help answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "addinsetup/addin_setup_services.h"
#include "addinsetup/office_detection.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "examples/applet/help_files.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
namespace fs = std::filesystem;

// Checks how the folder answers are built from registry values and which help names are passed on
// to the opener. The add-in folder is empty while no value is stored, and otherwise ends in
// exactly one separator, whether or not the stored text has one. The help test stores such a
// folder and replaces the opener with a recorder, so no viewer starts.
TEST(AddinSetupServicesTest, AddinFolderHasOneTrailingSeparator) {
    EXPECT_EQ(GetAddinFolder(), "");
    WriteString(HKEY_LOCAL_MACHINE, kFileInformationKey, "Other", "x");
    EXPECT_EQ(GetAddinFolder(), "");
    for (const char* stored : {"/opt/tenzo/addins", "/opt/tenzo/addins/"}) {
        WriteString(HKEY_LOCAL_MACHINE, kFileInformationKey, "AddinFolder", stored);
        EXPECT_EQ(GetAddinFolder(), "/opt/tenzo/addins/");
    }
}

TEST(AddinSetupServicesTest, LocalFolderIsMadeUnderTheDataHome) {
    mv::testing::TempDir temp;
    setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
    // The stored part uses backslashes, and the expected path has them turned into separators:
    // "Merovance\TenzoIP" leads to Merovance/TenzoIP/PiloAddinSetup/ under the data home.
    WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Merovance\\TenzoIP");
    EXPECT_EQ(GetLocalFolder(), (temp / "Merovance/TenzoIP/PiloAddinSetup/").string());
    EXPECT_TRUE(fs::is_directory(temp / "Merovance/TenzoIP/PiloAddinSetup"));
}

TEST(AddinSetupServicesTest, OnlyBareHelpNamesOfTheAddinFolderAreOpened) {
    mv::testing::TempDir temp;
    const auto folder = temp / "addins";
    for (const char* name : {"x.chm", "X.HLP", "notes.txt"}) mv::testing::WriteFile(folder / name, "");
    // These copies exist on purpose: "../x.chm" and "sub/x.chm" are thus refused for the path in
    // the name, not because the file is missing.
    mv::testing::WriteFile(temp / "x.chm", "");
    mv::testing::WriteFile(folder / "sub/x.chm", "");
    WriteString(HKEY_LOCAL_MACHINE, kFileInformationKey, "AddinFolder", folder.string());
    std::vector<std::pair<std::string, UINT>> opened;
    // The opener refers to the local list, so it is taken out again at the end of the test, before
    // the list goes away.
    mv::applet::SetHelpOpener([&](HWND, const std::string& path, UINT command) {
        opened.emplace_back(path, command);
        return true;
    });
    struct Case {
        std::string name;
        bool opens;
        UINT command;
    } cases[] = {
        {"x.chm", true, mv::applet::HELP_CONTEXT},
        {"X.HLP", true, mv::applet::HELP_FORCEFILE},
        {"notes.txt", false, 0},
        {"../x.chm", false, 0},
        {"sub/x.chm", false, 0},
        {"sub\\x.chm", false, 0},
        {(temp / "x.chm").string(), false, 0},
        {"missing.chm", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        EXPECT_EQ(ShowAddinHelp(nullptr, c.name), c.opens);
        if (c.opens) {
            // Stops here if nothing was opened, since the next lines read the first element. The
            // command depends on the file's ending, in either letter case.
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].first, (folder / c.name).string());
            EXPECT_EQ(opened[0].second, c.command);
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
    mv::applet::SetHelpOpener(nullptr);
}

}  // namespace
}  // namespace mv::addinsetup

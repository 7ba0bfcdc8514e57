// The registration step's writer of the installation data, run as a process.

#include <gtest/gtest.h>

#include <string>

#include "addinsetup/office_detection.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"

namespace mv::addinsetup {
namespace {

// Runs mvaddindata as a separate process and reads back through InstallationData what it stored,
// so the values must outlive the program that wrote them. On success a row with a host gets a
// ProgID and a library name, and a row without one reads as empty. On failure the exit code tells
// the cause and the data stay empty.
TEST(InstallationDataProgramTest, WritesOurHostsRowsAndTheFolderWithoutItsSeparator) {
    mv::testing::TempDir temp;
    ASSERT_EQ(mv::testing::RunBuiltProgram("mvaddindata", {temp.path().string() + "/"}), 0);
    InstallationData data;
    data.Load();
    EXPECT_EQ(data.addinFolder, temp.path().string());
    const struct {
        const char* row;
        const char* hostProgID;
        const char* file;
    } cases[] = {
        {"Word2003", "LibreOffice.Writer.7", "libPiloWord.so"},
        {"Excel2002", "LibreOffice.Calc.6", "libPiloExcel.so"},
        {"PowerPoint2002", "LibreOffice.Impress.6", "libPiloPowerPoint2002.so"},
        {"Outlook2003", "Thunderbird.Mail.128", "libPiloOutlook2000.so"},
        {"Outlook2002", "", ""},
        {"Access2003", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The ProgID is looked up under the row name with a suffix, as in Word2003ProgID, while
        // File takes the bare row name.
        EXPECT_EQ(data.Value(std::string(c.row) + "ProgID"), c.hostProgID);
        EXPECT_EQ(data.File(c.row), c.file);
    }
}

TEST(InstallationDataProgramTest, RefusesAMissingFolderAndWritesNothing) {
    mv::testing::TempDir temp;
    // No argument gives exit code 2; a folder that does not exist gives 1.
    EXPECT_EQ(mv::testing::RunBuiltProgram("mvaddindata", {}), 2);
    EXPECT_EQ(mv::testing::RunBuiltProgram("mvaddindata", {(temp.path() / "missing").string()}), 1);
    InstallationData data;
    data.Load();
    EXPECT_EQ(data.addinFolder, "");
    EXPECT_EQ(data.Value("Word2003ProgID"), "");
}

}  // namespace
}  // namespace mv::addinsetup

// The extension in a headless mail program with a fresh profile: installed
// into a temporary home (side-loaded unpacked, the native host registered),
// it starts the host and creates the command table's entries (its
// background script asks the host only once all of it has run).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "officeaddins/mail/command_table.h"
#include "officeaddins/mail/extension_install.h"
#include "officeaddins/mail/tests/thunderbird_profile.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::mail {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class ThunderbirdTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/thunderbird", X_OK) != 0) GTEST_SKIP() << "thunderbird is not installed";
        WriteTestProfile(dir_.path());
        // The host's requests are kept for the test on their way in.
        mv::testing::WriteFile(dir_ / "host.sh", "#!/bin/sh\ntee -a '" + Requests().string() + "' | '" +
                                                     mv::testing::BuiltFile("mvmailhost") + "'\n");
        fs::permissions(dir_ / "host.sh", fs::perms::owner_all);
        ASSERT_TRUE(InstallMailExtension(dir_ / "home",
                                         mv::testing::BuiltFile("tenzo-mail-addin"),
                                         dir_ / "host.sh"));
    }

    fs::path Requests() const { return dir_ / "requests.bin"; }

    // Runs the mail program until the host has received `needle` (or a minute has passed).
    void RunUntilHostSees(const std::string& needle) {
        const std::string command =
            "cd '" + dir_.path().string() + "' && HOME='" + (dir_ / "home").string() +
            "' thunderbird --headless --no-remote --profile '" + (dir_ / "profile").string() +
            "' >tb.log 2>&1 & pid=$!; for i in $(seq 600); do grep -qF '" + needle + "' '" + Requests().string() +
            "' 2>/dev/null && break; sleep 0.1; done; kill $pid; wait $pid";
        std::system(command.c_str());
    }

    std::vector<json> HostRequests() const { return HostRequestsIn(Requests()); }

    mv::testing::TempDir dir_;
};

TEST_F(ThunderbirdTest, TheExtensionCreatesExactlyTheTablesEntries) {
    WriteHostKey(3);
    RunUntilHostSees("\"id\":4");
    ASSERT_TRUE(fs::exists(Requests())) << "the native host was never started";
    const auto requests = HostRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0]["cmd"], "table");
    EXPECT_EQ(requests[1]["cmd"], "outputMode");
    EXPECT_EQ(requests[2]["present"], json::array());
    std::vector<std::string> keys;
    for (int i = 0; i < 24; ++i) keys.push_back(CommandTable::Row(i)->m_key);
    EXPECT_EQ(requests[3]["present"], json(keys));
}

TEST_F(ThunderbirdTest, WithoutTheRegistrationsLoadBehaviorNoEntryIsMade) {
    WriteHostKey(2);
    RunUntilHostSees("\"id\":4");
    const auto requests = HostRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3]["present"], json::array());
}

}  // namespace
}  // namespace mv::officeaddins::mail

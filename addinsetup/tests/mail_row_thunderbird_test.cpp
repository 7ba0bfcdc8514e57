// The mail row through the manager with this machine's mail program, headless
// on a fresh profile: once ticked, the program starts the extension, whose
// host answers and makes the command table's entries; once unticked (the
// removal box's step), the next start makes none.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/host_discovery.h"
#include "addinsetup/office_detection.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "officeaddins/mail/command_table.h"
#include "officeaddins/mail/native_messaging.h"
#include "testsupport/built_programs.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
using nlohmann::json;
namespace fs = std::filesystem;

class MailRowThunderbirdTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/thunderbird", X_OK) != 0) GTEST_SKIP() << "thunderbird is not installed";
        home_ = temp_ / "home";
        fs::create_directories(temp_ / "profile/extensions");
        mv::testing::WriteFile(home_ / ".thunderbird/profiles.ini",
                               "[Profile0]\nName=test\nIsRelative=0\nPath=" + (temp_ / "profile").string() + "\n");
        // The program asks before it enables a side-loaded extension; the test consents.
        mv::testing::WriteFile(temp_ / "profile/user.js",
                               "user_pref(\"xpinstall.signatures.required\", false);\n"
                               "user_pref(\"extensions.autoDisableScopes\", 0);\n"
                               "user_pref(\"mail.shell.checkDefaultClient\", false);\n");
        setenv("HOME", home_.c_str(), 1);
        WriteInstallationData(fs::path(mv::testing::BuiltFile("libPiloOutlook2000.so")).parent_path().string());
    }

    std::unique_ptr<CPiloAddinSetupDoc> MakeDoc() {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        setup.places.thunderbirdRoots = {"/usr/lib/thunderbird"};
        setup.running = &sources_;
        return std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
    }

    fs::path Requests() const { return temp_ / "requests.bin"; }

    // Puts a recorder in front of the host that the registration named.
    void RecordHostRequests() {
        const fs::path manifestFile = home_ / ".mozilla/native-messaging-hosts/tenzo_mail_addin.json";
        json manifest = json::parse(mv::testing::ReadFile(manifestFile));
        const std::string host = manifest["path"];
        const fs::path recorder = temp_ / "host.sh";
        mv::testing::WriteFile(recorder, "#!/bin/sh\ntee -a '" + Requests().string() + "' | '" + host + "'\n");
        fs::permissions(recorder, fs::perms::owner_all);
        manifest["path"] = recorder.string();
        std::ofstream(manifestFile) << manifest.dump();
    }

    // Runs the mail program until its host has received `needle` (or two
    // minutes have passed: a loaded machine starts it slowly), then ends it with every process it started, so that the
    // next run finds the profile free.
    void RunUntilHostSees(const std::string& needle) {
        fs::remove(Requests());
        const std::string command =
            "cd '" + temp_.path().string() + "' && setsid thunderbird --headless --no-remote --profile '" +
            (temp_ / "profile").string() + "' >>tb.log 2>&1 & pid=$!; for i in $(seq 1200); do grep -qF '" + needle +
            "' '" + Requests().string() + "' 2>/dev/null && break; sleep 0.1; done; kill -TERM -$pid; " +
            "for i in $(seq 100); do kill -0 -$pid 2>/dev/null || break; sleep 0.1; done; " +
            "kill -KILL -$pid 2>/dev/null; wait $pid";
        std::system(command.c_str());
    }

    std::string MailProgramLog() const {
        return fs::exists(temp_ / "tb.log") ? mv::testing::ReadFile(temp_ / "tb.log") : std::string();
    }

    std::vector<json> HostRequests() const {
        std::istringstream in(mv::testing::ReadFile(Requests()));
        std::vector<json> requests;
        std::string message;
        while (officeaddins::mail::ReadNativeMessage(in, message) == officeaddins::mail::ReadResult::Message)
            requests.push_back(json::parse(message));
        return requests;
    }

    mv::testing::TempDir temp_;
    fs::path home_;
    ListedSources sources_;
};

TEST_F(MailRowThunderbirdTest, TickedTheProgramMakesTheEntriesUntickedNone) {
    auto doc = MakeDoc();
    ASSERT_EQ(doc->detection().GetVersionStatus(Application::kOutlook, 2003), kHostInstalled);
    ASSERT_EQ(doc->InstallOutlookAddins(), 1);
    ASSERT_EQ(doc->detection().GetVersionStatus(Application::kOutlook, 2003), 7u);
    RecordHostRequests();

    RunUntilHostSees("\"id\":4");
    ASSERT_TRUE(fs::exists(Requests())) << "the extension never started its host\n" << MailProgramLog();
    auto requests = HostRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0]["cmd"], "table");
    EXPECT_EQ(requests[3]["present"].size(), static_cast<std::size_t>(officeaddins::mail::kCommandTableSize));

    EXPECT_EQ(doc->RemoveAddinOfKind(19), 1);
    RunUntilHostSees("\"id\":4");
    ASSERT_TRUE(fs::exists(Requests())) << "the extension never started its host\n" << MailProgramLog();
    requests = HostRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3]["present"], json::array());
}

}  // namespace
}  // namespace mv::addinsetup

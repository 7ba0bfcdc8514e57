// The test extension added to a profile of this test's own, reached from a
// client through a service: URL dispatched in a Writer window; which
// processes count as an office on a profile.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/office_profile.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "testsupport/temp_dir.h"

namespace mv::office {
namespace {

using namespace std::chrono_literals;

TEST(OfficeExtension, AServiceUrlReachesTheComponentInsideTheOffice) {
    mv::testing::TempDir temp;
    OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_OFFICE_PROBE_OXT);
    office.Start();
    // Adding an extension while the office runs is refused.
    EXPECT_THROW(office.AddExtension(MV_OFFICE_PROBE_OXT), OfficeError);

    std::unique_ptr<OfficeConnection> link = office.Connect(kOfficeStartLimit);
    std::unique_ptr<Document> document = link->application().NewDocument(DocumentKind::Text);
    document->SetText(u"This is an apple.");
    document->Select(11, 16);
    document->Dispatch(u"service:mv.test.SelectionProbe?TQTrans");
    EXPECT_EQ(document->Text(), u"This is an [TQTrans:apple].");
    document.reset();
    link.reset();
    office.Stop();
}

TEST(OfficeExtension, AnOfficeKilledDuringACommandGivesAnErrorNotAHang) {
    mv::testing::TempDir temp;
    OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_OFFICE_PROBE_OXT);
    office.Start();
    std::unique_ptr<OfficeConnection> link = office.Connect(kOfficeStartLimit);
    std::unique_ptr<Document> document = link->application().NewDocument(DocumentKind::Text);
    const int starts = office.starts();

    std::thread killer([&] {
        std::this_thread::sleep_for(1s);
        office.Kill();
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_THROW(document->Dispatch(u"service:mv.test.SelectionProbe?Hang"), OfficeError);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_GE(took, 900ms);  // the command ran until the kill
    EXPECT_LT(took, 30s);
    killer.join();

    // The supervisor has started the office again; the next command works.
    document.reset();
    link = office.Connect(kOfficeStartLimit);
    EXPECT_GT(office.starts(), starts);
    document = link->application().NewDocument(DocumentKind::Text);
    document->SetText(u"an apple");
    document->Select(3, 8);
    document->Dispatch(u"service:mv.test.SelectionProbe?TQTrans");
    EXPECT_EQ(document->Text(), u"an [TQTrans:apple]");
}

// The package lands in the profile's user layer, which a plain start of the
// office reads (the first test's office is such a start), whoever runs it;
// it is listed, removed and no longer listed.
TEST(OfficeExtension, APackageGoesToTheUserLayerAndComesOutAgain) {
    mv::testing::TempDir temp;
    const std::filesystem::path profile = temp / "profile";
    AddExtensionToProfile(profile, MV_OFFICE_PROBE_OXT);
    EXPECT_TRUE(std::filesystem::is_directory(profile / "user" / "uno_packages" / "cache" / "uno_packages"));
    EXPECT_FALSE(std::filesystem::exists(profile / "uno_packages"));
    EXPECT_TRUE(ExtensionInProfile(profile, "mv.test.selectionprobe"));
    RemoveExtensionFromProfile(profile, "mv.test.selectionprobe");
    EXPECT_FALSE(ExtensionInProfile(profile, "mv.test.selectionprobe"));
    EXPECT_THROW(RemoveExtensionFromProfile(profile, "mv.test.selectionprobe"), OfficeError);
}

TEST(OfficeExtension, AFailedAddCarriesTheOfficesText) {
    mv::testing::TempDir temp;
    mv::testing::WriteFile(temp / "broken.oxt", "not a zip");
    OfficeSupervisor office(temp / "profile");
    const std::string prefix = "the office did not add " + (temp / "broken.oxt").string() + ": ";
    try {
        office.AddExtension(temp / "broken.oxt");
        FAIL() << "a broken package was added";
    } catch (const OfficeError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
        EXPECT_GT(std::string(e.what()).size(), prefix.size());
    }
    EXPECT_FALSE(ExtensionInProfile(temp / "profile", "mv.test.selectionprobe"));
}

// An office without a profile of its own runs on the default one, but a
// version query (every host discovery makes one) opens no profile.
TEST(OfficeProfile, AVersionQueryIsNoOfficeOnTheDefaultProfile) {
    mv::testing::TempDir temp;
    setenv("MV_OFFICE_PROFILE", (temp / "profile").c_str(), 1);
    const struct {
        const char* extra;
        bool running;
    } cases[] = {{"--version", false}, {"--headless", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        // A process whose command line reads like the office's: a shell
        // waiting in its own read, with no child left behind.
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(input[0], STDIN_FILENO);
            close(input[1]);
            execl("/bin/sh", "sh", "-c", "read line", "soffice.bin", c.extra, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(OfficeRunsOnProfile(DefaultOfficeProfile()), c.running);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(input[1]);
    }
    unsetenv("MV_OFFICE_PROFILE");
}

}  // namespace
}  // namespace mv::office

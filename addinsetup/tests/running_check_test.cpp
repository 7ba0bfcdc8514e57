// The running-host check with injected window and process lists, and once
// with a real process.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "addinsetup/running_check.h"
#include "testsupport/temp_dir.h"

namespace mv::addinsetup {
namespace {

// Serves the check from plain fields. They are read at each call, so a test may change them
// between two checks of the same RunningCheck.
class FakeSources final : public RunningSources {
public:
    // The titles are handed over whatever the outcome, but the system's text is set only for
    // kFailed.
    Windows WindowTitles(std::vector<std::string>& out, std::string& systemText) override {
        out = titles;
        if (windows == Windows::kFailed) systemText = "no display";
        return windows;
    }
    bool ProcessImages(std::vector<std::string>& out) override {
        if (!images) return false;
        out = *images;
        return true;
    }

    Windows windows = Windows::kListed;
    std::vector<std::string> titles;
    // An empty list and no list are different cases: an empty vector says that no process runs,
    // nullopt makes ProcessImages return false because the list could not be had.
    std::optional<std::vector<std::string>> images = std::vector<std::string>{};
};

struct Shown {
    std::vector<std::pair<int, std::string>> messages;
    // The returned function writes into this object, so it must stay in place and outlive the
    // check that uses it.
    RunningMessage Recorder() {
        return [this](int id, const std::string& text) { messages.emplace_back(id, text); };
    }
};

// A row runs when a window title and a process image both fit. If one source is unavailable the
// other decides alone: the process without a display, the title without a process list.
TEST(RunningCheckTest, TitleAndProcessTogetherMakeAHostRun) {
    using W = RunningSources::Windows;
    const std::vector<std::string> office{"/usr/lib/libreoffice/program/soffice.bin"};
    // The name cases fix how matching works. The image's file name must fit as a whole but in
    // either case, so /x/SOFFICE.BIN counts while soffice.bin.bak and xsoffice.bin do not. Titles
    // are searched for a part and keep their case, so "libreoffice" does not fit.
    struct Case {
        const char* name;
        W windows;
        std::vector<std::string> titles;
        std::optional<std::vector<std::string>> images;
        int running;
    } cases[] = {
        {"title without the process", W::kListed, {"Untitled 1 - LibreOffice Writer"}, std::vector<std::string>{"/bin/sh"}, 0},
        {"process without a title", W::kListed, {"Inbox - Thunderbird"}, office, 0},
        {"both", W::kListed, {"Untitled 1 - LibreOffice Writer"}, office, 1},
        {"no display, the process", W::kNoDisplay, {}, office, 1},
        {"no display, no process", W::kNoDisplay, {}, std::vector<std::string>{}, 0},
        {"upper-case image", W::kListed, {"LibreOffice"}, std::vector<std::string>{"/x/SOFFICE.BIN"}, 1},
        {"longer name", W::kListed, {"LibreOffice"}, std::vector<std::string>{"/x/soffice.bin.bak"}, 0},
        {"prefixed name", W::kListed, {"LibreOffice"}, std::vector<std::string>{"/x/xsoffice.bin"}, 0},
        {"title case differs", W::kListed, {"libreoffice"}, office, 0},
        {"no process list", W::kListed, {"LibreOffice Calc"}, std::nullopt, 1},
        {"no process list, no title", W::kListed, {"Chromium"}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSources sources;
        sources.windows = c.windows;
        sources.titles = c.titles;
        sources.images = c.images;
        Shown shown;
        // The last argument makes the check interactive, which is why a running row also brings
        // message 20056 here.
        RunningCheck check(sources, shown.Recorder(), true);
        EXPECT_EQ(check.IsRowRunning(running_rows::kWriter2003), c.running);
        if (c.running) {
            ASSERT_EQ(shown.messages.size(), 1u);
            EXPECT_EQ(shown.messages[0].first, 20056);
        } else {
            EXPECT_TRUE(shown.messages.empty());
        }
    }
}

TEST(RunningCheckTest, NonInteractiveChecksShowOnlyTheWindowListFailure) {
    FakeSources sources;
    sources.titles = {"New Tab - Chromium"};
    sources.images = std::vector<std::string>{"/usr/lib/chromium/chromium"};
    Shown shown;
    RunningCheck check(sources, shown.Recorder(), false);
    EXPECT_EQ(check.IsRowRunning(running_rows::kBrowser), 1);
    EXPECT_TRUE(shown.messages.empty());

    sources.windows = RunningSources::Windows::kFailed;
    // The lists hold only Chromium, yet the mail row is reported as running: when the window list
    // cannot be had, the check assumes the worse case. This message appears even in a
    // non-interactive check.
    EXPECT_EQ(check.IsRowRunning(running_rows::kMail2003), 1);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0], std::make_pair(kMessageWindowsNotListed, std::string("no display")));
}

TEST(RunningCheckTest, RowWithSeveralProgramsStopsAtTheFirstRunning) {
    FakeSources sources;
    sources.titles = {"文書 - 一太郎"};
    sources.images = std::vector<std::string>{"/apps/Taro13.exe"};
    Shown shown;
    RunningCheck check(sources, shown.Recorder(), true);
    EXPECT_EQ(check.IsRowRunning(running_rows::kTaro), 1);
    // A single message for the row, because the search ends at the first program found.
    EXPECT_EQ(shown.messages.size(), 1u);
    // A Writer window does not make the mail row run.
    sources.titles = {"Untitled 1 - LibreOffice Writer"};
    sources.images = std::vector<std::string>{"/usr/lib/thunderbird/thunderbird"};
    // The Thunderbird process fits the mail row, but the only title belongs to Writer, so the pair
    // is incomplete.
    EXPECT_EQ(check.IsRowRunning(running_rows::kMail2000), 0);
}

// The numbered folders imitate entries of /proc, so each source of the image can be tried without
// a real process.
TEST(RunningCheckTest, ProcessImageComesFromExeElseTheCommandLine) {
    mv::testing::TempDir temp;
    // The arguments are separated by NUL characters, so the length is given: 20 for the path, then
    // NUL, "-P", NUL and "x" make 25. Without it the string would end at the first NUL.
    mv::testing::WriteFile(temp / "1/cmdline", std::string("/opt/app/thunderbird\0-P\0x", 25));
    // Here the arguments are joined by spaces with no NUL between them, and the image has to end
    // at the first space.
    mv::testing::WriteFile(temp / "2/cmdline", "/usr/lib/chromium/chromium --type=renderer");
    std::filesystem::create_directories(temp / "3");
    std::filesystem::create_directories(temp / "4");
    // Linux adds " (deleted)" to the exe link when the program file was removed or replaced under
    // a running process; the suffix must not become part of the name. The link may dangle, as only
    // its text is read.
    std::filesystem::create_symlink("/usr/lib/libreoffice/program/soffice.bin (deleted)", temp / "4/exe");
    EXPECT_EQ(ProcessImage((temp / "1").string()), "/opt/app/thunderbird");
    EXPECT_EQ(ProcessImage((temp / "2").string()), "/usr/lib/chromium/chromium");
    // Neither exe nor cmdline exists, which gives an empty image and not an error.
    EXPECT_EQ(ProcessImage((temp / "3").string()), "");
    EXPECT_EQ(ProcessImage((temp / "4").string()), "/usr/lib/libreoffice/program/soffice.bin");
    // A command line that cannot be read (a process gone mid-read fails so): no image, no throw.
    std::filesystem::create_directories(temp / "5/cmdline");
    EXPECT_EQ(ProcessImage((temp / "5").string()), "");
    EXPECT_EQ(ProcessImage("/proc/self").empty(), false);
}

// A host started with another home keeps its default profile there.
TEST(RunningCheckTest, AHostStartedWithAnotherHomeDoesNotCount) {
    mv::testing::TempDir home;
    // The other process's variables are compared with those of this process, so the test first
    // fixes its own: HOME and CHROME_CONFIG_HOME set, the other two absent.
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("MV_OFFICE_PROFILE");
    setenv("CHROME_CONFIG_HOME", (home / "chrome").c_str(), 1);
    const std::string ownHome = "HOME=" + home.path().string();
    const std::string ownChrome = "CHROME_CONFIG_HOME=" + (home / "chrome").string();
    // A variable has to agree in being absent too: an environment with only HOME fails because
    // CHROME_CONFIG_HOME is set here, and XDG_CONFIG_HOME fails because it is not. An empty
    // environment counts as sharing, so a host about which nothing is known is not overlooked.
    const struct {
        std::vector<std::string> environment;
        bool shares;
    } cases[] = {
        {{"PATH=/usr/bin", ownHome, ownChrome}, true},
        {{}, true},
        {{"HOME=/tmp/another-test", ownChrome}, false},
        {{ownHome}, false},
        {{ownHome, ownChrome, "XDG_CONFIG_HOME=/tmp/elsewhere"}, false},
        {{ownHome, ownChrome, "MV_OFFICE_PROFILE=/tmp/profile"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.empty() ? std::string("(none)") : c.environment.front());
        EXPECT_EQ(SharesTheUsersProfileFolders(c.environment), c.shares);
    }
    // The value points into this test's temporary folder, which is gone once the test ends.
    unsetenv("CHROME_CONFIG_HOME");
}

// Hosts of tests and of other profiles do not hold the user's profile.
TEST(RunningCheckTest, OnlyAHostOnTheUsersOwnProfileCounts) {
    mv::testing::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("MV_OFFICE_PROFILE");
    unsetenv("CHROME_CONFIG_HOME");
    const std::string office = "/usr/lib/libreoffice/program/soffice.bin";
    // The office's default profile folder written out as an option. Naming it must count the same
    // as giving no option.
    const std::string ownOffice = "-env:UserInstallation=file://" + (home / ".config/libreoffice/4").string();
    const std::string chromium = "/usr/lib/chromium/chromium";
    // What matters is the folder and not whether an option is present: the default folder counts,
    // any other one does not. Thunderbird's -profile carries its folder in the next argument, the
    // others in the same one. An empty command line counts as the user's own.
    const struct {
        std::vector<std::string> commandLine;
        bool counts;
    } cases[] = {
        {{office, "--writer"}, true},
        {{office, ownOffice, "--headless"}, true},
        {{office, "-env:UserInstallation=file:///tmp/test%20profile", "--headless"}, false},
        {{chromium}, true},
        {{chromium, "--user-data-dir=" + (home / ".config/chromium").string()}, true},
        {{chromium, "--type=renderer", "--user-data-dir=/tmp/scratch"}, false},
        {{"/usr/lib/thunderbird/thunderbird"}, true},
        {{"/usr/lib/thunderbird/thunderbird", "--headless", "-profile", "/tmp/p"}, false},
        {{}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine.empty() ? std::string() : c.commandLine.back());
        EXPECT_EQ(UsesTheUsersProfile(c.commandLine), c.counts);
    }
}

// The system's lists, keeping only the processes of one folder: other
// engineers' offices may run on this machine.
class ProcessesUnder final : public RunningSources {
public:
    // The folder is compared as plain text, so it has to end with a slash; "/tmp/a" would
    // otherwise also take in "/tmp/ab/soffice.bin".
    explicit ProcessesUnder(std::string folder) : folder_(std::move(folder)) {}
    Windows WindowTitles(std::vector<std::string>& titles, std::string& systemText) override {
        return SystemRunningSources().WindowTitles(titles, systemText);
    }
    bool ProcessImages(std::vector<std::string>& images) override {
        std::vector<std::string> all;
        // A failure is passed on and not turned into an empty list, because the check then goes by
        // the titles alone instead of finding nothing.
        if (!SystemRunningSources().ProcessImages(all)) return false;
        images.clear();
        for (const std::string& image : all) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (image.rfind(folder_, 0) == 0) images.push_back(image);
        }
        return true;
    }

private:
    std::string folder_;
};

// A real process named like the office's counts as running until it ends.
TEST(RunningCheckTest, RealProcessCountsWhileItRuns) {
    // Without a display there are no titles, and the process alone decides.
    unsetenv("DISPLAY");
    mv::testing::TempDir temp;
    const auto program = temp / "soffice.bin";
    // The image name comes from the program file, so a copy of sleep under the office's name is
    // enough to pass for it.
    std::filesystem::copy_file("/bin/sleep", program);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Named by its image only: a command line naming the office would
        // make the office tests running meanwhile take it for one.
        execl(program.c_str(), "sleep", "30", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves the child without running the test program's
        // exit handlers a second time.
        _exit(127);
    }
    Shown shown;
    // The exe link in /proc names the resolved path, so a temporary folder reached through a
    // symbolic link would never fit unless it is resolved as well.
    ProcessesUnder sources(std::filesystem::canonical(temp.path()).string() + "/");
    RunningCheck check(sources, shown.Recorder(), false);
    int running = 0;
    // Until execl has taken effect the child still shows the test program's image, so the check is
    // repeated, up to 100 times with 10 ms between, about a second.
    for (int attempt = 0; attempt < 100 && !running; ++attempt) {
        running = check.IsRowRunning(running_rows::kImpress2003);
        if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(running, 1);
    kill(child, SIGKILL);
    // A killed process keeps its /proc entry until its parent has waited for it, so the wait must
    // come before the last check.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(check.IsRowRunning(running_rows::kImpress2003), 0);
    EXPECT_TRUE(shown.messages.empty());
}

// The system's window list with the processes of a few ids only.
class OnlyProcesses final : public RunningSources {
public:
    Windows WindowTitles(std::vector<std::string>& titles, std::string& systemText) override {
        return SystemRunningSources().WindowTitles(titles, systemText);
    }
    bool ProcessImages(std::vector<std::string>& images) override {
        images.clear();
        for (pid_t pid : pids) {
            // Goes by the image alone and not by the profile. The office below runs on a scratch
            // profile, which UsesTheUsersProfile would not count. Processes that have ended give
            // an empty image and are left out.
            const std::string image = ProcessImage("/proc/" + std::to_string(pid));
            if (!image.empty()) images.push_back(image);
        }
        return true;
    }
    // Filled in by the test after each fork; the check reads it anew each time through its
    // reference to this object.
    std::vector<pid_t> pids;
};

// A headless office started here counts as running until it ends.
TEST(RunningCheckTest, HeadlessOfficeCountsWhileItRuns) {
    const std::string office = "/usr/lib/libreoffice/program/soffice.bin";
    if (!std::filesystem::exists(office)) GTEST_SKIP() << "no office installed";
    unsetenv("DISPLAY");
    mv::testing::TempDir temp;
    // The path begins with a slash, so the result has the three slashes of a file URL without a
    // host.
    const std::string profile = "-env:UserInstallation=file://" + (temp / "profile").string();
    OnlyProcesses sources;
    RunningCheck check(sources, nullptr, false);
    int running = 0;
    // The first start of a fresh profile ends once by itself: start again.
    for (int start = 0; start < 3 && !running; ++start) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl(office.c_str(), "soffice.bin", "--headless", "--invisible", "--norestore", "--nologo",
                  "--nodefault", profile.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Replaces the id of the previous start, so only the current child is looked at.
        sources.pids = {child};
        // Up to 100 tries 20 ms apart, about two seconds for each of at most three starts.
        for (int attempt = 0; attempt < 100 && !running; ++attempt) {
            running = check.IsRowRunning(running_rows::kWriter2003);
            if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (running) {
            // The office's image belongs to the Writer row and must not make the mail row run as
            // well.
            EXPECT_EQ(check.IsRowRunning(running_rows::kMail2003), 0);
            kill(child, SIGKILL);
        }
        // Reached whether the child was killed or ended by itself, so the next start finds the
        // profile free and no ended child remains in /proc.
        waitpid(child, nullptr, 0);
    }
    EXPECT_EQ(running, 1);
    // The list still holds the last child's id, but its /proc entry is gone, so the image is empty
    // and the row no longer runs.
    EXPECT_EQ(check.IsRowRunning(running_rows::kWriter2003), 0);
}

}  // namespace
}  // namespace mv::addinsetup

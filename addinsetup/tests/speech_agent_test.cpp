// The speech agent: the speaker's command line by text and rate; its settings
// window; and the real program started by COM from the add-in manager's
// document, speaking through a recording speaker put first on the PATH.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/standins/speech_agent.h"
#include "addinsetup/standins/speech_agent_client.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "examples/applet/tests/applet_test_support.h"
#include "platform/com/bstr.h"
#include "testsupport/built_programs.h"

namespace mv::addinsetup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks speech from the inside out: first the command line built for a text, then the stored
// rate, then the settings window inside this process, and last the separate agent program. For
// that last step SetUp puts a script named espeak-ng first on the PATH and registers the agent,
// and the document then starts it through COM. The script writes its arguments to a file named by
// its pid, which lets the tests check both what was asked and whether that process still runs. The
// rate set in this process reaches the agent through the stored setting, not through the speak
// command.
TEST(SpeechCommandTest, TheVoiceFollowsTheTextAndTheRateTheSettings) {
    // Latin text gets the voice en and kana the voice ja. The "--" ends the options, so the third
    // text, "-v xx", is spoken and not read as a choice of voice.
    const struct {
        std::string text;
        int rate;
        std::vector<std::string> command;
    } cases[] = {
        {"Hello there.", 175, {"espeak-ng", "-s", "175", "-v", "en", "--", "Hello there."}},
        {"こんにちは", 200, {"espeak-ng", "-s", "200", "-v", "ja", "--", "こんにちは"}},
        {"-v xx", 80, {"espeak-ng", "-s", "80", "-v", "en", "--", "-v xx"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SpeechCommand(c.text, c.rate), c.command) << c.text;
}

TEST(SpeechRateTest, KeptWithinTheSpeakersRange) {
    // This has to come before the first SetSpeechRate, as 175 is the rate with nothing stored.
    // Afterwards values are held to 80 to 450: 10 becomes 80 and 1000 becomes 450.
    EXPECT_EQ(SpeechRate(), 175);
    for (auto [set, kept] : {std::pair{200, 200}, std::pair{10, 80}, std::pair{1000, 450}}) {
        SetSpeechRate(set);
        EXPECT_EQ(SpeechRate(), kept);
    }
}

class SpeechSettingsWindowTest : public client::testing::QtTest {};

TEST_F(SpeechSettingsWindowTest, CommandNineShowsTheRateAndOkKeepsIt) {
    // Differs from the default of 175, so the box can show 220 only by reading the stored rate.
    SetSpeechRate(220);
    ComPtr<IAppletInterface> agent;
    ASSERT_EQ(MakeTenzoSpeechFactory()->CreateInstance(nullptr, IID_IAppletInterface, agent.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ASSERT_EQ(agent->Command(kSpeechSettings, nullptr), S_OK);
    QDialog* window = nullptr;
    // Command returns while the window is still open and hands back no pointer to it, so the
    // window is looked up among the visible top-level dialogs.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) window = dialog;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "音声読み上げの設定");
    auto* rate = window->findChild<QSpinBox*>();
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->value(), 220);
    client::testing::SaveScreenshot(window, "addinsetup_speech_settings");
    rate->setValue(300);
    auto* buttons = window->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // click() runs the connected slots before it returns, so the closed window and the stored rate
    // can be checked at once.
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(SpeechRate(), 300);
}

// What the recording speaker was asked, one file per process, named by its pid.
class SpeechAgentProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path bin = temp_ / "bin";
        fs::create_directories(bin);
        // exec keeps the shell's pid, so the number in the file name is also that of the process
        // that stays alive. The 60 seconds outlast the 5 that WaitUntilGone allows, so a speaker
        // seen to vanish in time was ended by the agent.
        mv::testing::WriteFile(bin / "espeak-ng", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + Said().string() +
                                                      "'.$$\nexec sleep 60\n");
        fs::permissions(bin / "espeak-ng", fs::perms::owner_all);
        // The old PATH stays behind the new folder, as the script still needs sleep. Both
        // variables must be set before the agent starts, because it inherits them.
        setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_EQ(mv::testing::RunBuiltProgram("TenzoAgent", {"/RegServer"}), 0);
    }

    fs::path Said() const { return temp_ / "said"; }

    std::unique_ptr<CPiloAddinSetupDoc> MakeDoc() {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        setup.running = &sources_;
        setup.speechAgent = AppletSpeechAgentFactory();
        return std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
    }

    // The speaker processes started so far, with what each was asked.
    std::vector<std::pair<pid_t, std::string>> Speakers() const {
        std::vector<std::pair<pid_t, std::string>> speakers;
        for (const auto& entry : fs::directory_iterator(temp_.path())) {
            const std::string name = entry.path().filename().string();
            // Skips the bin folder. From "said.4711", substr(5) leaves the pid 4711.
            if (name.rfind("said.", 0) != 0) continue;
            speakers.push_back({std::stoi(name.substr(5)), mv::testing::ReadFile(entry.path())});
        }
        // Directory order is unspecified; sorting by pid gives the fixed order in which the test
        // takes index 0 for the first text.
        std::sort(speakers.begin(), speakers.end());
        return speakers;
    }

    bool WaitForSpeakers(std::size_t count) const {
        // Waits up to about 10 seconds. More speakers than asked for also count as success, so the
        // caller checks the exact number itself.
        for (int i = 0; i < 100; ++i) {
            if (Speakers().size() >= count) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Signal 0 delivers nothing and just tests that the process exists. An ended child that its
    // parent has not yet waited for still counts as alive.
    static bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

    // The agent this process started stays while its settings window is open: it goes with the test.
    static void EndOurAgents() {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            // Processes may end during the scan or deny access to their link. With the error code
            // the call then gives an empty path, which does not match, instead of throwing.
            std::error_code error;
            if (fs::read_symlink(entry.path() / "exe", error) != fs::path(mv::testing::BuiltFile("TenzoAgent"))) continue;
            const std::string stat = mv::testing::ReadFile(entry.path() / "stat");
            // pid (comm) state ppid …
            std::istringstream fields(stat.substr(stat.rfind(')') + 2));
            char state = 0;
            pid_t parent = 0;
            fields >> state >> parent;
            // Agents with another parent, such as those of a test running alongside, are left
            // alone. For "4711 (TenzoAgent) S 4700" the parent read is 4700.
            if (parent == ::getpid()) ::kill(std::stoi(name), SIGKILL);
        }
    }

    static bool WaitUntilGone(pid_t pid) {
        for (int i = 0; i < 100 && Alive(pid); ++i) std::this_thread::sleep_for(50ms);
        return !Alive(pid);
    }

    mv::testing::TempDir temp_;
    testing::ListedSources sources_;
    mv::applet::testing::RecordingReporter reporter_;
};

TEST_F(SpeechAgentProgramTest, TheManagersAgentSpeaksStopsAndShowsItsSettings) {
    auto held = MakeDoc();
    CPiloAddinSetupDoc& doc = *held;
    EXPECT_EQ(doc.IsSpeechAgentPresent(), 1);
    EXPECT_EQ(doc.ShowSpeechSettings(), 1);

    EXPECT_EQ(doc.SpeechAgentCommand(kSpeechSpeak, "Hello there."), 1);
    // The first speaker must have started before the rate changes, or the agent might read 200 for
    // the first text too.
    ASSERT_TRUE(WaitForSpeakers(1));
    SetSpeechRate(200);
    EXPECT_EQ(doc.SpeechAgentCommand(kSpeechSpeak, "こんにちは"), 1);
    ASSERT_TRUE(WaitForSpeakers(2));
    auto speakers = Speakers();
    ASSERT_EQ(speakers.size(), 2u);
    EXPECT_EQ(speakers[0].second, "-s\n175\n-v\nen\n--\nHello there.\n");
    EXPECT_EQ(speakers[1].second, "-s\n200\n-v\nja\n--\nこんにちは\n");
    // A new text ends the one before; the stop command ends the last.
    EXPECT_TRUE(WaitUntilGone(speakers[0].first));
    EXPECT_TRUE(Alive(speakers[1].first));
    EXPECT_EQ(doc.SpeechAgentCommand(kSpeechStop, ""), 1);
    EXPECT_TRUE(WaitUntilGone(speakers[1].first));
    EXPECT_TRUE(reporter_.messages.empty()) << reporter_.messages[0].text;
    // The document lets go of the agent while that process still runs; the kill comes after.
    doc.ReleaseResources();
    EndOurAgents();
}

TEST_F(SpeechAgentProgramTest, WithoutTheAgentTheCommandsDoNothing) {
    ASSERT_EQ(mv::testing::RunBuiltProgram("TenzoAgent", {"/UnregServer"}), 0);
    auto held = MakeDoc();
    CPiloAddinSetupDoc& doc = *held;
    EXPECT_EQ(doc.IsSpeechAgentPresent(), 0);
    EXPECT_EQ(doc.ShowSpeechSettings(), 1);
    EXPECT_EQ(doc.SpeechAgentCommand(kSpeechSpeak, "Hello"), 0);
    // Needs no wait: the command has already returned 0, so no speaker is on its way.
    EXPECT_TRUE(Speakers().empty());
    EXPECT_TRUE(reporter_.messages.empty());
}

}  // namespace
}  // namespace mv::addinsetup

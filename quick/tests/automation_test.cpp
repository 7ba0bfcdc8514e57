// Another program drives TenzoQuick through its application object: the
// program runs as a bare server in its own process and translates with the
// real engine in a third.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <thread>

#include <gtest/gtest.h>

#include "interfaces/quick.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/codepage.h"
#include "quick/app/vider_avovo_application.h"
#include "quick/prefs/vider_avovo_pref_file.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"
#include "quick/tests/x_display.h"

namespace mv::quick {
namespace {

using namespace std::chrono_literals;

class QuickAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // A resident start writes its autostart entry here.
        setenv("XDG_CONFIG_HOME", (testing::ProcessTempDir() / "config").c_str(), 1);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(0, testing::RunBuiltProgram("TenzoQuick", {"/RegServer"}));
        ViderAvovoPrefFile().Write(kTaskBarIcon, false);
        com::SetLocalServersRunApart(true);
        if (WithEngine()) {
            ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile("libTZTranslationEngineLocator.so")}));
            ASSERT_EQ(0, testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
            if (ConnectAtStart()) Connect();
        }
    }
    virtual bool WithEngine() const { return true; }
    virtual bool ConnectAtStart() const { return true; }
    // An application object of the running TenzoQuick, or of a bare server started for it.
    void Connect() {
        ASSERT_EQ(S_OK, CreateInstance(CLSID_ViderAvovoApplication, CLSCTX_LOCAL_SERVER, &applet));
        app = applet.As<IViderAvovoApplication2>();
        ASSERT_TRUE(app);
    }
    void TearDown() override {
        if (app) {
            LONG result = 0;
            applet->Quit(&result);
        }
        app.Reset();
        applet.Reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }

    std::u16string Text(HRESULT (IViderAvovoApplication2::*get)(BSTR*)) {
        Bstr text;
        EXPECT_EQ(S_OK, (app.Get()->*get)(text.ReleaseAndGetAddressOf()));
        return std::u16string(BstrView(text.Get()));
    }

    // The translation once the window shows one.
    std::u16string WaitForTranslation() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::u16string text = Text(&IViderAvovoApplication2::get_TranslatedText);
            if (!text.empty()) return text;
            std::this_thread::sleep_for(20ms);
        }
        return {};
    }

    // Calls the getter every 10 ms for a while; false as soon as it gives another text.
    bool StaysTheSame(const std::u16string& text, std::chrono::milliseconds period) {
        const auto deadline = std::chrono::steady_clock::now() + period;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Text(&IViderAvovoApplication2::get_TranslatedText) != text) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // Waits until the translation reads the text.
    bool WaitForTranslationText(const std::u16string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Text(&IViderAvovoApplication2::get_TranslatedText) == text) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    ComPtr<ITenzoAppletInterface> applet;
    ComPtr<IViderAvovoApplication2> app;
};

TEST_F(QuickAutomationTest, CommandOnABareServerOpensTheWindowAndTranslates) {
    LONG hwnd = -1;
    ASSERT_EQ(S_OK, applet->GetHwnd(&hwnd));
    EXPECT_EQ(0, hwnd);

    ASSERT_EQ(S_OK, applet->Command(12345, Bstr(u"Test.").Get(), Bstr(u"").Get()));
    ASSERT_EQ(S_OK, applet->GetHwnd(&hwnd));
    EXPECT_NE(0, hwnd);
    const std::u16string first = WaitForTranslation();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(std::u16string::npos, first.find(u"Test")) << Bstr(std::u16string_view(first)).Utf8();

    ASSERT_EQ(S_OK, app->put_SourceText(Bstr(u"One.\r\nTwo.").Get()));
    EXPECT_EQ(u"One.\nTwo.", Text(&IViderAvovoApplication2::get_SourceText));
}

TEST_F(QuickAutomationTest, CommandTranslatesEveryTimeAndTheSameSourceTextOnlyOnce) {
    std::u16string text;
    for (int i = 0; i < 30; ++i) text += u"The old man read a long book in the garden. ";
    ASSERT_EQ(S_OK, applet->Command(0, Bstr(std::u16string_view(text)).Get(), Bstr(u"English to Japanese").Get()));
    // The whole translation is in once a second run gives the same text.
    ASSERT_FALSE(WaitForTranslation().empty());
    std::u16string whole;
    for (std::u16string now = Text(&IViderAvovoApplication2::get_TranslatedText); now != whole;) {
        whole = now;
        std::this_thread::sleep_for(300ms);
        now = Text(&IViderAvovoApplication2::get_TranslatedText);
    }

    // The same text put again changes nothing, not even after TickCount.
    ASSERT_EQ(S_OK, app->put_SourceText(Bstr(std::u16string_view(text)).Get()));
    EXPECT_TRUE(StaysTheSame(whole, 1500ms));

    // Command with it starts again: the pane empties and fills anew.
    ASSERT_EQ(S_OK, applet->Command(0, Bstr(std::u16string_view(text)).Get(), Bstr(u"").Get()));
    EXPECT_NE(whole, Text(&IViderAvovoApplication2::get_TranslatedText));
    EXPECT_TRUE(WaitForTranslationText(whole));
}

// TenzoQuick started by the user, not by a client.
class QuickAutomationOfARunningProgramTest : public QuickAutomationTest {
protected:
    bool ConnectAtStart() const override { return false; }
};

TEST_F(QuickAutomationOfARunningProgramTest, QuitOnAResidentInstanceOnlyHidesItsWindow) {
    ViderAvovoPrefFile().Write(kResidentCommand, true);
    const pid_t resident = testing::SpawnBuiltProgram("TenzoQuick", {});
    ASSERT_GT(resident, 0);
    ASSERT_TRUE(testing::WaitUntilClassOffered("{10010D1D-99D3-4369-A439-6E5730A36AB3}", true, 20s));
    Connect();
    // The class is offered before the window shows.
    LONG visible = 0;
    for (const auto shown = std::chrono::steady_clock::now() + 20s;
         visible == 0 && std::chrono::steady_clock::now() < shown;) {
        ASSERT_EQ(S_OK, app->get_WindowVisible(&visible));
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(1, visible);

    LONG result = 0;
    EXPECT_EQ(S_OK, applet->Quit(&result));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (visible != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        ASSERT_EQ(S_OK, app->get_WindowVisible(&visible));
    }
    EXPECT_EQ(0, visible);
    std::this_thread::sleep_for(300ms);
    int status = 0;
    EXPECT_EQ(0, waitpid(resident, &status, WNOHANG));  // still running
    LONG hwnd = 0;
    EXPECT_EQ(S_OK, applet->GetHwnd(&hwnd));
    EXPECT_NE(0, hwnd);

    app.Reset();
    applet.Reset();
    kill(resident, SIGTERM);
    testing::WaitForExit(resident, 10s);
}

// The whole road of the hot key on a display: the key pressed in another
// program, TZPickwell started for the selection it holds, the text in the
// source pane and translated.
TEST_F(QuickAutomationOfARunningProgramTest, TheHotKeyTranslatesWhatAnotherProgramSelected) {
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DISPLAY", display.Name().c_str(), 1);
    ASSERT_EQ(0, testing::RunBuiltProgram("TZPickwell", {"/RegServer"}));
    ViderAvovoPrefFile prefs;
    prefs.Write(kUseHotKey, 1);
    prefs.Write(kHotKey, 0x651);  // Ctrl+Alt+Q
    testing::SelectionOwner owner(display.Name(), "I have a book.");
    ASSERT_TRUE(owner.Owns());
    const pid_t quick = testing::SpawnBuiltProgram("TenzoQuick", {});
    ASSERT_GT(quick, 0);
    ASSERT_TRUE(testing::WaitUntilClassOffered("{10010D1D-99D3-4369-A439-6E5730A36AB3}", true, 20s));
    Connect();
    ASSERT_NE(0u, testing::WaitForShownWindow(display.Name(), quick, 20s));

    // The key goes in through the display, as from the keyboard, until the
    // program's grab of it catches one.
    std::u16string source;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         source != u"I have a book." && std::chrono::steady_clock::now() < deadline;) {
        ASSERT_EQ(0, testing::RunProgram({"/usr/bin/xdotool", "key", "ctrl+alt+q"}));
        for (const auto wait = std::chrono::steady_clock::now() + 3s;
             source != u"I have a book." && std::chrono::steady_clock::now() < wait;) {
            std::this_thread::sleep_for(50ms);
            source = Text(&IViderAvovoApplication2::get_SourceText);
        }
    }
    EXPECT_EQ(source, u"I have a book.");
    EXPECT_NE(WaitForTranslation().find(u"本"), std::u16string::npos);

    app.Reset();
    applet.Reset();
    kill(quick, SIGTERM);
    testing::WaitForExit(quick, 10s);
    unsetenv("DISPLAY");
}

// F1 in the program on a display: the help file a client set, else the
// program's own help, each handed to the desktop's opener (here a script
// that notes what it was given).
TEST_F(QuickAutomationOfARunningProgramTest, F1OpensTheHelpFileAClientSetElseTheProgramsOwn) {
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const std::filesystem::path folder = testing::ProcessTempDir() / "help";
    std::filesystem::create_directories(folder / "bin");
    const std::string opened = (folder / "opened").string();
    testing::WriteFile(folder / "bin" / "xdg-open", "#!/bin/sh\necho \"$1\" >> '" + opened + "'\n");
    std::filesystem::permissions(folder / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", ((folder / "bin").string() + ":" + path).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DISPLAY", display.Name().c_str(), 1);
    const pid_t quick = testing::SpawnBuiltProgram("TenzoQuick", {});
    setenv("PATH", path.c_str(), 1);
    ASSERT_GT(quick, 0);
    ASSERT_TRUE(testing::WaitUntilClassOffered("{10010D1D-99D3-4369-A439-6E5730A36AB3}", true, 20s));
    Connect();
    const unsigned long window = testing::WaitForShownWindow(display.Name(), quick, 20s);
    ASSERT_NE(0u, window);

    // Presses F1 in the window until the opener has been called `count` times.
    auto helpOpened = [&](std::size_t count) {
        std::vector<std::string> lines;
        for (const auto deadline = std::chrono::steady_clock::now() + 20s;
             lines.size() < count && std::chrono::steady_clock::now() < deadline;) {
            EXPECT_EQ(0, testing::RunProgram({"/usr/bin/xdotool", "windowfocus", std::to_string(window), "key", "F1"}));
            std::this_thread::sleep_for(500ms);
            lines.clear();
            std::ifstream in(opened);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        return lines.size() >= count ? lines[count - 1] : std::string();
    };
    const std::string own = helpOpened(1);
    const std::string programFolder = std::filesystem::path(testing::BuiltFile("TenzoQuick")).parent_path().string();
    EXPECT_EQ(own.rfind("file://" + programFolder + "/Help_", 0), 0u) << own;
    EXPECT_TRUE(own.ends_with("/index.htm")) << own;

    const std::string manual = (folder / "manual").string();
    testing::WriteFile(folder / "manual.chm", "help");
    ASSERT_EQ(S_OK, app->put_HelpFilePath(Bstr(ToWide(manual, CP_UTF8)).Get()));
    EXPECT_EQ(helpOpened(2), "file://" + manual + ".chm");

    app.Reset();
    applet.Reset();
    kill(quick, SIGTERM);
    testing::WaitForExit(quick, 10s);
    unsetenv("DISPLAY");
}

// No engine is installed and the stored pair names none: nothing is shown,
// the engine getter fails and hands out nothing.
class QuickAutomationWithoutEngineTest : public QuickAutomationTest {
protected:
    bool WithEngine() const override { return false; }
};

TEST_F(QuickAutomationWithoutEngineTest, GetEngineEtcFailsCleanly) {
    ViderAvovoPrefFile().WriteString(kCurrentLanguagePair, "English to Klingon");
    Connect();
    ASSERT_EQ(S_OK, applet->Command(0, Bstr(u"Test.").Get(), Bstr(u"").Get()));
    IDispatch* engine = reinterpret_cast<IDispatch*>(1);
    IDispatch* prefs = reinterpret_cast<IDispatch*>(1);
    IDispatch* spec = reinterpret_cast<IDispatch*>(1);
    EXPECT_TRUE(FAILED(app->GetEngineEtc(&engine, &prefs, &spec)));
    EXPECT_EQ(nullptr, engine);
    EXPECT_EQ(nullptr, prefs);
    EXPECT_EQ(nullptr, spec);
    // The server still answers.
    EXPECT_EQ(u"Test.", Text(&IViderAvovoApplication2::get_SourceText));
    EXPECT_TRUE(Text(&IViderAvovoApplication2::get_TranslatedText).empty());
}

}  // namespace
}  // namespace mv::quick

// The browser's edit callback lives in another process that is killed before
// the save: the save fails with the callback's error box, without a hang,
// and the example stays modified.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/editor_document.h"
#include "examples/editor/tests/editor_doubles.h"
#include "platform/com/apartment.h"
#include "platform/com/running_objects.h"

extern char** environ;

namespace mv::examples {
namespace {

using applet::testing::RecordingReporter;
using testing::FakeCallback;
using testing::FakeHost;

// The child registers its callback under this class ID and the parent looks it up by the same one.
constexpr CLSID kBrowserSide = MakeGuid("6A0F3C21-9D4B-4E58-8B7A-2C19D04E7F35");
// Serves two ends: its presence tells the child test that it was started by BrowserSide, and its
// value is the COM runtime setting both processes must share to see each other's registrations.
constexpr char kRuntimeVariable[] = "MV_EDITOR_BROWSER_RUNTIME";

// Run in a child process by the test below: offers an edit callback and
// waits until it is killed.
TEST(BrowserSideChild, OffersAnEditCallback) {
    const char* runtime = std::getenv(kRuntimeVariable);
    if (!runtime) GTEST_SKIP() << "run by KilledBrowser";
    // Has to be set before COM is initialised, so that the child joins the parent's runtime.
    setenv("MEROVANCE_COM_RUNTIME", runtime, 1);
    // The main thread blocks in fgets below and pumps no messages, so the callback has to live in
    // the multithreaded apartment to be callable meanwhile.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto callback = MakeComObject<FakeCallback>();
    DWORD registration = 0;
    const HRESULT hr = RegisterActiveObject(static_cast<IPiloExampleEditorCallback*>(callback.Get()), kBrowserSide,
                                            ACTIVEOBJECT_STRONG, &registration);
    // Eight hex digits alone on a line, "00000000" for S_OK, is the form Registered() looks for.
    // The flush is needed because output to a pipe is buffered and the parent would otherwise wait
    // for it.
    std::printf("%08x\n", static_cast<unsigned>(hr));
    std::fflush(stdout);
    char line[16];
    // Blocks until the input pipe closes, which keeps the registration alive; what is read is
    // ignored.
    while (std::fgets(line, sizeof line, stdin)) {
    }
    RevokeActiveObject(registration, nullptr);
    CoUninitialize();
}

// The child with its standard input and output as pipes.
class BrowserSide {
public:
    // Starts this same test program again, filtered to the child test. On failure pid_ stays 0, so
    // Kill() does nothing and Registered() ends with E_FAIL.
    BrowserSide() {
        int in[2], out[2];
        // Close-on-exec keeps the parent's pipe ends out of the child; the copies made by dup2 as
        // descriptors 0 and 1 do not carry the flag. A child holding its own write end would never
        // see its input end.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string program = "/proc/self/exe";
        std::string filter = "--gtest_filter=BrowserSideChild.OffersAnEditCallback";
        char* argv[] = {program.data(), filter.data(), nullptr};
        std::vector<std::string> settings;
        for (char** variable = environ; *variable; ++variable) settings.emplace_back(*variable);
        settings.push_back(std::string(kRuntimeVariable) + "=" + std::getenv("MEROVANCE_COM_RUNTIME"));
        // Pointers are taken only after the last push_back, since growth of the settings vector
        // moves the strings.
        std::vector<char*> environment;
        for (auto& setting : settings) environment.push_back(setting.data());
        environment.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environment.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends; with out[1] still open here, reading the answers
        // would not end when the child dies.
        close(in[0]);
        close(out[1]);
        orders_ = in[1];
        answers_ = fdopen(out[0], "r");
    }
    ~BrowserSide() {
        Kill();
        if (orders_ >= 0) close(orders_);
        if (answers_) std::fclose(answers_);
    }
    // The registration's result, gtest's own lines skipped.
    HRESULT Registered() {
        char line[256];
        while (answers_ && std::fgets(line, sizeof line, answers_)) {
            unsigned value = 0;
            char end = 0;
            // Demands the exact shape: up to eight hex digits, a newline and nine characters in
            // total. A line such as "[ RUN      ]" fails at its first character.
            if (std::sscanf(line, "%8x%c", &value, &end) == 2 && end == '\n' && std::string(line).size() == 9) {
                return static_cast<HRESULT>(value);
            }
        }
        return E_FAIL;
    }
    // Waiting after SIGKILL makes sure the process is gone on return, not merely signalled.
    // Clearing pid_ lets the destructor call this again after the test has done so.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int orders_ = -1;
    FILE* answers_ = nullptr;
};

TEST(KilledBrowser, TheSaveFailsWithTheCallbacksBoxAndTheExampleStaysModified) {
    // The inner block destroys the document and the interface pointers before CoUninitialize runs
    // at the end.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    {
        BrowserSide browser;
        ASSERT_EQ(browser.Registered(), S_OK);
        ComPtr<IUnknown> found;
        ASSERT_EQ(GetActiveObject(kBrowserSide, nullptr, found.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IDispatch> offered;
        ASSERT_EQ(found->QueryInterface(IID_IDispatch, offered.ReleaseAndGetVoidAddressOf()), S_OK);

        RecordingReporter reporter;
        FakeHost host;
        CPiloExampleEditorDoc doc(host, 0);
        ASSERT_EQ(doc.OnCommandEx(2, offered.Get()), S_OK);
        ASSERT_TRUE(doc.HasEditCallback());
        // Loads example ID1 with title "tj"; the texts set next differ only in "tj!", which is the
        // edit that must survive the failed save.
        doc.SetModifyObject(0, 1, "ID1", "DB", "Main", "Sub", "tj", "te", "xj", "xe", "memo");
        doc.OnNewDataSent();
        doc.SetExampleTexts("DB", "Main", "Sub", "tj!", "te", "xj", "xe", "memo");
        doc.SetModifiedFlag(true);

        // Killed only after the document has taken the callback, so the failure arises in the save
        // and not in the connection.
        browser.Kill();
        host.queryAnswer = IDC_SAVE_OVERWRITE;
        EXPECT_FALSE(doc.QuerySaveChanges(IDS_SAVE_BEFORE_EXIT, IDS_DISCARD_FOR_EXIT)) << "the close stops";
        EXPECT_FALSE(doc.SaveExample(true));
        // One box from the save started by QuerySaveChanges and one from the direct SaveExample.
        ASSERT_EQ(reporter.messages.size(), 2u);
        const std::string label = "CPiloExampleEditorCallbackHelper::SaveData()\n";
        for (const auto& message : reporter.messages) {
            // Keeps the subtraction below from wrapping, and requires some error text before the
            // label.
            ASSERT_GT(message.text.size(), label.size());
            EXPECT_EQ(message.text.substr(message.text.size() - label.size()), label);
            EXPECT_EQ(message.caption, applet::kClientErrorCaption);
        }
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.Current()->TitleJ, "tj!");
        EXPECT_EQ(doc.Current()->ID, "ID1");
    }
    CoUninitialize();
}

}  // namespace
}  // namespace mv::examples

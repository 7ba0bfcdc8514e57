// The real program on a real X display (Xvfb), driven by keyboard input
// from xdotool as a user would: the menu's third dictionary chosen inside
// the running program is what it writes at exit.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include <atomic>
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/editor/component_table.h"
#include "examples/editor/tests/dictionary_components.h"
#include "examples/editor/editor_settings.h"
#include "examples/editor/frame_settings.h"
#include "interfaces/exmeditor.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

// Last: the session libraries' headers define Bool, Status, True and False.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace mv::examples {
namespace {

using namespace std::chrono_literals;
using applet::testing::WriteDword;
using applet::testing::WriteString;

// An Xvfb server of its own for the test, ended with it.
class VirtualDisplay {
public:
    VirtualDisplay() {
        // The process id spreads the first number over 90 to 489, so test processes running side
        // by side seldom start at the same one. A process id of 1234 tries 124, then 131, 138 and
        // so on below 1000, until a server is up.
        for (int number = 90 + getpid() % 400; number < 1000 && pid_ <= 0; number += 7) {
            // An existing socket file means the number is taken, or was left behind, so the next
            // one is tried.
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) continue;
            name_ = ":" + std::to_string(number);
            pid_ = mv::testing::SpawnProgram({"/usr/bin/Xvfb", name_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
            const auto socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            // The server makes its socket when it is ready for clients, so its appearance ends the
            // wait, after ten seconds at most.
            while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(20ms);
            // Stop sets the process id back to -1, which lets the loop go on to the next number.
            if (!std::filesystem::exists(socket)) Stop();
        }
    }
    ~VirtualDisplay() { Stop(); }
    bool Running() const { return pid_ > 0; }
    const std::string& Name() const { return name_; }

private:
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // Waits for the server to end, so that no zombie process stays behind.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string name_;
    pid_t pid_ = -1;
};

// A desktop session manager of our own (XSMP over ICE): programs started
// with its SESSION_MANAGER register with it, and it can ask them to save
// for the end of the session and then call the end off. Every ICE and SM
// call runs on its own thread.
class SessionManager {
public:
    // Sets up in a fixed order: the library, the listeners, the address, the wake pipe and last
    // the thread, which uses all the others. A failure before the address is composed leaves it
    // empty, which the test checks.
    SessionManager() {
        // A client that goes away is no reason to end the test.
        IceSetIOErrorHandler([](IceConn) {});
        char error[256] = {};
        if (!SmsInitialize("mv-test", "1", &SessionManager::NewClient, this, &SessionManager::AnyHost, sizeof error,
                           error))
            return;
        int count = 0;
        if (!IceListenForConnections(&count, &listeners_, sizeof error, error) || count == 0) return;
        count_ = count;
        // ICE asks this procedure about a client that shares no authentication method with the
        // server; it accepts every host.
        for (int i = 0; i < count_; ++i) IceSetHostBasedAuthProc(listeners_[i], &SessionManager::AnyHost);
        char* ids = IceComposeNetworkIdList(count_, listeners_);
        address_ = ids;
        // The composed list is allocated by the library with malloc, so it is copied first and
        // then freed here.
        free(ids);
        if (pipe(wake_) != 0) return;
        running_ = true;
        thread_ = std::thread([this] { Loop(); });
    }
    ~SessionManager() {
        // The flag is cleared before the wake byte is written, so the loop sees it as soon as poll
        // returns. The listeners are freed only after the join, since the loop still polls them
        // until then.
        running_ = false;
        if (thread_.joinable()) {
            [[maybe_unused]] const auto written = write(wake_[1], "x", 1);
            thread_.join();
        }
        if (listeners_) IceFreeListenObjs(count_, listeners_);
    }
    const std::string& Address() const { return address_; }
    int Clients() const { return clients_; }
    int SavesDone() const { return savesDone_; }

    // "Save for the end of the session", with interaction allowed, to every client.
    void RequestShutdownSave() {
        // The connection list belongs to the loop thread, so the request is queued there instead
        // of being sent from the test's thread.
        Run([this] {
            for (SmsConn client : connections_) SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
        });
    }
    // The end of the session is called off.
    void CancelShutdown() {
        Run([this] {
            for (SmsConn client : connections_) SmsShutdownCancelled(client);
        });
    }

private:
    // Queues work for the loop thread and returns without waiting for it to run.
    void Run(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
        }
        // Written after the work is queued, so the loop finds it when the byte wakes it.
        [[maybe_unused]] const auto written = write(wake_[1], "x", 1);
    }
    // Serves the wake pipe, new connections and messages of known clients, in that order, until
    // the flag is cleared.
    void Loop() {
        while (running_) {
            // The positions matter below: entry 0 is the wake pipe, then come the listeners, then
            // the connections. With two listeners the first connection is entry 3.
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
            for (int i = 0; i < count_; ++i) fds.push_back({IceGetListenConnectionNumber(listeners_[i]), POLLIN, 0});
            for (IceConn connection : ice_) fds.push_back({IceConnectionNumber(connection), POLLIN, 0});
            // The timeout of 200 ms makes the loop look at the running flag again even when
            // nothing arrives.
            if (poll(fds.data(), fds.size(), 200) <= 0) continue;
            if (fds[0].revents) {
                char buffer[16];
                [[maybe_unused]] const auto got = read(wake_[0], buffer, sizeof buffer);
                std::vector<std::function<void()>> work;
                {
                    std::lock_guard lock(mutex_);
                    // Swapped out under the lock and run after it is released, so a step may take
                    // its time without holding up Run.
                    work.swap(work_);
                }
                for (auto& step : work) step();
            }
            for (int i = 0; i < count_; ++i) {
                if (!fds[1 + i].revents) continue;
                IceAcceptStatus status;
                IceConn connection = IceAcceptConnection(listeners_[i], &status);
                if (!connection) continue;
                IceConnectStatus state = IceConnectPending;
                // The ICE handshake takes several messages. They are processed here until the
                // connection is accepted or refused, and an I/O error leaves it pending, which
                // closes it below.
                while (state == IceConnectPending) {
                    if (IceProcessMessages(connection, nullptr, nullptr) == IceProcessMessagesIOError) break;
                    state = IceConnectionStatus(connection);
                }
                if (state == IceConnectAccepted) ice_.push_back(connection);
                else IceCloseConnection(connection);
            }
            for (std::size_t i = 0; i < ice_.size(); ++i) {
                if (!fds[1 + count_ + i].revents) continue;
                if (IceProcessMessages(ice_[i], nullptr, nullptr) == IceProcessMessagesIOError) {
                    // The other end is already gone, so closing must not wait for it to agree to a
                    // shutdown.
                    IceSetShutdownNegotiation(ice_[i], False);
                    IceCloseConnection(ice_[i]);
                    ice_.erase(ice_.begin() + static_cast<std::ptrdiff_t>(i));
                    // Erasing moves the later connections down, so they no longer match their poll
                    // entries. Their messages stay unread until the next round.
                    break;
                }
            }
        }
    }

    static Bool AnyHost(char*) { return True; }
    // Called by the library on the loop thread, while it processes the messages of a client that
    // opens the session protocol. It fills in one callback for every bit of the mask.
    static Status NewClient(SmsConn connection, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                            char**) {
        auto* self = static_cast<SessionManager*>(data);
        *callbacks = {};
        callbacks->register_client.callback = &SessionManager::Register;
        callbacks->register_client.manager_data = self;
        // A client that wants to talk to the user during the save is allowed to at once, since
        // nothing else competes for the user.
        callbacks->interact_request.callback = [](SmsConn c, SmPointer, int) { SmsInteract(c); };
        callbacks->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
        callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
        // The second phase is granted at once too, without waiting for other clients to finish the
        // first.
        callbacks->save_yourself_phase2_request.callback = [](SmsConn c, SmPointer) { SmsSaveYourselfPhase2(c); };
        callbacks->save_yourself_done.callback = [](SmsConn, SmPointer d, Bool) {
            ++static_cast<SessionManager*>(d)->savesDone_;
        };
        callbacks->save_yourself_done.manager_data = self;
        callbacks->close_connection.callback = [](SmsConn c, SmPointer d, int, char**) {
            auto* manager = static_cast<SessionManager*>(d);
            // Taken off the list before the clean-up frees it, so that a later request is not sent
            // to a dead connection.
            std::erase(manager->connections_, c);
            SmsCleanUp(c);
        };
        callbacks->close_connection.manager_data = self;
        callbacks->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp** properties) {
            // The callback owns the properties it receives: each is freed, then the array that
            // held them.
            for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
            free(properties);
        };
        callbacks->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
            for (int i = 0; i < count; ++i) free(names[i]);
            free(names);
        };
        // Properties are never stored, so the answer is an empty list.
        callbacks->get_properties.callback = [](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); };
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
                SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
                SmsGetPropertiesProcMask;
        // Listed from here on, but counted as a client only once it registers.
        self->connections_.push_back(connection);
        return 1;
    }
    // Gives every client a new id, whatever earlier one it names. The earlier id is the callback's
    // to free.
    static Status Register(SmsConn connection, SmPointer data, char* previous) {
        auto* self = static_cast<SessionManager*>(data);
        free(previous);
        char* id = SmsGenerateClientID(connection);
        // Used when the library cannot generate an id. The process id and the running count keep
        // it different for each client.
        std::string fallback = "1mvtest" + std::to_string(getpid()) + std::to_string(self->clients_.load());
        SmsRegisterClientReply(connection, id ? id : fallback.data());
        free(id);
        // Counted after the reply, so a test that waits for a client finds one that has its id.
        ++self->clients_;
        return 1;
    }

    IceListenObj* listeners_ = nullptr;
    int count_ = 0;
    std::string address_;
    // The loop reads from the first end; Run and the destructor write to the second to end its
    // poll early.
    int wake_[2] = {-1, -1};
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex mutex_;
    // Guarded by the mutex, as the test's thread adds to it and the loop thread empties it.
    std::vector<std::function<void()>> work_;
    // This list and the next are used on the loop thread only, and so need no lock.
    std::vector<IceConn> ice_;
    std::vector<SmsConn> connections_;
    // Both counters are atomic because the loop thread raises them while the test's thread reads
    // them.
    std::atomic<int> clients_{0};
    std::atomic<int> savesDone_{0};
};

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of zero.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// xdotool with the test's display; its exit status.
int XdoTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return mv::testing::WaitForExit(mv::testing::SpawnProgram(argv), 20s);
}

TEST(EditorDisplayTest, TheThirdDictionaryChosenFromTheMenuIsWrittenAtExit) {
    VirtualDisplay display;
    ASSERT_TRUE(display.Running());
    // Set before any program is started, because a child process takes over the environment as it
    // is at that moment.
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ASSERT_EQ(mv::testing::RunBuiltProgram("PiloExampleEditor", {"/RegServer"}), 0);
    testing::RegisterThreeDictionaries();
    // The stored choice starts at the first dictionary, so a 2 read at the end can only have been
    // written during this test.
    WriteSettingDword("Settings", "SelDict", 0);

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    com::SetLocalServersRunApart(true);
    {
        // The inner block releases the editor before the wait below, so this client no longer
        // holds the program when its end is expected.
        ComPtr<IPiloExampleEditor> editor;
        ASSERT_EQ(CoCreateInstance(CLSID_PiloExampleEditorCom, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloExampleEditor,
                                   editor.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        ASSERT_EQ(editor->Show(), S_OK);
        // The user: 例文(&R), 辞書引き(&D), down to the third, Enter.
        ASSERT_EQ(XdoTool({"search", "--sync", "--onlyvisible", "--name", "例文編集ツール", "windowfocus", "--sync"}), 0);
        // Two Downs lead from the first entry to the third, Dict.C, whose index counted from zero
        // is the 2 expected at the end.
        for (const char* key : {"alt+r", "d", "Down", "Down", "Return"}) {
            EXPECT_EQ(XdoTool({"key", "--delay", "100", key}), 0) << key;
            // Each key after the menu it opens has shown, also on a busy machine.
            std::this_thread::sleep_for(800ms);
        }
        EXPECT_EQ(editor->CommandEx(3, nullptr, nullptr), S_OK);
    }
    ASSERT_TRUE(mv::testing::WaitUntilClassOffered("{0264C0E0-7336-4890-B5C1-5C86A3510BB3}", false, 30s));
    // The value is written on the way out, after the endpoint went.
    DWORD stored = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms))
        if ((stored = ReadSettingDword("Settings", "SelDict", 0)) == 2) break;
    EXPECT_EQ(stored, 2u);
    CoUninitialize();
}

TEST(EditorDisplayTest, AfterTheSessionEndIsCalledOffACloseStoresNothing) {
    VirtualDisplay display;
    ASSERT_TRUE(display.Running());
    SessionManager session;
    ASSERT_FALSE(session.Address().empty());
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The session library in the started program finds the manager through this variable, so it
    // must be set before the editor is made.
    setenv("SESSION_MANAGER", session.Address().c_str(), 1);
    ASSERT_EQ(mv::testing::RunBuiltProgram("PiloExampleEditor", {"/RegServer"}), 0);
    // With the settings gone, a window position found after the save must have been stored by that
    // save.
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(kEditorKey) + "\\Settings").c_str());

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    com::SetLocalServersRunApart(true);
    {
        ComPtr<IPiloExampleEditor> editor;
        ASSERT_EQ(CoCreateInstance(CLSID_PiloExampleEditorCom, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloExampleEditor,
                                   editor.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        ASSERT_EQ(editor->Show(), S_OK);
        ASSERT_TRUE(WaitFor([&] { return session.Clients() > 0; }, 20s)) << "the program joined the session";
        // The desktop asks for the session's end: the program stores its place.
        session.RequestShutdownSave();
        ASSERT_TRUE(WaitFor([&] { return session.SavesDone() > 0; }, 20s));
        ASSERT_TRUE(ReadWindowPos().has_value());
        // Called off; the user then moves on and closes the window.
        session.CancelShutdown();
        // An unlikely position that replaces the saved one. If the close stored the real window's
        // place, these numbers would be lost.
        const FrameRect marker{11, 22, 333, 444};
        WriteWindowPos(marker);
        EXPECT_EQ(editor->CommandEx(3, nullptr, nullptr), S_OK);
    }
    ASSERT_TRUE(mv::testing::WaitUntilClassOffered("{0264C0E0-7336-4890-B5C1-5C86A3510BB3}", false, 30s));
    // The class is withdrawn before the program has ended, so a late write gets this time to
    // appear before the check.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(ReadWindowPos(), std::optional<FrameRect>(FrameRect{11, 22, 333, 444})) << "the close stored nothing";
    // The manager ends with this test, so programs started later from this process must not look
    // for it.
    unsetenv("SESSION_MANAGER");
    CoUninitialize();
}

}  // namespace
}  // namespace mv::examples

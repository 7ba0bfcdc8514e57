// The PiloMailProxy program in its own process: registration, the server
// object over COM, the POP3 listener it runs, and its life with "/Startup".

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/server/tests/program_test_support.h"
#include "interfaces/mailproxy.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "platform/com/running_objects.h"
#include "mailproxy/app/tests/loopback_probe.h"
#include "testsupport/process_tools.h"
#include "platform/net/loopback_listener.h"
#include "platform/win32/codepage.h"
#include "platform/win32/sync.h"

namespace mv::mail {
namespace {

using namespace std::chrono_literals;
using mv::testing::BuiltProgramPath;
using mv::testing::KeyExists;
using mv::testing::RunProgram;

const std::string kClsid = "{B0AB35D0-8C47-4028-9461-EF7222FF64B1}";
const std::string kAppId = "{FFB383F0-3764-4dfe-9B70-199BEA0D72F9}";
const std::string kComponent = "SOFTWARE\\Merovance\\Tenzo\\Component\\PiloMailProxy.Application";

std::string ProgramPath() { return BuiltProgramPath("PiloMailProxy"); }

using testing::Accepts;
// Uses the default base of 30000: process id 4321 gives 30000 + 321 * 20 = 36420, so the port
// comes from 36420 to 36439.
std::uint16_t FreePort() { return testing::FreePort(); }

// UTF-8 makes the text comparable with the literals in this file, the Japanese title among them.
std::string Narrow(const Bstr& text) { return ToNarrow(text.View(), CP_UTF8); }

// The two forms differ in prefix and in case. Each round unregisters again, so the second one has
// to write the class and AppID keys anew and cannot pass on what the first left behind.
TEST(MailProxyProgramTest, RegistrationWritesAndRemovesItsKeys) {
    for (const char* form : {"/RegServer", "-regserver"}) {
        ASSERT_EQ(0, RunProgram(ProgramPath(), form)) << form;
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "PiloMailProxy.Application\\CurVer"));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "PiloMailProxy.Application.4\\CLSID"));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClsid + "\\LocalServer32"));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "AppID\\" + kAppId));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "AppID\\PiloMailProxy.EXE"));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kComponent));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{27999DC1-C79C-11D2-AB92-00E0292B5795}"));
        ASSERT_EQ(0, RunProgram(ProgramPath(), "/UnregServer"));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClsid));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "PiloMailProxy.Application"));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "AppID\\PiloMailProxy.EXE"));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kComponent));
        // The type library stays registered.
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{27999DC1-C79C-11D2-AB92-00E0292B5795}"));
    }
}

using Sections = mv::testing::RegistrySections;
using mv::testing::ExportRegistry;

// What `after` has that `before` lacks: new keys whole, new value lines of others.
Sections AddedSections(const Sections& before, const Sections& after) {
    // With before = {A: x} and after = {A: x, y; B: empty} the result is {A: y; B: empty}. A
    // section present in both without new lines does not appear, while a new section appears even
    // if it holds no values.
    Sections added;
    for (const auto& [section, lines] : after) {
        auto it = before.find(section);
        if (it == before.end()) {
            added[section] = lines;
            continue;
        }
        for (const auto& line : lines)
            if (!it->second.count(line)) added[section].insert(line);
    }
    return added;
}

// Works on differences between registry exports, so entries that were there before the test do not
// disturb it. The first half checks what registration adds, the second what unregistration leaves.
TEST(MailProxyProgramTest, UnregServerUndoesTheRegistrationButForTheTypeLibrary) {
    const Sections classesBefore = ExportRegistry("HKCR");
    const Sections machineBefore = ExportRegistry("HKLM\\SOFTWARE\\Merovance");
    ASSERT_EQ(0, RunProgram(ProgramPath(), "/RegServer"));
    const Sections classes = AddedSections(classesBefore, ExportRegistry("HKCR"));
    const Sections machine = AddedSections(machineBefore, ExportRegistry("HKLM\\SOFTWARE\\Merovance"));
    const auto has = [](const Sections& sections, const std::string& key, const std::string& line) {
        // The export writes section names in square brackets, which the callers leave out.
        auto it = sections.find("[" + key + "]");
        return it != sections.end() && it->second.count(line) > 0;
    };
    const std::string clsidKey = "HKEY_CLASSES_ROOT\\CLSID\\" + kClsid;
    EXPECT_TRUE(has(classes, "HKEY_CLASSES_ROOT\\PiloMailProxy.Application\\CurVer", "@=\"PiloMailProxy.Application.4\""));
    EXPECT_TRUE(has(classes, "HKEY_CLASSES_ROOT\\PiloMailProxy.Application.4\\CLSID", "@=\"" + kClsid + "\""));
    EXPECT_TRUE(has(classes, clsidKey, "\"AppID\"=\"" + kAppId + "\""));
    // The path is expected bare, without quotes or arguments around it.
    EXPECT_TRUE(has(classes, clsidKey + "\\LocalServer32", "@=\"" + ProgramPath() + "\""));
    EXPECT_TRUE(has(classes, "HKEY_CLASSES_ROOT\\AppID\\PiloMailProxy.EXE", "\"AppID\"=\"" + kAppId + "\""));
    EXPECT_TRUE(has(classes, "HKEY_CLASSES_ROOT\\AppID\\" + kAppId, "@=\"PiloMailProxy\""));
    EXPECT_TRUE(machine.count("[HKEY_LOCAL_MACHINE\\" + kComponent + "]"));

    ASSERT_EQ(0, RunProgram(ProgramPath(), "/UnregServer"));
    const Sections classesAfter = ExportRegistry("HKCR");
    const Sections machineAfter = ExportRegistry("HKLM\\SOFTWARE\\Merovance");
    // Nothing of what was there before is gone ...
    EXPECT_TRUE(AddedSections(classesAfter, classesBefore).empty());
    // With the arguments exchanged, AddedSections lists what was lost: anything in the earlier
    // export that the later one lacks.
    EXPECT_TRUE(AddedSections(machineAfter, machineBefore).empty());
    // ... and what stays is the type library with its interfaces, and the
    // empty keys that held the removed ones.
    const auto emptyHolder = [](const Sections& added, const std::string& key) {
        // The map passed in is what registration added. For a key missing from it at() throws,
        // which fails the test, so a key that first shows up while unregistering is not accepted
        // as a holder.
        if (!added.at(key).empty()) return false;
        // Swaps the closing bracket for a backslash: "[A\B]" becomes "[A\B\", which begins
        // "[A\B\C]" but not "[A\BC]".
        const std::string below = key.substr(0, key.size() - 1) + "\\";
        for (const auto& entry : added)
            if (entry.first.rfind(below, 0) == 0) return true;
        // An empty key with nothing below it held no removed entry, so it counts as left behind.
        return false;
    };
    for (const auto& [key, lines] : AddedSections(classesBefore, classesAfter)) {
        const bool typeLibrary =
            key.rfind("[HKEY_CLASSES_ROOT\\TypeLib\\{27999DC1-C79C-11D2-AB92-00E0292B5795}", 0) == 0 ||
            key.rfind("[HKEY_CLASSES_ROOT\\Interface\\", 0) == 0;
        // The type library test comes first, so emptyHolder is asked only about the other keys.
        EXPECT_TRUE(typeLibrary || emptyHolder(classes, key)) << key;
    }
    for (const auto& [key, lines] : AddedSections(machineBefore, machineAfter)) {
        // Parent keys may remain under the machine branch, but without values, and the component's
        // own key must be gone.
        EXPECT_TRUE(lines.empty()) << key;
        EXPECT_NE("[HKEY_LOCAL_MACHINE\\" + kComponent + "]", key);
    }
}

// Gives each test a registered program, a free port in the proxy's settings and COM in the
// multithreaded apartment. The server object itself is made only by Create(), because some tests
// start the program by themselves.
class MailProxyOverComTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        port_ = FreePort();
        // The port has to be in the settings before the proxy starts, since the tests connect to
        // port_ to see whether it listens.
        ProxyServerPrefs prefs;
        prefs.WriteInt(kProxyPortValue, static_cast<LONG>(port_));
        ASSERT_EQ(0, RunProgram(ProgramPath(), "/RegServer"));
        // From here until TearDown, activation starts the program as a process of its own, which
        // is what these tests are about.
        com::SetLocalServersRunApart(true);
    }
    void TearDown() override {
        // The proxy reference has to go before CoUninitialize, while COM can still carry the
        // release to the server.
        proxy_.Reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }
    void Create() {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ComPiloMailProxy, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloMailProxy,
                                         proxy_.ReleaseAndGetVoidAddressOf()));
    }
    LONG Running() {
        // Neither 0 nor 1, so an output the call left untouched does not pass for an answer.
        LONG running = -7;
        EXPECT_EQ(S_OK, proxy_->get_Running(&running));
        return running;
    }

    std::uint16_t port_ = 0;
    ComPtr<IPiloMailProxy> proxy_;
};

// Takes one server object through stopped, running, running again, stopped and restarted. After
// each change of state the property, the port and, for the first start and stop, the running
// object table have to agree.
TEST_F(MailProxyOverComTest, RunningStartsAndStopsTheListener) {
    Create();
    EXPECT_EQ(0, Running());
    LONG answer = -7;
    EXPECT_EQ(S_OK, proxy_->IsTranslating(&answer));
    EXPECT_EQ(0, answer);
    EXPECT_EQ(S_OK, proxy_->HaveTranslateMail(&answer));
    EXPECT_EQ(0, answer);
    EXPECT_EQ(S_OK, proxy_->GarbageCollection());
    // The object exists and answers, yet nothing listens: creating it does not start the proxy.
    EXPECT_FALSE(Accepts(port_));

    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    // The call has to return once the proxy is up and must not wait for the server thread's work
    // to end.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(1, Running());
    EXPECT_TRUE(Accepts(port_));
    // Starting a running proxy succeeds and changes nothing; the second put_Running(0) below
    // checks the same for stopping.
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    EXPECT_EQ(1, Running());
    ComPtr<IUnknown> active;
    EXPECT_EQ(S_OK, GetActiveObject(CLSID_ComPiloMailProxy, nullptr, active.ReleaseAndGetAddressOf()));
    // Empties the pointer, so that the test holds no extra reference to the server while the proxy
    // is stopped.
    active.Reset();

    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    EXPECT_EQ(0, Running());
    EXPECT_FALSE(Accepts(port_));
    EXPECT_NE(S_OK, GetActiveObject(CLSID_ComPiloMailProxy, nullptr, active.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, proxy_->put_Running(0));

    // Started again on the same port.
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    EXPECT_TRUE(Accepts(port_));
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
}

// A failed start has to leave no trace: the property reads 0, the running object table has no
// entry, and the same object can start once the port is free.
TEST_F(MailProxyOverComTest, ATakenPortFailsTheStartAndReadsStopped) {
    Create();
    net::LoopbackListener held;
    // Another program may have taken the port since SetUp, so the listener tries up to ten ports
    // further. The one it got becomes port_ and is written to the settings again, or the proxy
    // would try a different port from the one held here.
    port_ = held.BindAndListen(port_, static_cast<std::uint16_t>(port_ + 10));
    ProxyServerPrefs prefs;
    prefs.WriteInt(kProxyPortValue, static_cast<LONG>(port_));
    // Any failure code will do; the test does not fix which one a taken port gives.
    EXPECT_TRUE(FAILED(proxy_->put_Running(1)));
    EXPECT_EQ(0, Running());
    ComPtr<IUnknown> active;
    EXPECT_NE(S_OK, GetActiveObject(CLSID_ComPiloMailProxy, nullptr, active.ReleaseAndGetAddressOf()));
    held.Close();
    ASSERT_EQ(S_OK, proxy_->put_Running(1));
    EXPECT_EQ(1, Running());
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
}

TEST_F(MailProxyOverComTest, VersionAndInterfaces) {
    Create();
    Bstr title, path, version;
    ASSERT_EQ(S_OK, proxy_->GetVersion(title.ReleaseAndGetAddressOf(), path.ReleaseAndGetAddressOf(), version.ReleaseAndGetAddressOf()));
    EXPECT_EQ("メール英和翻訳 サーバ", Narrow(title));
    EXPECT_EQ("5.0.6.1605", Narrow(version));
    // The path is that of the program, although the code lives in a library beside it.
    EXPECT_EQ(ProgramPath(), Narrow(path));

    ComPtr<IUnknown> other;
    const IID appletInterface = MakeGuid("E84D702A-2CFD-11D2-B23E-006008C3D39C");
    // The object must refuse an interface it does not implement, and then still hand out the
    // version and dispatch interfaces.
    EXPECT_EQ(E_NOINTERFACE, proxy_->QueryInterface(appletInterface, other.ReleaseAndGetVoidAddressOf()));
    EXPECT_EQ(S_OK, proxy_->QueryInterface(IID_IPiloVersion, other.ReleaseAndGetVoidAddressOf()));
    EXPECT_EQ(S_OK, proxy_->QueryInterface(IID_IDispatch, other.ReleaseAndGetVoidAddressOf()));
}

// Here the program is started by hand and not by activation, so the test has to find its object
// through the running object table. The proxy's entry there keeps the process alive; once it is
// stopped and the last reference is gone, the process must end by itself.
TEST_F(MailProxyOverComTest, StartedWithStartupItRunsUntilStoppedAndReleased) {
    const pid_t child = mv::testing::StartProgram(ProgramPath(), {"/Startup"});
    ASSERT_NE(0, child);
    bool listening = false;
    // Polls every 10 ms for at most 500 rounds, about 5 seconds. The assignment in the condition
    // ends the loop as soon as a connection succeeds.
    for (int i = 0; i < 500 && !(listening = Accepts(port_)); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(listening);
    // Its starter's release did not end it; others see its mutex, made
    // right after the start.
    HANDLE mutex = nullptr;
    for (int i = 0; i < 500 && !(mutex = OpenMutexA(SYNCHRONIZE, FALSE, "PiloMailProxy")); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_NE(nullptr, mutex);
    if (mutex) CloseHandle(mutex);

    ComPtr<IUnknown> active;
    ASSERT_EQ(S_OK, GetActiveObject(CLSID_ComPiloMailProxy, nullptr, active.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, active->QueryInterface(IID_IPiloMailProxy, proxy_.ReleaseAndGetVoidAddressOf()));
    active.Reset();
    EXPECT_EQ(1, Running());
    // Stopping first takes the object out of the running object table; the Reset that follows then
    // drops the test's reference, and only with both gone may the main loop end.
    ASSERT_EQ(S_OK, proxy_->put_Running(0));
    proxy_.Reset();

    int status = 0;
    pid_t ended = 0;
    // With WNOHANG waitpid gives 0 while the child still runs and its process id once it has
    // ended.
    for (int i = 0; i < 500 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i) std::this_thread::sleep_for(10ms);
    // The comma puts both calls under the if: a child that hangs is killed and reaped. As ended
    // stays 0, the assertion below still fails.
    if (ended == 0) kill(child, SIGKILL), waitpid(child, &status, 0);
    ASSERT_EQ(child, ended);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_FALSE(Accepts(port_));
}

// Without a display the program runs on the plain loop; with one (here the
// offscreen platform) on Qt's, with the tray icon.
TEST_F(MailProxyOverComTest, SigtermStopsTheProxyAndEndsTheProgram) {
    // Four runs in all: each argument on each kind of loop. The child inherits the environment, so
    // the variable has to be set or removed before it starts.
    for (const bool display : {false, true})
    for (const char* argument : {"/Startup", "-Embedding"}) {
        SCOPED_TRACE(display ? "with a display" : "without a display");
        if (display) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        } else {
            unsetenv("QT_QPA_PLATFORM");
        }
        const pid_t child = mv::testing::StartProgram(ProgramPath(), {argument});
        ASSERT_NE(0, child);
        HANDLE mutex = nullptr;
        for (int i = 0; i < 500 && !(mutex = OpenMutexA(SYNCHRONIZE, FALSE, "PiloMailProxy")); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_NE(nullptr, mutex) << argument;
        CloseHandle(mutex);
        // One try is enough: the program makes the mutex only after the "/Startup" start has
        // returned, so by now the port either accepts or never will. With "-Embedding", which is
        // no switch of the program, it serves without starting the proxy.
        EXPECT_EQ(std::string(argument) == "/Startup", Accepts(port_)) << argument;
        kill(child, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 500 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(10ms);
        if (ended == 0) kill(child, SIGKILL), waitpid(child, &status, 0);
        ASSERT_EQ(child, ended) << argument;
        // Tells a regular end through the main loop from a death by SIGTERM, which would make
        // WIFEXITED false.
        EXPECT_TRUE(WIFEXITED(status)) << argument;
        // For "/Startup" this shows that the listener went with the process; the lookup below
        // shows the same for the entry in the running object table.
        EXPECT_FALSE(Accepts(port_));
        ComPtr<IUnknown> active;
        EXPECT_NE(S_OK, GetActiveObject(CLSID_ComPiloMailProxy, nullptr, active.ReleaseAndGetAddressOf()));
    }
    // The last rounds set the variable; it is removed so that programs started by later tests do
    // not inherit it.
    unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
}  // namespace mv::mail

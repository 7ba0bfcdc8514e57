// The engine program itself: registration on registries of their own, its
// objects across processes with callbacks on the client's main thread, two
// client processes on one engine process, and its end after the last release.


#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "examples/engine/tests/recording_callback.h"
#include "interfaces/exmengine.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/messages.h"
#include "platform/win32/registry.h"
#include "examples/engine/tests/registry_text.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using mv::examples::testing::SetText;

using namespace std::chrono_literals;
using mv::examples::testing::RecordingCallback;
using mv::testing::ExportRegistry;
using mv::testing::HasSection;
using mv::testing::RegistrySections;
using mv::testing::RunProgram;
using mv::testing::SpawnProgram;
using mv::testing::WaitForExit;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string Program() { return mv::testing::BuiltFile("PiloExampleEngine"); }

constexpr char kEngineClass[] = "{DCFBD9CD-517E-40FE-9DD3-695B622321A5}";
// Registration alone does not make the class offered; a running engine process does. The tests
// therefore use this as the sign that the process is alive.
bool Listening() { return mv::testing::ClassOffered(kEngineClass); }
// Waits for either state: with `listening` false it waits for the engine process to withdraw its
// class.
bool WaitUntilListening(bool listening, std::chrono::milliseconds limit) {
    return mv::testing::WaitUntilClassOffered(kEngineClass, listening, limit);
}

// Dispatches the main thread's messages (the calls that reach its
// apartment) until `done` or the limit.
template <class Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Peeking does not block, so the condition is looked at again after each message, and after a
    // pause of a millisecond when the queue is empty.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        else
            std::this_thread::sleep_for(1ms);
    }
    // Asked once more, so that a condition met just as the time ran out still counts.
    return done();
}

// Sections are matched by their header line in an exported registry. This prefix and the next are
// left without the closing bracket because the tests append subkeys to them; the component header
// is complete.
const std::string kRoot = "[HKEY_CLASSES_ROOT\\";
const std::string kClass = kRoot + "CLSID\\{DCFBD9CD-517E-40FE-9DD3-695B622321A5}";
const std::string kComponent =
    "[HKEY_LOCAL_MACHINE\\Software\\Merovance\\Tenzo\\Component\\PiloExampleEngine.EWExmEngine]";

TEST(ExmEngineRegistration, RegServerAppliesBothScriptsAndUnregServerRemovesThem) {
    // A registry folder of its own keeps this test from adding to or removing from the
    // registration that the server tests use.
    const std::string registry = (mv::testing::ProcessTempDir() / "registry-own").string();
    std::filesystem::create_directories(registry);
    ASSERT_EQ(RunProgram({Program(), "/RegServer"}, registry), 0);
    const RegistrySections classes = ExportRegistry("HKCR", registry);
    EXPECT_TRUE(HasSection(classes, kRoot + "AppID\\{C0718EEC-112E-4C65-8032-D6762BF86EBD}]", "@=\"PiloExampleEngine\""));
    EXPECT_TRUE(HasSection(classes, kRoot + "AppID\\PiloExampleEngine.EXE]",
                    "\"AppID\"=\"{C0718EEC-112E-4C65-8032-D6762BF86EBD}\""));
    EXPECT_TRUE(HasSection(classes, kRoot + "PiloExampleEngine.EWExmEngine.1]", "@=\"EWExmEngine Class\""));
    EXPECT_TRUE(HasSection(classes, kRoot + "PiloExampleEngine.EWExmEngine\\CurVer]",
                    "@=\"PiloExampleEngine.EWExmEngine.1\""));
    EXPECT_TRUE(HasSection(classes, kClass + "]", "@=\"EWExmEngine Class\""));
    EXPECT_TRUE(HasSection(classes, kClass + "]", "\"AppID\"=\"{C0718EEC-112E-4C65-8032-D6762BF86EBD}\""));
    // This value has to be the path of the program that ran, since it is what COM starts when a
    // client asks for the class.
    EXPECT_TRUE(HasSection(classes, kClass + "\\LocalServer32]", "@=\"" + Program() + "\""));
    EXPECT_TRUE(HasSection(classes, kClass + "\\Programmable]"));
    EXPECT_TRUE(HasSection(classes, kClass + "\\TypeLib]", "@=\"{594E501B-A6E2-459B-BF3C-48AC7D318DBA}\""));
    EXPECT_TRUE(HasSection(classes, kRoot + "TypeLib\\{594E501B-A6E2-459B-BF3C-48AC7D318DBA}\\5.0]"));
    EXPECT_TRUE(HasSection(ExportRegistry("HKLM", registry), kComponent));
    // The registering run only writes keys and ends; it does not stay behind as a server.
    EXPECT_FALSE(Listening());

    // A dash and lower case are accepted as well as the slash form used above.
    ASSERT_EQ(RunProgram({Program(), "-unregserver"}, registry), 0);
    const RegistrySections after = ExportRegistry("HKCR", registry);
    // Searches the section names for the program name and for the first part of the class and
    // application IDs, so a leftover at any depth under these names is found.
    for (const auto& [section, lines] : after) {
        EXPECT_EQ(section.find("PiloExampleEngine"), std::string::npos) << section;
        EXPECT_EQ(section.find("DCFBD9CD"), std::string::npos) << section;
        EXPECT_EQ(section.find("C0718EEC"), std::string::npos) << section;
    }
    // The type library's registration is meant to outlast the removal.
    EXPECT_TRUE(HasSection(after, kRoot + "TypeLib\\{594E501B-A6E2-459B-BF3C-48AC7D318DBA}\\5.0]"));
    EXPECT_FALSE(HasSection(ExportRegistry("HKLM", registry), kComponent));
}

// The installed program with the built sample examples beside it.
class ExmEngineServer : public ::testing::Test {
protected:
    // The program is registered first, since Create finds it through the registry. The values then
    // lead the engine to a user folder inside the temporary root, while the system file is the
    // sample beside the program. They must be in place before InitializeEngine, which looks for
    // the files.
    void SetUp() override {
        ASSERT_EQ(RunProgram({Program(), "/RegServer"}), 0);
        SetText(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", root_.path().string() + "/");
        SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Data");
        const char* key = "SOFTWARE\\Merovance\\PiloExampleBrowser";
        SetText(HKEY_LOCAL_MACHINE, key, "UserDictName", "PiloUserExamples.txt");
        SetText(HKEY_LOCAL_MACHINE, key, "UserMemoName", "PiloExampleMemos.txt");
        SetText(HKEY_LOCAL_MACHINE, key, "SysDictName", "PiloExamples.txt");
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        com::SetLocalServersRunApart(true);
    }
    // Interface pointers held in a test body are locals and already released here, as they must be
    // before COM is shut down on this thread.
    void TearDown() override { CoUninitialize(); }

    // Goes the way of a real client, from the ProgID to the class ID to an object in a local
    // server. The function returns a value and so cannot use fatal assertions; after a failure the
    // caller gets an empty pointer.
    static ComPtr<IEWExmEngine> Create() {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"PiloExampleEngine.EWExmEngine", &clsid), S_OK);
        ComPtr<IEWExmEngine> engine;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IEWExmEngine,
                                   engine.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        return engine;
    }
    std::filesystem::path UserFile() const { return root_ / "Data" / "PiloExampleBrowser" / "PiloUserExamples.txt"; }

    mv::testing::TempDir root_;
};

TEST_F(ExmEngineServer, AnswersAcrossProcessesWithCallbacksOnTheMainThreadAndEndsAfterTheLastRelease) {
    ComPtr<IEWExmEngine> engine = Create();
    ASSERT_TRUE(engine);
    // The code starts at -1, which is no answer of the engine, so a result that was never written
    // cannot pass for success.
    LONG code = -1;
    EXPECT_EQ(engine->InitializeEngine(0, &code), S_OK);
    EXPECT_EQ(code, 0);
    Variant tabs, types;
    EXPECT_EQ(engine->GetAllTabs(&tabs, &types, &code), S_OK);
    EXPECT_EQ(SafeArrayToStringVector(tabs).size(), 6u);

    ComPtr<RecordingCallback> callback = MakeComObject<RecordingCallback>();
    callback->SetInterval(1);
    const Bstr query(u"締め切り"), all(u"");
    ASSERT_EQ(engine->StartSearch(callback.Get(), 7, query.Get(), all.Get(), &code), S_OK);
    // StartSearch returns while the search goes on in the other process. Its callbacks reach this
    // apartment as messages, so blocking here without dispatching them would keep the search from
    // ever finishing.
    ASSERT_TRUE(PumpUntil([&] { return callback->IsDone(); }));
    // A recorded hit consists of the ID, the Japanese title and the data type.
    EXPECT_THAT(callback->Hits(), ::testing::Contains(HasSubstr("S0006 締め切り 0")));
    EXPECT_EQ(callback->Calls().back(), "Done 0");
    // The callback object was created on this thread, and every recorded call must have arrived on
    // it, although the search runs elsewhere.
    for (std::thread::id thread : callback->Threads()) EXPECT_EQ(thread, std::this_thread::get_id());

    EXPECT_EQ(engine->TerminateEngine(&code), S_OK);
    EXPECT_EQ(code, 0);
    // Terminating gives up the data but not the object. The process stays until the last reference
    // is released below.
    EXPECT_TRUE(Listening());
    engine.Reset();
    EXPECT_TRUE(WaitUntilListening(false, 3s));
}

TEST_F(ExmEngineServer, TwoClientProcessesShareTheEngineProcessAndItsStore) {
    // Two files serve as signals between the clients: the other one writes the ID of its new
    // example into the first, then waits for the second before it goes on to terminate.
    const std::string idFile = (root_ / "id.txt").string(), goFile = (root_ / "go").string();
    const pid_t client = SpawnProgram({std::string(MV_BINARY_DIR) + "/tests/mv_exm_engine_test_client", idFile, goFile});
    ASSERT_GT(client, 0);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(idFile) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    // Told apart from the wait above, so that a client that never got so far fails here and not on
    // an empty ID.
    ASSERT_TRUE(std::filesystem::exists(idFile));
    const std::string id = mv::testing::ReadFile(idFile);
    ASSERT_THAT(id, ::testing::StartsWith("#User-"));

    ComPtr<IEWExmEngine> engine = Create();
    LONG code = -1;
    ASSERT_EQ(engine->InitializeEngine(0, &code), S_OK);
    // The other client's example is in the store this one attached to, and already in the file.
    const Bstr wideId{std::string_view(id)};
    BSTR titleJ = nullptr, titleE = nullptr, textJ = nullptr, textE = nullptr, memo = nullptr;
    LONG dataType = -1;
    // The texts are handed over to the caller, who has to free each of them.
    EXPECT_EQ(engine->GetExmData(wideId.Get(), &titleJ, &titleE, &textJ, &textE, &memo, &dataType, &code), S_OK);
    // Attach takes ownership of this string, which is why the loop below leaves it out.
    EXPECT_EQ(Bstr::Attach(titleJ).View(), u"二人目の例");
    for (BSTR b : {titleE, textJ, textE, memo}) SysFreeString(b);
    EXPECT_THAT(mv::testing::ReadFile(UserFile()), HasSubstr(id));

    // Its TerminateEngine keeps it; this object goes on answering.
    mv::testing::WriteFile(goFile, "");
    // An exit status of 0 means that the other client's own steps succeeded too.
    EXPECT_EQ(WaitForExit(client, 30s), 0);
    EXPECT_THAT(mv::testing::ReadFile(UserFile()), HasSubstr(id));
    // The old pointers refer to freed strings and are cleared before they are passed again.
    titleJ = titleE = textJ = textE = memo = nullptr;
    EXPECT_EQ(engine->GetExmData(wideId.Get(), &titleJ, &titleE, &textJ, &textE, &memo, &dataType, &code), S_OK);
    for (BSTR b : {titleJ, titleE, textJ, textE, memo}) SysFreeString(b);
    // One client has gone, yet the process goes on for the object still held here.
    EXPECT_TRUE(Listening());
    EXPECT_EQ(engine->TerminateEngine(&code), S_OK);
    engine.Reset();
    EXPECT_TRUE(WaitUntilListening(false, 3s));
}

// The release takes away the client's only reference while a search may still be running. Whether
// the search is cut short or had already finished depends on timing, so the test checks only that
// exactly one Done arrives and that the process then ends.
TEST_F(ExmEngineServer, ReleasingAnObjectDuringItsSearchStillEndsWithOneDone) {
    ComPtr<IEWExmEngine> engine = Create();
    LONG code = -1;
    ASSERT_EQ(engine->InitializeEngine(0, &code), S_OK);
    ComPtr<RecordingCallback> callback = MakeComObject<RecordingCallback>();
    callback->SetInterval(1);
    const Bstr empty(u"");
    ASSERT_EQ(engine->StartSearch(callback.Get(), 7, empty.Get(), empty.Get(), &code), S_OK);
    engine.Reset();
    ASSERT_TRUE(PumpUntil([&] { return callback->IsDone(); }));
    const auto calls = callback->Calls();
    // Finding the word at position 0 is a prefix test, so the count covers Done with either
    // result.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Done", 0) == 0; }),
              1);
    EXPECT_TRUE(WaitUntilListening(false, 3s));
}

}  // namespace
}  // namespace mv::examples

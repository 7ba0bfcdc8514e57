// The COM server start and the hand-over to a running instance.

#include <string>

#include <gtest/gtest.h>

#include "examples/applet/applet_hand_over.h"
#include "examples/applet/com_server_start.h"
#include "examples/applet/tests/applet_test_support.h"
#include "interfaces/applet.h"
#include "interfaces/applet_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/win32/registry.h"

namespace mv::applet {
namespace {

using testing::KeyExists;

constexpr CLSID kTestClsid = MakeGuid("3C0B1D2E-0000-4000-8000-000000000001");

// What the applet was asked, and what it is to answer. The class factory makes the object, so a
// test has no pointer to it and talks to it through the one global below.
struct Calls {
    int show = 0;
    int getHwnd = 0;
    LONG window = 0;
    HRESULT showResult = S_OK;
};
// Shared by all RecordingApplet objects. Assigning {} clears the counts and puts showResult back
// to S_OK.
Calls calls;

class RecordingApplet final : public atl::DispatchObject<atl::DispatchImpl<IAppletInterface2>> {
public:
    HRESULT GetVersion(BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT Show() override {
        ++calls.show;
        return calls.showResult;
    }
    HRESULT PanelCommand(LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT Command(LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT GetHwnd(LONG* hwnd) override {
        ++calls.getHwnd;
        *hwnd = calls.window;
        return S_OK;
    }
};

// A plain function, so that its address can stand in the description's object table.
ComPtr<IClassFactory> MakeFactory() { return atl::ClassFactory<RecordingApplet>::Create(); }

ComServerDescription Description() {
    ComServerDescription description;
    description.scripts = {102, 101};
    description.typeLibrary = &interfaces::kPiloExampleBrowserLib;
    description.objects = {{kTestClsid, &MakeFactory}};
    return description;
}

// Paths below HKEY_CLASSES_ROOT. The class key spells out kTestClsid, so the two must change
// together.
const std::string kTypeLibraryKey = "TypeLib\\{F9FD5A19-2FF2-11D2-8D16-0020AF12A0B0}";
const std::string kClassKey = "CLSID\\{3C0B1D2E-0000-4000-8000-000000000001}";
const std::string kAppIdKey = "AppID\\{3C0B1D2E-0000-4000-8000-000000000002}";

// The command registered for the class, or an empty string when the key is missing. The null value
// name reads the key's default value, and the zeroed array keeps the result empty if that query
// fails.
std::string LocalServer() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (kClassKey + "\\LocalServer32").c_str(), 0, KEY_READ, &key) != 0) return {};
    char value[512] = {};
    DWORD size = sizeof value;
    RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return value;
}

// The rows expect a switch to work with "-" or "/" and in differing letter case, but only as the
// last word: "-Embedding -REGSERVER" registers, while "/RegServer x" starts serving and leaves the
// registry as it was.
TEST(ComServerStart, SwitchesRegisterAndRemoveAndEndTheStart) {
    struct Case {
        const char* line;
        ComServerStartResult result;
        bool classKey;
        std::size_t registered;
    };
    // Each row starts from the state the one before left.
    const Case cases[] = {
        {"/opt/x/AppletTest /RegServer", ComServerStartResult::kSwitchDone, true, 0},
        {"/opt/x/AppletTest -unregserver", ComServerStartResult::kSwitchDone, false, 0},
        {"/opt/x/AppletTest -Embedding -REGSERVER", ComServerStartResult::kSwitchDone, true, 0},
        {"/opt/x/AppletTest /UnregServer", ComServerStartResult::kSwitchDone, false, 0},
        {"/opt/x/AppletTest /RegServer x", ComServerStartResult::kServing, false, 1},
        {"/opt/x/AppletTest", ComServerStartResult::kServing, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new server for each row, so the count and the switch result speak of that row's start
        // alone.
        ComServer server;
        EXPECT_EQ(server.Start(Description(), c.line, "/opt/x/AppletTest"), c.result);
        EXPECT_EQ(server.RegisteredCount(), c.registered);
        EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, kClassKey), c.classKey);
        // The AppID key has to come and go together with the class key.
        EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, kAppIdKey), c.classKey);
        if (c.classKey) {
            EXPECT_EQ(LocalServer(), "/opt/x/AppletTest");
        }
        if (c.result == ComServerStartResult::kSwitchDone) {
            EXPECT_EQ(server.SwitchResult(), S_OK);
        }
    }
    // The type library stays after the removal.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kTypeLibraryKey + "\\5.0"));
}

// The class is never written to the registry here, so it can be found only while the server offers
// its factory.
TEST(ComServerStart, ServingOffersTheClassUntilExit) {
    ComServer server;
    ASSERT_EQ(server.Start(Description(), "AppletTest -Embedding", "/opt/x/AppletTest"), ComServerStartResult::kServing);
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(CoGetClassObject(kTestClsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                               factory.ReleaseAndGetVoidAddressOf()),
              S_OK);
    // Let go before Exit, so the test holds no object of the server while it shuts down.
    factory.Reset();
    server.Exit();
    // S_OK, and not S_FALSE, shows that Exit left this thread without a COM initialisation. The
    // lookup below needs one again.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoGetClassObject(kTestClsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                               factory.ReleaseAndGetVoidAddressOf()),
              REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

// The word must match as a whole and with its "-" or "/": "-Embeddings", the "-Embedding" inside a
// path and a bare "Embedding" do not count. A further switch after it does no harm, and a null
// line gives false.
TEST(ComServerStart, StartedByComTakesWholeWords) {
    const struct {
        const char* line;
        bool expected;
    } cases[] = {
        {"prog -Embedding", true},
        {"prog /automation", true},
        {"prog -EMBEDDING -RegServer", true},
        {"prog -Embeddings", false},
        {"/opt/x-Embedding/prog", false},
        {"prog Embedding", false},
        {"prog", false},
        {nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(StartedByCom(c.line), c.expected) << (c.line ? c.line : "(null)");
}

// The test plays the running instance itself by registering a factory in its own process.
TEST(HandOver, ShowsTheRunningInstanceAndAsksForItsWindow) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    DWORD cookie = 0;
    // REGCLS_MULTIPLEUSE lets this one registration serve both hand-overs below. The temporary
    // ComPtr ends with the statement; COM holds its own reference until the revoke.
    ASSERT_EQ(CoRegisterClassObject(kTestClsid, MakeFactory().Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    calls = {};
    calls.window = 42;
    EXPECT_TRUE(HandOverToRunningInstance(kTestClsid));
    EXPECT_EQ(calls.show, 1);
    EXPECT_EQ(calls.getHwnd, 1);

    // A failing Show ends the hand-over before the window is asked for.
    calls = {};
    calls.showResult = E_FAIL;
    EXPECT_FALSE(HandOverToRunningInstance(kTestClsid));
    EXPECT_EQ(calls.show, 1);
    EXPECT_EQ(calls.getHwnd, 0);

    // Revoked while COM is still initialised, and before the last call, which has to find no
    // instance.
    CoRevokeClassObject(cookie);
    // Nobody runs and nothing is registered.
    EXPECT_FALSE(HandOverToRunningInstance(kTestClsid));
    CoUninitialize();
}

}  // namespace
}  // namespace mv::applet

/*
 * Tests how the command line steers a COM server's start: a registration switch changes the
 * registry and makes StartServer return false, while another start goes on to serve class objects.
 * Each test builds its servers from the same one-entry object map and reads the registry back
 * through a category key. An ordinary start calls StartServer, then RegisterClassObjects, and
 * RevokeClassObjects at the end.
 */
#include "clientbase/appbase/com_server_start.h"

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/com_object.h"
#include "platform/com/guid.h"
#include "platform/win32/registry.h"

namespace mv::client {
namespace {

constexpr CLSID kTestClass = mv::MakeGuid("5B0C6A61-3E3D-4D5C-9C3A-2F4F7E1A0B42");

class TestFactory final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
        // COM expects a failing call to leave the out pointer null, so it is cleared before the
        // error is returned.
        if (object) *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

ComPtr<IClassFactory> MakeFactory() { return ComPtr<IClassFactory>(new TestFactory()); }

ServerObjectMap TestMap() {
    ServerObjectMap map;
    // The entry keeps the address of the class id, which therefore has to be a constant that
    // outlives the map.
    map.objects.push_back({&kTestClass, &MakeFactory, 0, {CATID_SafeForScripting}});
    return map;
}

bool CategoryRegistered() {
    const std::string key = "CLSID\\" + FormatGuid(kTestClass) + "\\Implemented Categories\\" +
                            FormatGuid(CATID_SafeForScripting);
    // Only the key's existence counts, so the handle is closed again without reading a value.
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// The switches in any case register or remove the program and end it.
TEST(ComServerStartTest, RegServerAndUnregServerEndTheProgram) {
    {
        // Each switch gets a server of its own, so the second one can rely on nothing but what the
        // first left in the registry.
        ComServerStart server(TestMap());
        EXPECT_FALSE(server.StartServer(0, "/opt/mv/bin/TenzoQuick -REGSERVER"));
        EXPECT_EQ(server.RegistrationResult(), S_OK);
    }
    EXPECT_TRUE(CategoryRegistered());
    {
        ComServerStart server(TestMap());
        EXPECT_FALSE(server.StartServer(0, "/opt/mv/bin/TenzoQuick /unregserver"));
        EXPECT_EQ(server.RegistrationResult(), S_OK);
    }
    EXPECT_FALSE(CategoryRegistered());
}

TEST(ComServerStartTest, AnOrdinaryStartServesTheClassObjects) {
    ComServerStart server(TestMap());
    ASSERT_TRUE(server.StartServer(0, "/opt/mv/bin/TenzoQuick -Embedding"));
    EXPECT_FALSE(CategoryRegistered());
    EXPECT_TRUE(server.RegisterClassObjects());
    ComPtr<IClassFactory> found;
    EXPECT_EQ(CoGetClassObject(kTestClass, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                               found.ReleaseAndGetVoidAddressOf()),
              S_OK);
    // Gives up the test's own reference, so that the lookup after the revocation starts from an
    // empty pointer.
    found.Reset();
    server.RevokeClassObjects();
    server.RevokeClassObjects();  // once only
    EXPECT_NE(CoGetClassObject(kTestClass, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                               found.ReleaseAndGetVoidAddressOf()),
              S_OK);
}

}  // namespace
}  // namespace mv::client

// TenzoInfoStore as its clients reach it: registered, started by activation
// in its own process, one table for every client object.

#include <gtest/gtest.h>

#include "browserbar/infostore/info_store.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "platform/com/string_arrays.h"
#include "platform/com/variant.h"
#include "platform/win32/registry.h"
#include "testsupport/built_programs.h"

namespace mv::browserbar {
namespace {

// Runs each test against the real program, registered anew every time because a test may end with
// it unregistered. Connect activates it by ProgID, so calls go to a server process and not to an
// object made in the test. TearDown turns the run-apart switch back off so that it does not carry
// over to other tests.
class InfoStoreProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        com::SetLocalServersRunApart(true);
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("TenzoInfoStore", {"/RegServer"}));
    }
    void TearDown() override {
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }

    static ComPtr<IIEInfoServer> Connect() {
        ComPtr<IIEInfoServer> server;
        EXPECT_EQ(S_OK, CreateInstance(kInfoStoreProgId, CLSCTX_ALL, &server));
        return server;
    }
};

TEST_F(InfoStoreProgramTest, ClientsShareOneTablePerWindow) {
    // The program ends with its last object and its table ends with it, so a client has to stay
    // connected for the stored values to survive.
    ComPtr<IIEInfoServer> first = Connect();
    ComPtr<IIEInfoServer> second = Connect();
    ASSERT_TRUE(first && second);

    // Nothing stored: the setting's pair (its default), empty lists, no layout.
    Bstr pair;
    // Holds only while the registry has no EnginePair value, which would otherwise take the place
    // of the built-in default.
    ASSERT_EQ(S_OK, first->GetEnginePair(9, pair.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"English to Japanese", pair.View());
    Variant list;
    ASSERT_EQ(S_OK, first->GetUserDictionariesToAdd(9, &list));
    EXPECT_TRUE(SafeArrayToStringVector(list).empty());
    // Starts as 0, so the -1 below must have been written by the call.
    LONG layout = 0;
    EXPECT_EQ(S_FALSE, first->GetLayout(9, &layout));
    EXPECT_EQ(-1, layout);

    // Stored through one object, read through the other, for that window only.
    Variant names;
    // The empty second text checks that a list keeps its empty entries and its length.
    StringsToVariantArray({u"/d/tech.tdej", u""}, &names);
    ASSERT_EQ(S_OK, first->SetTechnicalDictionariesToRemove(9, names));
    ASSERT_EQ(S_OK, first->SetEnginePair(9, Bstr(u"Japanese to English").Get()));
    ASSERT_EQ(S_OK, first->SetLayout(9, 3));
    ASSERT_EQ(S_OK, first->SetNamedValue(9, Bstr(u"kIEPropertyQueryString").Get(), Bstr(u"cat").Get()));

    Variant read;
    ASSERT_EQ(S_OK, second->GetTechnicalDictionariesToRemove(9, &read));
    EXPECT_EQ((std::vector<std::u16string>{u"/d/tech.tdej", u""}), SafeArrayToStringVector(read));
    ASSERT_EQ(S_OK, second->GetEnginePair(9, pair.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"Japanese to English", pair.View());
    ASSERT_EQ(S_OK, second->GetLayout(9, &layout));
    EXPECT_EQ(3, layout);
    Bstr value;
    ASSERT_EQ(S_OK, second->GetNamedValue(9, Bstr(u"kIEPropertyQueryString").Get(), value.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"cat", value.View());
    // The window is known here but the name is not, which must still give S_FALSE.
    EXPECT_EQ(S_FALSE, second->GetNamedValue(9, Bstr(u"other").Get(), value.ReleaseAndGetAddressOf()));

    // Window 10 was never written to, so it gets the defaults although window 9 now has values in
    // the same table.
    ASSERT_EQ(S_OK, second->GetEnginePair(10, pair.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"English to Japanese", pair.View());
    Variant empty;
    ASSERT_EQ(S_OK, second->GetTechnicalDictionariesToRemove(10, &empty));
    EXPECT_TRUE(SafeArrayToStringVector(empty).empty());

    // A list that is not of texts is refused and changes nothing.
    Variant number(static_cast<LONG>(4));
    // A plain number is no array, so the conversion fails before the table is reached.
    EXPECT_TRUE(FAILED(first->SetTechnicalDictionariesToRemove(9, number)));
    Variant kept;
    ASSERT_EQ(S_OK, second->GetTechnicalDictionariesToRemove(9, &kept));
    // Still the two texts stored earlier, the empty one included.
    EXPECT_EQ(2u, SafeArrayToStringVector(kept).size());
}

// The setting is written to the registry by the test and read by the server in its own process, so
// this covers the path between the two. Window 1 has no stored pair, which makes GetEnginePair
// fall back to the setting.
TEST_F(InfoStoreProgramTest, ThePairSettingAndUnregistration) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kInfoStoreSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    const std::u16string chosen = u"English to Japanese (Technical)";
    // The size includes the terminator: 31 characters give (31 + 1) * 2 = 64 bytes.
    RegSetValueExW(key, u"EnginePair", 0, REG_SZ, reinterpret_cast<const BYTE*>(chosen.c_str()),
                   static_cast<DWORD>((chosen.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    {
        // This scope drops the client's reference before the class is unregistered, so no object
        // of this test outlives the registration.
        ComPtr<IIEInfoServer> server = Connect();
        ASSERT_TRUE(server);
        Bstr pair;
        ASSERT_EQ(S_OK, server->GetEnginePair(1, pair.ReleaseAndGetAddressOf()));
        EXPECT_EQ(chosen, pair.View());
    }
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("TenzoInfoStore", {"/UnregServer"}));
    CLSID clsid{};
    // Unregistering deletes the ProgID's key together with its CLSID subkey, so the name no longer
    // leads to a class.
    EXPECT_TRUE(FAILED(CLSIDFromProgID(kInfoStoreProgId, &clsid)));
    // Twice is no failure.
    EXPECT_EQ(0, mv::testing::RunBuiltProgram("TenzoInfoStore", {"/UnregServer"}));
}

}  // namespace
}  // namespace mv::browserbar

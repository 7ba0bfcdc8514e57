/*
 * Tests the typed reads and writes of registry-backed preferences against what the registry really
 * holds. Values are planted or inspected with direct registry calls, so a read is not merely
 * checked against the matching write. Constructing a TestPrefFile creates the key chain, and the
 * raw helpers then work on the same key through kFilePath. The last two tests cover a file that
 * has no usable key and the ownership of a key handed in from outside.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clientbase/appbase/pref_file.h"
#include "clientbase/appbase/registry_interface_on_key.h"

namespace mv::client {
namespace {

// Must stay in step with the SetLocation call below. The TenzoMulti level is not among that call's
// arguments; the file class adds it.
constexpr const char* kFilePath = "Software\\Merovance\\TenzoMulti\\TestApp\\Test Prefs";

class TestPrefFile : public PrefFile {
public:
    // The application level can be replaced, which lets one test pass a name the registry refuses.
    explicit TestPrefFile(const char* application = "TestApp") { SetLocation("Merovance", application, "Test Prefs"); }
};

// Opens the key, or creates it if it is absent. The caller owns the handle and must close it; on
// failure the test is marked failed and null is returned.
HKEY OpenForTest(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    return key;
}

// Stores exactly `size` bytes under any type. For REG_SZ the caller must count the terminating
// NUL, so the text "1" is passed with size 2.
void SetRaw(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = OpenForTest(kFilePath);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(key);
}

// Stores just the units given and adds no terminator, so a test decides where NULs stand. Each
// UTF-16 unit takes two bytes: 4 units make 8. The name is widened char by char, which suits ASCII
// names only.
void SetRawWide(const char* name, const std::u16string& units) {
    HKEY key = OpenForTest(kFilePath);
    std::u16string wideName(name, name + std::strlen(name));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, wideName.c_str(), 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(units.data()),
                                            static_cast<DWORD>(units.size() * 2)));
    RegCloseKey(key);
}

TEST(RegistryInterfaceTest, SetLocationCreatesTheWholeChain) {
    TestPrefFile file;
    HKEY key = nullptr;
    // RegOpenKeyExA does not create keys, so success proves that the constructor made every level.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kFilePath, 0, KEY_READ, &key));
    RegCloseKey(key);
}

// Each case stores a value as it stands in the registry, then reads it
// with one typed read; the out argument starts from a marker value.
TEST(RegistryInterfaceTest, TypedReadsFollowTheirRules) {
    TestPrefFile file;
    const DWORD seven = 7;
    const DWORD zero = 0;
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The explicit length 4 keeps the embedded NUL; without it the literal would end after "a".
    // The string read below must stop at that first NUL and return "a".
    SetRawWide("parts", std::u16string(u"a\0b\0", 4));
    SetRaw("seven", REG_DWORD, &seven, 4);
    SetRaw("zero", REG_DWORD, &zero, 4);
    SetRaw("text", REG_SZ, "1", 2);
    SetRaw("eight", REG_BINARY, eight, 8);
    SetRaw("empty", REG_BINARY, nullptr, 0);
    // The same four bytes as "seven", but typed as binary. The DWORD read must refuse it, which
    // shows that the type counts and not just the size.
    SetRaw("four", REG_BINARY, &seven, 4);

    struct StringCase {
        const char* name;
        bool ok;
        std::string expected;
    };
    // A wrong type and a missing value behave alike: the read returns false and the text stays
    // "marker".
    for (const StringCase& c : {StringCase{"parts", true, "a"}, StringCase{"text", true, "1"},
                                StringCase{"seven", false, "marker"}, StringCase{"missing", false, "marker"}}) {
        SCOPED_TRACE(c.name);
        std::string text = "marker";
        EXPECT_EQ(c.ok, file.ReadString(c.name, text));
        EXPECT_EQ(c.expected, text);
    }

    struct DWordCase {
        const char* name;
        bool ok;
        DWORD expected;
    };
    for (const DWordCase& c : {DWordCase{"seven", true, 7}, DWordCase{"eight", false, 99},
                               DWordCase{"four", false, 99}, DWordCase{"text", false, 99},
                               DWordCase{"missing", false, 99}}) {
        SCOPED_TRACE(c.name);
        DWORD value = 99;
        EXPECT_EQ(c.ok, file.ReadDWord(c.name, value));
        EXPECT_EQ(c.expected, value);
    }

    struct BoolCase {
        const char* name;
        bool start;
        bool ok;
        bool expected;
    };
    // The starting flag is the opposite of the expected result where the read succeeds, so a read
    // that did nothing would be noticed. Seven reads as true, since non-zero counts as set. The
    // missing value is tried from both starts to show that neither is changed.
    for (const BoolCase& c : {BoolCase{"seven", false, true, true}, BoolCase{"zero", true, true, false},
                              BoolCase{"missing", true, false, true}, BoolCase{"missing", false, false, false},
                              BoolCase{"text", true, false, true}}) {
        SCOPED_TRACE(c.name);
        bool flag = c.start;
        EXPECT_EQ(c.ok, file.ReadBool(c.name, flag));
        EXPECT_EQ(c.expected, flag);
    }

    struct BinaryCase {
        const char* name;
        bool ok;
        std::vector<BYTE> expected;
    };
    const std::vector<BYTE> marker = {0xEE};
    // A value of zero length is treated like a missing one: the read fails and the vector keeps
    // its marker instead of becoming empty.
    for (const BinaryCase& c : {BinaryCase{"eight", true, {1, 2, 3, 4, 5, 6, 7, 8}}, BinaryCase{"empty", false, marker},
                                BinaryCase{"seven", false, marker}, BinaryCase{"missing", false, marker}}) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes = marker;
        EXPECT_EQ(c.ok, file.ReadBinary(c.name, bytes));
        EXPECT_EQ(c.expected, bytes);
    }
}

TEST(RegistryInterfaceTest, WritesStoreTheirTypes) {
    TestPrefFile file;
    file.WriteString("name", "value");
    file.WriteWideString("wide", u"訳語");
    // A negative number is stored as its 32-bit pattern: -2 comes back below as 0xFFFFFFFE from
    // the unsigned read.
    file.WriteInt("number", -2);
    // The zero in the middle shows that the length argument decides how much is stored, not a
    // terminator.
    const BYTE bytes[3] = {9, 0, 9};
    file.WriteBinary("blob", bytes, 3);

    HKEY key = OpenForTest(kFilePath);
    DWORD type = 0;
    DWORD size = 0;
    // With no data buffer the query reports just the type and the size in bytes.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "name", nullptr, &type, nullptr, &size));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_EQ(6u, size);  // the terminating NUL is stored
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "number", nullptr, &type, nullptr, &size));
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(4u, size);
    RegCloseKey(key);

    std::u16string wide;
    EXPECT_TRUE(file.ReadWideString("wide", wide));
    EXPECT_EQ(u"訳語", wide);
    DWORD number = 0;
    EXPECT_TRUE(file.ReadDWord("number", number));
    EXPECT_EQ(0xFFFFFFFEu, number);
    std::vector<BYTE> blob;
    EXPECT_TRUE(file.ReadBinary("blob", blob));
    EXPECT_EQ((std::vector<BYTE>{9, 0, 9}), blob);

    file.DeleteValue("name");
    std::string text;
    EXPECT_FALSE(file.ReadString("name", text));
}

TEST(RegistryInterfaceTest, AFileWhoseChainCannotBeCreatedIsASilentNoOp) {
    // A sub-key name may not begin with a backslash: the application level fails.
    TestPrefFile file("\\Bad");
    // The writes and the delete have no result to check; what counts is that they return without
    // throwing.
    file.WriteString("name", "value");
    file.WriteInt("number", 1);
    file.WriteBinary("blob", "x", 1);
    file.DeleteValue("name");
    std::string text = "kept";
    DWORD number = 5;
    bool flag = true;
    std::vector<BYTE> bytes;
    // Each read fails and leaves its out argument at the value set above.
    EXPECT_FALSE(file.ReadString("name", text));
    EXPECT_FALSE(file.ReadDWord("number", number));
    EXPECT_FALSE(file.ReadBool("number", flag));
    EXPECT_FALSE(file.ReadBinary("blob", bytes));
    EXPECT_EQ("kept", text);
    EXPECT_EQ(5u, number);
    EXPECT_TRUE(flag);
    HKEY key = nullptr;
    // Makes sure that the rejected name was not created in a cleaned-up form without its
    // backslash.
    EXPECT_NE(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\Bad", 0, KEY_READ, &key));
}

TEST(RegistryInterfaceTest, AKeyLentToTheFileIsClosedUnlessDetached) {
    HKEY lent = OpenForTest(kFilePath);
    {
        // The object takes over the handle and closes it when destroyed; Detach gives it back
        // first, so `lent` stays usable after the scope.
        RegistryInterfaceOnKey file(lent);
        file.WriteString("lent", "yes");
        file.Detach();
    }
    // Still open: the file gave it back without closing it.
    DWORD type = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(lent, "lent", nullptr, &type, nullptr, nullptr));
    {
        // Nothing is called on this one: its destruction alone must close the key. After the scope
        // `lent` is a stale handle, and the query below has to fail.
        RegistryInterfaceOnKey file(lent);
    }
    EXPECT_NE(ERROR_SUCCESS, RegQueryValueExA(lent, "lent", nullptr, &type, nullptr, nullptr));

    // A null key is allowed: the write does nothing and the read reports false.
    RegistryInterfaceOnKey none(nullptr);
    std::string text;
    none.WriteString("x", "y");
    EXPECT_FALSE(none.ReadString("x", text));
}

}  // namespace
}  // namespace mv::client

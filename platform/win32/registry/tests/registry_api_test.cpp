// The Reg* functions on one process's registry: values, names, enumeration,
// deletion and the handle and buffer contracts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/registry.h"
#include "platform/win32/registry/tests/registry_fixture.h"

namespace mv::registry::testing {
namespace {

using namespace std::string_literals;

// Checks return codes and stored data by pairing calls: a value goes in through one handle or
// character width and comes back through another, so that what is compared is the stored state and
// not a copy held by the writer. The fixture gives a test an empty registry before its body runs,
// and Key closes handles at the end of their scope. Create, SetText, SetBytes and GetBytes wrap
// the W calls; the tests call the API directly where a null pointer, a disposition, a short buffer
// or the A variant matters. ASSERT guards the setup that later lines depend on, while EXPECT lets
// the remaining checks run.
class RegistryApiTest : public RegistryTest {};

// The label also serves as the value's name, so labels must differ. Two equal ones would write the
// same value twice, and the read loop would fail on the earlier case.
struct RoundTripCase {
    const char* label;
    DWORD type;
    std::string bytes;
};

TEST_F(RegistryApiTest, ValuesOfEveryTypeRoundTripByteForByte) {
    // The s suffix keeps zeros inside a literal; without it the string would end at the first one.
    // The multi-string is six UTF-16 units, a, NUL, b, c, NUL, NUL, and so 12 bytes. Odd lengths,
    // missing NULs and a two-byte REG_DWORD are here because the store must not repair or reject
    // data by its type.
    const std::vector<RoundTripCase> cases = {
        {"string with its NUL", REG_SZ, Utf16Bytes(u"English"s + u'\0')},
        {"string without its NUL", REG_SZ, Utf16Bytes(u"English")},
        {"string with text after a NUL", REG_SZ, Utf16Bytes(u"one\0two\0"s)},
        {"string of odd length", REG_SZ, "abc"},
        {"empty string", REG_SZ, ""},
        {"expandable string", REG_EXPAND_SZ, Utf16Bytes(u"%HOME%\\x"s + u'\0')},
        {"multi-string", REG_MULTI_SZ, Utf16Bytes(u"a\0bc\0\0"s)},
        {"number", REG_DWORD, "\x78\x56\x34\x12"s},
        {"number of the wrong size", REG_DWORD, "\x01\x02"s},
        {"binary with zeros", REG_BINARY, "\x00\xff\x00\x80"s},
        {"empty binary", REG_BINARY, ""},
        {"64-bit number", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
        {"untyped", REG_NONE, "\x00"s},
    };
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Merovance\\Types", key), ERROR_SUCCESS);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Widens the label one char at a time, which is correct because the labels are plain
        // ASCII.
        const std::u16string name(c.label, c.label + std::char_traits<char>::length(c.label));
        ASSERT_EQ(SetBytes(key, name.c_str(), c.type, c.bytes), ERROR_SUCCESS);
    }
    // Read through a second handle, after every value was written.
    Key again;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Merovance\\Types", 0, KEY_READ, again.out()),
              ERROR_SUCCESS);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::u16string name(c.label, c.label + std::char_traits<char>::length(c.label));
        DWORD type = 0;
        std::string bytes;
        ASSERT_EQ(GetBytes(again, name.c_str(), type, bytes), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST_F(RegistryApiTest, QueryFollowsTheBufferContract) {
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Merovance", key), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, u"Name", u"Tenzo"), ERROR_SUCCESS);
    // Sizes are in bytes even on the W side: (5 + 1) * 2 = 12.
    const DWORD needed = 12;  // five characters and the NUL

    // A null data pointer with a size pointer asks for the size alone and succeeds.
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, needed);

    BYTE small[4] = {1, 2, 3, 4};
    // The size is both input and output. It still holds 12 from the call above, which would claim
    // more room than the four-byte array has.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, small, &size), ERROR_MORE_DATA);
    // A buffer that is too small still reports the full size, so a caller can allocate 12 bytes
    // and ask again.
    EXPECT_EQ(size, needed);

    // A buffer without a size is refused, since its capacity is unknown. With neither of them the
    // call on the next line is a plain test that the value exists.
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, small, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryApiTest, DefaultValueHasTheEmptyName) {
    Key key;
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u"TenzoEngine.TranslationEngine", key), ERROR_SUCCESS);
    // Null and the empty string name the same value. The test crosses them on purpose: written
    // with null, read with an empty name, deleted through the A side, then looked up with null
    // again.
    ASSERT_EQ(SetText(key, nullptr, u"Class"), ERROR_SUCCESS);
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(GetBytes(key, u"", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, Utf16Bytes(u"Class"s + u'\0'));
    EXPECT_EQ(RegDeleteValueA(key, ""), ERROR_SUCCESS);
    EXPECT_EQ(GetBytes(key, nullptr, type, bytes), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryApiTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
    {
        // The inner scope closes the first handle, so the second open has to find the key by name
        // in the registry.
        Key key;
        ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Merovance\\TenzoMulti", key), ERROR_SUCCESS);
        ASSERT_EQ(SetText(key, u"SourceLanguage", u"English"), ERROR_SUCCESS);
    }
    Key key;
    DWORD disposition = 0;
    // Called directly because Create passes null for the disposition, which is what tells an
    // opened key from a new one. Were case significant, this would report a newly created key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\merovance\\TENZOMULTI", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.out(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    // Overwrites the value under another spelling. A second value would show up at index 1 in the
    // enumeration below, which must end there instead.
    ASSERT_EQ(SetText(key, u"SOURCELANGUAGE", u"Japanese"), ERROR_SUCCESS);

    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(GetBytes(key, u"sourcelanguage", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, Utf16Bytes(u"Japanese"s + u'\0'));

    char16_t name[64];
    DWORD length = 64;
    ASSERT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Replacing the data leaves the name as it was first written, although the last write used
    // capitals.
    EXPECT_EQ(std::u16string(name, length), u"SourceLanguage");
    EXPECT_EQ(RegEnumValueW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    Key software;
    // The path is matched without case on the A side too, and the sub-key listed below keeps the
    // spelling of its first creation, not that of the later open.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\MEROVANCE", 0, KEY_READ, software.out()), ERROR_SUCCESS);
    char keyName[64];
    DWORD keyLength = 64;
    ASSERT_EQ(RegEnumKeyExA(software, 0, keyName, &keyLength, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::string(keyName, keyLength), "TenzoMulti");
}

TEST_F(RegistryApiTest, AnsiSideSeesTheSameDataInTheAnsiCodePage) {
    const std::string ansiName = "\u65E5\u672C";                      // 日本 in UTF-8
    const std::string ansiText = "\u8A33\u8A9E"s + '\0';                // 訳語 and the NUL
    // Two characters and the NUL: 3 units or 6 bytes here, against 3 + 3 + 1 = 7 bytes in the
    // UTF-8 form above. Text is therefore converted between the sides, and the sizes differ.
    const std::u16string wideText = u"\u8A33\u8A9E"s + u'\0';
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Merovance", key), ERROR_SUCCESS);

    // Written on the A side, read on the W side.
    ASSERT_EQ(RegSetValueExA(key, ansiName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(ansiText.data()),
                             static_cast<DWORD>(ansiText.size())),
              ERROR_SUCCESS);
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(GetBytes(key, u"\u65E5\u672C", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, Utf16Bytes(wideText));

    // Written on the W side, read on the A side: size first, then the data.
    ASSERT_EQ(SetBytes(key, u"Multi", REG_MULTI_SZ, Utf16Bytes(u"\u8A33\0ab\0\0"s)), ERROR_SUCCESS);
    // The size must be that of the converted text. The stored value is 6 units or 12 bytes, while
    // the A side yields 3 + 1 + 2 + 1 + 1 = 8 bytes. The NULs between and after the strings have
    // to survive the conversion.
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExA(key, "MULTI", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    std::string narrow(size, '\0');
    ASSERT_EQ(RegQueryValueExA(key, "multi", nullptr, &type, reinterpret_cast<BYTE*>(narrow.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(narrow, "\u8A33"s + "\0ab\0\0"s);

    // Numbers pass unchanged; names come out in the ANSI code page.
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    ASSERT_EQ(GetBytes(key, u"Count", type, bytes), ERROR_SUCCESS);
    // The four bytes of 7 in little-endian order; a text conversion applied to a REG_DWORD could
    // alter them.
    EXPECT_EQ(bytes, "\x07\0\0\0"s);
    char name[16];
    DWORD length = sizeof name;
    // Index 0 is the value written first in this test. Its name takes 6 bytes in UTF-8, and the
    // returned length leaves out the NUL.
    ASSERT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::string(name, length), ansiName);
}

TEST_F(RegistryApiTest, EnumerationListsSubKeysInOrderAndValuesAsWritten) {
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Merovance\\TenzoMulti\\TranslationEngines", key), ERROR_SUCCESS);
    // Created out of order and in mixed case. Sub-keys sort by name without case, so beta comes
    // before Beta2; a plain byte order would put Beta2 first.
    for (const char16_t* name : {u"beta", u"Alpha", u"gamma", u"Beta2"}) {
        Key sub;
        ASSERT_EQ(Create(key, name, sub), ERROR_SUCCESS);
    }
    Key deeper;
    // A grandchild, to show that listing and counting stop at direct sub-keys. If it were
    // included, the count would be 5 and the longest name 6.
    ASSERT_EQ(Create(key, u"Alpha\\Deeper", deeper), ERROR_SUCCESS);
    for (const char16_t* name : {u"Zeta", u"Eta", u"Theta"}) ASSERT_EQ(SetText(key, name, u"x"), ERROR_SUCCESS);

    std::vector<std::u16string> keys;
    char16_t name[32];
    for (DWORD i = 0;; ++i) {
        // Set anew on each pass because the call replaces the capacity with the length of the
        // name. After beta it would be 4, and Beta2, which needs 6 with its NUL, would fail with
        // ERROR_MORE_DATA.
        DWORD length = 32;
        const LONG rc = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        keys.emplace_back(name, length);
    }
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"Beta2", u"gamma"}));

    std::vector<std::u16string> values;
    for (DWORD i = 0;; ++i) {
        DWORD length = 32;
        const LONG rc = RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        values.emplace_back(name, length);
    }
    EXPECT_EQ(values, (std::vector<std::u16string>{u"Zeta", u"Eta", u"Theta"}));

    DWORD length = 5;  // "Alpha" needs six with its NUL
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD subKeys = 0, longestKey = 0, valueCount = 0, longestName = 0, largestValue = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &longestKey, nullptr, &valueCount,
                               &longestName, &largestValue, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 4u);
    // Name lengths are counted in characters without the NUL, so a caller has to add one when
    // sizing a buffer for RegEnumKeyExW.
    EXPECT_EQ(longestKey, 5u);
    EXPECT_EQ(valueCount, 3u);
    EXPECT_EQ(longestName, 5u);
    // Data sizes are in bytes and include the NUL that SetText stores: "x" takes 2 * 2 = 4.
    EXPECT_EQ(largestValue, 4u);
}

TEST_F(RegistryApiTest, DeleteKeyRefusesSubKeysWhileDeleteTreeRemovesAll) {
    Key leaf;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Gone\\Child\\Leaf", leaf), ERROR_SUCCESS);
    ASSERT_EQ(SetText(leaf, u"Value", u"x"), ERROR_SUCCESS);

    // Gone still holds Child, so the plain delete is refused and must leave the whole branch in
    // place for the tree delete below.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Gone"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Missing"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"software\\GONE"), ERROR_SUCCESS);

    Key probe;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Gone", 0, KEY_READ, probe.out()), ERROR_FILE_NOT_FOUND);
    // A handle to a deleted key stays deleted, even when the name comes back.
    Key again;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Gone\\Child\\Leaf", again), ERROR_SUCCESS);
    // The leaf handle belongs to the key that was deleted, not to its path. Writing through it
    // must not reach the new key of the same name.
    EXPECT_EQ(SetText(leaf, u"Value", u"y"), static_cast<LONG>(ERROR_KEY_DELETED));
    FILETIME written{};
    // Asks for nothing but the time, a request answered apart from the lists, so that path needs
    // its own check for deleted keys.
    EXPECT_EQ(RegQueryInfoKeyW(leaf, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &written),
              static_cast<LONG>(ERROR_KEY_DELETED))
        << "the time alone";
    DWORD type = 0;
    std::string bytes;
    // The recreated key starts empty: neither the old "x" nor the refused "y" may appear in it.
    EXPECT_EQ(GetBytes(again, u"Value", type, bytes), ERROR_FILE_NOT_FOUND);

    // Without a sub-key the tree delete empties the key and keeps it.
    Key gone;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Gone", 0, KEY_ALL_ACCESS, gone.out()), ERROR_SUCCESS);
    // Gone now has both a value and the Child branch, so the tree delete has to clear both kinds
    // of content.
    ASSERT_EQ(SetText(gone, u"Value", u"z"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTreeW(gone, nullptr), ERROR_SUCCESS);
    // Starting at 9 shows that the zeros come from the call and not from the initial values.
    DWORD subKeys = 9, values = 9;
    ASSERT_EQ(RegQueryInfoKeyW(gone, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
    // An empty name means the key behind the handle itself. This works because the tree delete has
    // already removed its sub-keys.
    EXPECT_EQ(RegDeleteKeyW(gone, u""), ERROR_SUCCESS);
}

// The time alone is answered apart from the lists; both tell the same time,
// and each write moves it.
TEST_F(RegistryApiTest, LastWriteTimeAloneMovesWithEachWrite) {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Timed", key), ERROR_SUCCESS);
    // Uses EXPECT because a fatal ASSERT returns void and cannot stand in a lambda that returns a
    // value.
    const auto timeAlone = [&] {
        FILETIME time{};
        EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, &time),
                  ERROR_SUCCESS);
        // Joins the two 32-bit halves into one number, so that times can be compared as a whole.
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    const auto timeWithLists = [&] {
        FILETIME time{};
        // Asking for the value count as well sends the query down the route that reads the lists.
        DWORD values = 0;
        EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                                   nullptr, nullptr, &time),
                  ERROR_SUCCESS);
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    std::uint64_t before = timeAlone();
    EXPECT_NE(before, 0u);
    EXPECT_EQ(before, timeWithLists());
    // The writes follow each other closely, yet each must yield a time different from the one
    // before. A time that stayed the same within one clock tick would fail here.
    for (const char16_t* text : {u"a", u"b", u"c"}) {
        ASSERT_EQ(SetText(key, u"Value", text), ERROR_SUCCESS);
        const std::uint64_t now = timeAlone();
        EXPECT_NE(before, now);
        EXPECT_EQ(now, timeWithLists());
        before = now;
    }
    ASSERT_EQ(RegDeleteValueW(key, u"Value"), ERROR_SUCCESS);
    // Removing a value counts as a write to its key.
    EXPECT_NE(before, timeAlone());

    Key readOnly;
    // Despite the variable's name this handle may write but not query: KEY_SET_VALUE does not
    // include KEY_QUERY_VALUE, and asking for the time alone needs that right too.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Timed", 0, KEY_SET_VALUE, readOnly.out()), ERROR_SUCCESS);
    FILETIME time{};
    EXPECT_EQ(RegQueryInfoKeyW(readOnly, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, &time),
              ERROR_ACCESS_DENIED);
}

TEST_F(RegistryApiTest, HandlesAndArgumentsAreChecked) {
    Key readOnly;
    // Nothing has been created in this test, so Software must already exist in a new registry.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, readOnly.out()), ERROR_SUCCESS);
    EXPECT_EQ(SetText(readOnly, u"Value", u"x"), ERROR_ACCESS_DENIED);
    Key created;
    // KEY_READ lacks the right to create sub-keys, just as it lacks the right to set values.
    EXPECT_EQ(Create(readOnly, u"New", created), ERROR_ACCESS_DENIED);

    Key bad;
    // A path is relative to its handle and may not start with a backslash.
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"\\Software", bad), static_cast<LONG>(ERROR_BAD_PATHNAME));
    // The empty name would mean the root itself, and a predefined root cannot be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);

    // A bare HKEY, because Key would close the handle once more in its destructor.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle is recognised as invalid, so a second close reports an error.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds, so callers need not treat roots apart.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

}  // namespace
}  // namespace mv::registry::testing

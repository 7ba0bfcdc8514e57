// The registry under hostile input: oversized values, overlong names, deep
// nesting, and files of the first format.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/registry.h"
#include "platform/win32/registry/hive_database.h"
#include "platform/win32/registry/registry_error.h"
#include "platform/win32/registry/sqlite_statement.h"
#include "platform/win32/registry/tests/registry_fixture.h"

namespace mv::registry::testing {
namespace {

using namespace std::string_literals;

// Probes the edges of the store by pairing the largest accepted input with the smallest refused
// one, then checks that a refusal left nothing behind. Most tests go through the Reg* calls; the
// bind test drives SqliteStatement on a database in memory, and the conversion test writes a
// database file by hand and reads it back with SQLite itself. Where a test needs the file's
// contents, it calls UseFolder again so that the registry closes the file first. Repeat and Nested
// build the long names and deep paths.
class RegistryLimitsTest : public RegistryTest {};

TEST_F(RegistryLimitsTest, ValuesLargerThanTheStoreHoldsAreRefusedBeforeTheirBytesAreRead) {
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Merovance", key), ERROR_SUCCESS);
    // The sizes lie about the buffer: a refusal must come before any byte is read.
    const BYTE small[16] = {};
    // 2147483664 is 2^31 + 16, which becomes negative in a signed 32-bit integer, so a signed
    // comparison with the limit would let it through. The last case sits one byte past
    // MaxValueSize. The flag chooses between the W and A calls, as the A side must refuse before
    // it converts any text.
    const struct {
        const char* label;
        bool wide;
        DWORD type;
        DWORD size;
    } cases[] = {
        {"2 GiB + 16 binary", true, REG_BINARY, 2147483664u},
        {"2 GiB + 16 ANSI text", false, REG_SZ, 2147483664u},
        {"largest DWORD", true, REG_BINARY, 0xFFFFFFFFu},
        {"one byte over the limit", true, REG_BINARY, static_cast<DWORD>(MaxValueSize() + 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const LONG rc = c.wide ? RegSetValueExW(key, u"Big", 0, c.type, small, c.size)
                               : RegSetValueExA(key, "Big", 0, c.type, small, c.size);
        EXPECT_EQ(rc, static_cast<LONG>(ERROR_INVALID_PARAMETER));
        EXPECT_NE(LastErrorText().find("larger than the registry holds"), std::string::npos) << LastErrorText();
        // A refused write must not leave an empty or shortened value under the name.
        EXPECT_EQ(RegQueryValueExW(key, u"Big", nullptr, nullptr, nullptr, nullptr),
                  static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    }
}

TEST_F(RegistryLimitsTest, EveryBindIsChecked) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Lowers SQLite's length limit for this connection to 100 bytes, so that a 200-byte value
    // fails to bind without allocating gigabytes.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 100);
    {
        // The block ends the statement's life before sqlite3_close, which refuses to close a
        // connection that still has unfinalized statements.
        SqliteStatement statement(db, "SELECT ?1");
        const std::string big(200, 'x');
        // Blobs and text are bound by separate methods, so the result has to be checked in both.
        for (bool blob : {true, false}) {
            SCOPED_TRACE(blob ? "blob" : "text");
            try {
                blob ? statement.BindBlob(1, big) : statement.Bind(1, big);
                // Reached only when the bind did not throw. Without this line an ignored failure
                // would pass the test unnoticed.
                ADD_FAILURE() << "a value over the limit was taken";
            } catch (const RegistryError& error) {
                EXPECT_EQ(error.code, static_cast<LONG>(ERROR_INVALID_PARAMETER)) << error.text;
            }
        }
        // After two failed binds the same statement must still accept a value within the limit and
        // return it unchanged.
        statement.Bind(1, std::string(50, 'x'));
        ASSERT_TRUE(statement.Step());
        EXPECT_EQ(statement.Text(0), std::string(50, 'x'));
        statement.Reset();
    }
    sqlite3_close(db);
}

// Takes a string as its unit because a character outside the basic plane needs two UTF-16 units
// and does not fit in one char16_t.
std::u16string Repeat(std::u16string_view unit, std::size_t count) {
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

TEST_F(RegistryLimitsTest, NamesLongerThanThePlatformAllowsAreRefusedAndTheParentStaysListable) {
    Key parent;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Merovance\\Names", parent), ERROR_SUCCESS);
    // The limit counts UTF-16 units, neither bytes nor characters. 255 kana pass although they are
    // 765 bytes in UTF-8, while 128 surrogate pairs make 128 * 2 = 256 units and are refused. Key
    // names end at 255 units and value names at 16383.
    const struct {
        const char* label;
        bool isKey;
        std::u16string name;
        LONG expected;
    } cases[] = {
        {"key of 255", true, Repeat(u"k", 255), ERROR_SUCCESS},
        {"key of 256", true, Repeat(u"k", 256), static_cast<LONG>(ERROR_INVALID_PARAMETER)},
        {"key of 300", true, Repeat(u"K", 300), static_cast<LONG>(ERROR_INVALID_PARAMETER)},
        {"key of 255 kana (765 bytes)", true, Repeat(u"\u3042", 255), ERROR_SUCCESS},
        {"key of 128 surrogate pairs", true, Repeat(u"\U0001D11E", 128), static_cast<LONG>(ERROR_INVALID_PARAMETER)},
        {"value of 16383", false, Repeat(u"v", 16383), ERROR_SUCCESS},
        {"value of 16384", false, Repeat(u"v", 16384), static_cast<LONG>(ERROR_INVALID_PARAMETER)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.isKey) {
            Key child;
            EXPECT_EQ(Create(parent, c.name.c_str(), child), c.expected);
        } else {
            EXPECT_EQ(SetText(parent, c.name.c_str(), u"x"), c.expected);
        }
    }
    // Every name that went in comes out of a buffer of the platform's size.
    DWORD keys = 0;
    for (DWORD index = 0;; ++index) {
        // Room for 255 units and the NUL. A longer name let in by mistake would make the call
        // below return ERROR_MORE_DATA and stop the listing for good.
        char16_t name[256];
        DWORD length = 256;
        const LONG rc = RegEnumKeyExW(parent, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        ++keys;
    }
    // The two names of 255 units, one of k and one of kana; the three longer ones were refused.
    EXPECT_EQ(keys, 2u);
    std::vector<char16_t> name(16384);
    DWORD length = 16384;
    // The refused name of 16384 units was not stored, so the accepted one is at index 0. The
    // buffer holds its 16383 units plus the NUL.
    EXPECT_EQ(RegEnumValueW(parent, 0, name.data(), &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(length, 16383u);
}

// Puts separators between names only, since a leading backslash makes a path invalid. Three levels
// of d give d\d\d, and zero levels give an empty path.
std::u16string Nested(std::size_t levels, std::u16string_view name) {
    std::u16string path;
    for (std::size_t i = 0; i < levels; ++i) {
        if (i) path += u'\\';
        path += name;
    }
    return path;
}

TEST_F(RegistryLimitsTest, KeysNestDeeperThanThePlatformAllowsOnlyByRefusal) {
    // Levels below the root; the first one is Software.
    const struct {
        std::size_t levels;
        LONG expected;
    } cases[] = {{512, ERROR_SUCCESS}, {513, static_cast<LONG>(ERROR_INVALID_PARAMETER)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        Key key;
        // Software is the first level, so one fewer is nested under it: 512 levels are Software
        // and 511 times d.
        EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, (u"Software\\" + Nested(c.levels - 1, u"d")).c_str(), key), c.expected);
    }
    // Also step by step from a deep handle.
    Key deep;
    // Opens the key that the 512-level case above created, so this step depends on that case
    // having run.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (u"Software\\" + Nested(511, u"d")).c_str(), 0, KEY_ALL_ACCESS,
                            deep.out()),
              ERROR_SUCCESS);
    Key deeper;
    // The path has a single part, but it would be level 513. Depth therefore has to be counted
    // from the root and not from the handle.
    EXPECT_EQ(Create(deep, u"e", deeper), static_cast<LONG>(ERROR_INVALID_PARAMETER));
}

// Adds up the files directly in the folder, so a journal left beside the database counts towards
// the total as well.
std::uintmax_t FileBytes(const std::filesystem::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
}

TEST_F(RegistryLimitsTest, DeepKeysCostSpaceInProportionToTheirNumber) {
    // 511 levels of the longest names: storing every path whole took about
    // 67 MB (paths and their index); once per key it is well below 2 MB.
    const std::u16string name = Repeat(u"n", 255);
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, (u"Software\\" + Nested(511, name)).c_str(), key), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, u"Leaf", u"deep"), ERROR_SUCCESS);
    UseFolder(RegistryFolder().string());  // closes the file, folding its journal in
    EXPECT_LT(FileBytes(RegistryFolder()), 2u * 1024 * 1024);

    Key again;
    // Looks the path up in capitals after the file was closed, so every level must be found again
    // from stored data and without regard to case.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\" + Nested(511, Repeat(u"N", 255))).c_str(), 0, KEY_READ,
                            again.out()),
              ERROR_SUCCESS);
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(GetBytes(again, u"Leaf", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, Utf16Bytes(u"deep"s + u'\0'));
}

// Returns void because ASSERT needs it. A failure leaves this function but does not stop the
// caller.
void Exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
}

// A file as the first format wrote it: every key with its whole folded path.
void WriteFirstFormat(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The ids have gaps and the sequence stands at 40, as in a file whose later keys were deleted.
    // The highest id present is 9, so a conversion that numbered on from the rows alone would hand
    // out 10 again. Both roots share this one file, and the blob is 17 as a little-endian
    // REG_DWORD.
    Exec(db, R"sql(
PRAGMA journal_mode=WAL;
CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER, name TEXT NOT NULL,
                  path TEXT NOT NULL UNIQUE, written INTEGER NOT NULL);
CREATE INDEX keys_by_parent ON keys(parent, path);
CREATE TABLE vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL, name TEXT NOT NULL,
                  folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, folded));
CREATE TABLE changes(seq INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL, filter INTEGER NOT NULL);
PRAGMA application_id=1297502791; PRAGMA user_version=1;
INSERT INTO keys VALUES(1, NULL, 'HKEY_CLASSES_ROOT', 'hkcr', 0);
INSERT INTO keys VALUES(2, NULL, 'HKEY_LOCAL_MACHINE', 'hklm', 0);
INSERT INTO keys VALUES(3, 2, 'Software', 'hklm\software', 0);
INSERT INTO keys VALUES(4, 3, 'Merovance', 'hklm\software\merovance', 7);
INSERT INTO keys VALUES(6, 4, 'Tenzo', 'hklm\software\merovance\tenzo', 8);
INSERT INTO keys VALUES(9, 1, 'CLSID', 'hkcr\clsid', 0);
INSERT INTO vals(key, name, folded, type, data) VALUES(6, 'Language', 'language', 4, x'11000000');
UPDATE sqlite_sequence SET seq = 40 WHERE name = 'keys';
)sql");
    sqlite3_close(db);
}

TEST_F(RegistryLimitsTest, FilesOfTheFirstFormatAreConvertedAndKeepEverything) {
    // The old file has to be in place before the first Reg* call of the test, which is what opens
    // and converts it.
    std::filesystem::create_directories(RegistryFolder());
    WriteFirstFormat(RegistryFolder() / "machine.db");

    Key tenzo;
    // Each part is spelled in another case than stored or matched exactly, so the converted keys
    // must still be found through their parents by folded name.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\MEROVANCE\\Tenzo", 0, KEY_ALL_ACCESS, tenzo.out()),
              ERROR_SUCCESS);
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(GetBytes(tenzo, u"Language", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(bytes, "\x11\0\0\0"s);
    Key clsid;
    // The second root lives in the same file and has to survive the conversion with its own
    // sub-keys.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, clsid.out()), ERROR_SUCCESS);
    char16_t name[256];
    DWORD length = 256;
    Key merovance;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Merovance", 0, KEY_READ, merovance.out()), ERROR_SUCCESS);
    ASSERT_EQ(RegEnumKeyExW(merovance, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // The listing returns the stored spelling, not the lower-case form that the old path column
    // held.
    EXPECT_EQ(std::u16string(name, length), u"Tenzo");

    // New keys are numbered after every key the file ever had.
    Key added;
    ASSERT_EQ(Create(tenzo, u"Added", added), ERROR_SUCCESS);
    // Makes the registry let go of the file, so that the direct SQLite connection below sees the
    // finished state.
    UseFolder(RegistryFolder().string());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((RegistryFolder() / "machine.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE name = 'Added'", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // The new key's id exceeds the old sequence value, which shows that the conversion carried the
    // counter over. Otherwise the id of a deleted key could come back for a different one.
    EXPECT_GT(sqlite3_column_int64(statement, 0), 40);
    sqlite3_finalize(statement);
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // The file was written with version 1; the conversion must record the new version, or the next
    // open would take it for an old file again.
    EXPECT_EQ(sqlite3_column_int(statement, 0), 2);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

}  // namespace
}  // namespace mv::registry::testing

// mvreg run as its own process on the test's registry.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/registry.h"
#include "platform/win32/registry/tests/registry_fixture.h"
#include "testsupport/temp_dir.h"

namespace mv::registry::testing {
namespace {

using namespace std::string_literals;
using ::testing::HasSubstr;

// Status is the tool's exit code, or -1 when it did not exit normally, for example when a signal
// ended it.
struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built tool in a child process on the same registry folder as the test, so a value
// written by one side is read back by the other.
class MvregTest : public RegistryTest {
protected:
    // addressSpace: a limit on the tool's memory, in bytes (0: none).
    ToolResult Run(const std::vector<std::string>& args, const std::string& input = "", rlim_t addressSpace = 0) {
        // The standard streams are files rather than pipes, so the parent can wait for the exit
        // first and read afterwards without a full pipe blocking the tool. Each run reuses the
        // three names, so only one run may be active at a time.
        const auto in = temp_.path() / "in", out = temp_.path() / "out", err = temp_.path() / "err";
        mv::testing::WriteFile(in, input);
        const std::string tool = std::string(MV_BINARY_DIR) + "/bin/mvreg";
        const std::string folder = RegistryFolder().string();
        const pid_t pid = fork();
        if (pid == 0) {
            // Set in the child only; the environment of the test process stays as it was.
            setenv("MEROVANCE_REGISTRY", folder.c_str(), 1);
            if (addressSpace) {
                // Soft and hard limit are the same, and the limit stays in force across execv.
                const rlimit limit{addressSpace, addressSpace};
                setrlimit(RLIMIT_AS, &limit);
            }
            dup2(open(in.c_str(), O_RDONLY), 0);
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            // execv wants mutable pointers and a null at the end. The strings belong to tool and
            // args, which outlive the call.
            std::vector<char*> argv{const_cast<char*>(tool.c_str())};
            for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(tool.c_str(), argv.data());
            // Reached only when execv fails. 127 is the shell's code for a command that was not
            // found and cannot be confused with the tool's own 1.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return ToolResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, mv::testing::ReadFile(out),
                          mv::testing::ReadFile(err)};
    }
};

// One value given to add: its type and data as typed on the command line, and the two forms in
// which it must come back.
struct AddCase {
    const char* type;
    const char* data;
    std::string bytes;   // as stored
    const char* shown;   // as query prints it
};

// Each value takes three steps: one process adds it, a second queries it with key and value name
// in other letter case, and the test reads the stored bytes through the API.
TEST_F(MvregTest, AddedValueIsQueriedWithItsTypeByAnotherProcess) {
    // Numbers are stored little-endian: 42 becomes 2a 00 00 00, and 0x100000000 sets only the
    // fifth of eight bytes. In REG_MULTI_SZ data the typed characters \0 separate the strings;
    // "one\0two" is stored as nine units, with a NUL after each string and one more to end the
    // list. The s suffix keeps NULs inside the literals.
    const std::vector<AddCase> cases = {
        {"REG_SZ", "English", Utf16Bytes(u"English"s + u'\0'), "English"},
        {"REG_EXPAND_SZ", "%HOME%/dict", Utf16Bytes(u"%HOME%/dict"s + u'\0'), "%HOME%/dict"},
        {"REG_MULTI_SZ", "one\\0two", Utf16Bytes(u"one\0two\0\0"s), "one\\0two"},
        {"REG_DWORD", "42", "\x2a\0\0\0"s, "0x2a"},
        {"REG_DWORD", "0xFFFFFFFF", "\xff\xff\xff\xff"s, "0xffffffff"},
        {"REG_QWORD", "0x100000000", "\0\0\0\0\x01\0\0\0"s, "0x100000000"},
        {"REG_BINARY", "00ff10", "\x00\xff\x10"s, "00ff10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.data);
        // From the second row on the value already exists, and without /f the tool would ask
        // before overwriting it.
        const auto added = Run({"add", "HKLM\\Software\\Merovance\\TenzoMulti", "/v", "Setting", "/t", c.type, "/d",
                                c.data, "/f"});
        ASSERT_EQ(added.status, 0) << added.err;

        const auto queried = Run({"query", "hkey_local_machine\\SOFTWARE\\merovance\\tenzomulti", "/v", "SETTING"});
        ASSERT_EQ(queried.status, 0) << queried.err;
        // The name is printed as it was stored, "Setting", although the query asked for "SETTING".
        EXPECT_THAT(queried.out, HasSubstr("    Setting    "s + c.type + "    " + c.shown + "\n"));

        Key key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Merovance\\TenzoMulti", 0, KEY_READ, key.out()),
                  ERROR_SUCCESS);
        DWORD type = 0;
        std::string bytes;
        ASSERT_EQ(GetBytes(key, u"Setting", type, bytes), ERROR_SUCCESS);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST_F(MvregTest, QueryListsValuesAndSubKeys) {
    // /ve addresses the unnamed default value; without /t the type is REG_SZ, as the listing below
    // shows.
    ASSERT_EQ(Run({"add", "HKCU\\Software\\Merovance\\Fonts", "/ve", "/d", "Default font"}).status, 0);
    ASSERT_EQ(Run({"add", "HKCU\\Software\\Merovance\\Fonts\\Size", "/v", "Points", "/t", "REG_DWORD", "/d", "12"})
                  .status,
              0);
    const auto plain = Run({"query", "HKCU\\Software\\Merovance\\Fonts"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The whole output is compared, so the sub-key has to appear by its full path and without its
    // value Points. That value shows only with /s, where 12 is printed as 0xc.
    EXPECT_EQ(plain.out,
              "HKEY_CURRENT_USER\\Software\\Merovance\\Fonts\n"
              "    (Default)    REG_SZ    Default font\n"
              "\n"
              "HKEY_CURRENT_USER\\Software\\Merovance\\Fonts\\Size\n");
    const auto recursive = Run({"query", "HKCU\\Software\\Merovance\\Fonts", "/s"});
    EXPECT_THAT(recursive.out, HasSubstr("Fonts\\Size\n    Points    REG_DWORD    0xc\n"));
}

TEST_F(MvregTest, MissingKeysValuesAndBadArgumentsExitWithAMessage) {
    // Creates the key, so that the cases with an absent value fail on the value and not on the
    // key.
    ASSERT_EQ(Run({"add", "HKLM\\Software\\Merovance", "/v", "Present", "/d", "x"}).status, 0);
    const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
        {{"query", "HKLM\\Software\\Missing"}, "key not found"},
        {{"query", "HKLM\\Software\\Merovance", "/v", "Absent"}, "value not found"},
        {{"delete", "HKLM\\Software\\Merovance", "/v", "Absent", "/f"}, "value not found"},
        {{"delete", "HKLM\\Software\\Missing", "/f"}, "key not found"},
        {{"export", "HKLM\\Software\\Missing", (temp_.path() / "x.txt").string()}, "key not found"},
        {{"add", "HKLM\\Software\\Merovance", "/v", "N", "/t", "REG_DWORD", "/d", "-1"}, "does not fit"},
        {{"add", "HKLM\\Software\\Merovance", "/v", "N", "/t", "REG_TEXT", "/d", "x"}, "unknown type"},
        {{"query", "HKXX\\Software"}, "not a registry key"},
        {{"rename", "HKLM\\Software"}, "unknown command"},
    };
    for (const auto& [args, message] : cases) {
        // Reads two arguments, so every case needs at least two.
        SCOPED_TRACE(args[0] + " " + args[1]);
        const auto result = Run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr(message));
        // Errors belong on the error stream; a script that reads the output must not find anything
        // there.
        EXPECT_EQ(result.out, "");
    }
    // A refused export must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "x.txt"));
}

TEST_F(MvregTest, OverwriteAndDeleteAskUnlessForced) {
    ASSERT_EQ(Run({"add", "HKCU\\Software\\Merovance", "/v", "Name", "/d", "first"}).status, 0);
    // The answer is read from standard input. Anything but a yes has to leave the old value in
    // place and exit with 1.
    const auto refused = Run({"add", "HKCU\\Software\\Merovance", "/v", "Name", "/d", "second"}, "no\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(Run({"query", "HKCU\\Software\\Merovance", "/v", "Name"}).out, HasSubstr("first"));

    EXPECT_EQ(Run({"add", "HKCU\\Software\\Merovance", "/v", "Name", "/d", "second"}, "yes\n").status, 0);
    EXPECT_THAT(Run({"query", "HKCU\\Software\\Merovance", "/v", "Name"}).out, HasSubstr("second"));

    // Empty input ends before an answer comes and counts as a refusal; the key is still there for
    // the next line to delete.
    EXPECT_EQ(Run({"delete", "HKCU\\Software\\Merovance"}, "").status, 1);
    EXPECT_EQ(Run({"delete", "HKCU\\Software\\Merovance"}, "y\n").status, 0);
    EXPECT_EQ(Run({"query", "HKCU\\Software\\Merovance"}).status, 1);
}

TEST_F(MvregTest, ExportAndImportRestoreEveryValueExactly) {
    struct Stored {
        const char16_t* name;
        DWORD type;
        std::string bytes;
    };
    // Covers what a text format can easily lose: the unnamed value, quotes and backslashes, names
    // and text outside ASCII, a line break, empty data and a number with its top bit set. NoNul is
    // stored as six bytes and must not come back as eight with a terminator added.
    const std::vector<Stored> values = {
        {u"", REG_SZ, Utf16Bytes(u"default"s + u'\0')},
        {u"Quote \"and\" \\back", REG_SZ, Utf16Bytes(u"a \"b\" \\c"s + u'\0')},
        {u"\u65E5\u672C", REG_SZ, Utf16Bytes(u"\u8A33\u8A9E"s + u'\0')},
        {u"NoNul", REG_SZ, Utf16Bytes(u"abc")},
        {u"Lines", REG_SZ, Utf16Bytes(u"a\nb"s + u'\0')},
        {u"Count", REG_DWORD, "\x01\x02\x03\x04"s},
        {u"Blob", REG_BINARY, "\x00\xff"s},
        {u"Empty", REG_BINARY, ""},
        {u"Multi", REG_MULTI_SZ, Utf16Bytes(u"x\0y\0\0"s)},
        {u"Big", REG_QWORD, "\x01\0\0\0\0\0\0\x80"s},
    };
    {
        Key key, sub;
        ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Merovance\\Export", key), ERROR_SUCCESS);
        for (const auto& value : values) ASSERT_EQ(SetBytes(key, value.name, value.type, value.bytes), ERROR_SUCCESS);
        // A key without values must survive the round trip too, and its name contains a space.
        ASSERT_EQ(Create(key, u"Empty Child", sub), ERROR_SUCCESS);
    }
    const std::string file = (temp_.path() / "export.txt").string();
    const auto exported = Run({"export", "HKCU\\Software\\Merovance\\Export", file});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // With the tree gone, whatever is found later can only come from the import.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Merovance\\Export"), ERROR_SUCCESS);

    const auto imported = Run({"import", file});
    ASSERT_EQ(imported.status, 0) << imported.err;
    Key key, sub;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Merovance\\Export", 0, KEY_READ, key.out()), ERROR_SUCCESS);
    for (const auto& value : values) {
        DWORD type = 0;
        std::string bytes;
        ASSERT_EQ(GetBytes(key, value.name, type, bytes), ERROR_SUCCESS);
        EXPECT_EQ(type, value.type);
        EXPECT_EQ(bytes, value.bytes);
    }
    EXPECT_EQ(RegOpenKeyExW(key, u"Empty Child", 0, KEY_READ, sub.out()), ERROR_SUCCESS);
}

TEST_F(MvregTest, ImportAppliesDeletionsAndRejectsBadLines) {
    {
        Key key;
        ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Old\\Child", key), ERROR_SUCCESS);
        ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Keep", key), ERROR_SUCCESS);
        ASSERT_EQ(SetText(key, u"Gone", u"x"), ERROR_SUCCESS);
    }
    const auto file = temp_.path() / "changes.txt";
    // A minus before the key name deletes the key with everything below it, and a minus as data
    // deletes one value. The line that starts with a semicolon is skipped.
    mv::testing::WriteFile(file, "Merovance Registry 1\n\n; comment\n[-HKEY_CURRENT_USER\\Software\\Old]\n"
                                 "[HKCU\\Software\\Keep]\n\"Gone\"=-\n\"New\"=dword:0000000a\n");
    const auto applied = Run({"import", file.string()});
    ASSERT_EQ(applied.status, 0) << applied.err;
    Key probe;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Old", 0, KEY_READ, probe.out()), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Keep", 0, KEY_READ, probe.out()), ERROR_SUCCESS);
    DWORD type = 0;
    std::string bytes;
    EXPECT_EQ(GetBytes(probe, u"Gone", type, bytes), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(GetBytes(probe, u"New", type, bytes), ERROR_SUCCESS);
    // The file writes the number with its highest digit first, 0000000a; the store keeps the
    // lowest byte first.
    EXPECT_EQ(bytes, "\x0a\0\0\0"s);

    mv::testing::WriteFile(file, "Merovance Registry 1\n[HKCU\\Software\\Keep]\n\"Bad\"=dword:xyz\n");
    const auto rejected = Run({"import", file.string()});
    EXPECT_EQ(rejected.status, 1);
    EXPECT_THAT(rejected.err, HasSubstr("line 3"));
    // Without the header line the file is refused, even though its key line is valid.
    mv::testing::WriteFile(file, "[HKCU\\Software\\Keep]\n");
    EXPECT_THAT(Run({"import", file.string()}).err, HasSubstr("not a registry export file"));
}

// Appends one bad line at a time to a valid import and expects both hives to stay as they were.
// The valid part changes a value under HKCU and adds a key under HKLM, so undoing only one of the
// two files would show.
TEST_F(MvregTest, ImportChecksTheWholeFileThenAppliesAllOfItOrNothing) {
    const std::string good = "Merovance Registry 1\n[HKCU\\Software\\Probe]\n\"Before\"=\"new\"\n"
                             "[HKLM\\Software\\Added]\n@=\"x\"\n";
    // Each of the 600 nested names has one character, so the name length check passes and only the
    // depth is refused.
    std::string deep = "[HKLM\\Software";
    for (int i = 0; i < 600; ++i) deep += "\\d";
    deep += "]\n";
    // The tail is a std::string because some rows contain a NUL, where a C string would end.
    const struct {
        const char* label;
        std::string tail;
        const char* message;
    } cases[] = {
        {"bad data on the last line", "\"Bad\"=dword:xyz\n", "line 6"},
        {"NUL in a value name", "\"Na\0me\"=\"x\"\n"s, "NUL"},
        {"NUL in a text", "\"Name\"=\"te\0xt\"\n"s, "NUL"},
        {"NUL in a key name", "[HKCU\\Software\\Pro\0be]\n"s, "NUL"},
        {"key name of 300 characters", "[HKCU\\Software\\" + std::string(300, 'k') + "]\n", "longer than 255"},
        {"value name of 16384 characters", "\"" + std::string(16384, 'v') + "\"=\"x\"\n", "longer than 16383"},
        {"keys nested too deep (refused while applying)", deep, "line 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            Key key;
            // Written again for every row, so each one starts from "old".
            ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Probe", key), ERROR_SUCCESS);
            ASSERT_EQ(SetText(key, u"Before", u"old"), ERROR_SUCCESS);
        }
        const auto file = temp_.path() / "import.txt";
        mv::testing::WriteFile(file, good + c.tail);
        const auto result = Run({"import", file.string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr(c.message));

        Key key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Probe", 0, KEY_READ, key.out()), ERROR_SUCCESS);
        DWORD type = 0;
        std::string bytes;
        ASSERT_EQ(GetBytes(key, u"Before", type, bytes), ERROR_SUCCESS);
        // The valid part would have set "new"; "old" shows that nothing of it was kept.
        EXPECT_EQ(bytes, Utf16Bytes(u"old"s + u'\0'));
        Key added;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Added", 0, KEY_READ, added.out()),
                  static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    }
    // The same file without its fault goes in whole.
    const auto file = temp_.path() / "import.txt";
    // Shows that the valid part is accepted on its own, so the refusals above came from the
    // appended lines.
    mv::testing::WriteFile(file, good);
    ASSERT_EQ(Run({"import", file.string()}).status, 0);
    Key added;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Added", 0, KEY_READ, added.out()), ERROR_SUCCESS);
}

TEST_F(MvregTest, OutOfMemoryIsAMessageAndExitOne) {
    // One value line of 72 MB in a process held to 64 MB of address space.
    const auto file = temp_.path() / "huge.txt";
    std::string text = "Merovance Registry 1\n[HKCU\\Software\\Huge]\n\"Big\"=hex:";
    // Each of the 24,000,000 bytes takes three characters, "00,". Reserving the room at once
    // avoids growing the string step by step, and the last comma then becomes the line end.
    text.reserve(text.size() + 3 * 24'000'000 + 2);
    for (int i = 0; i < 24'000'000; ++i) text += "00,";
    text.back() = '\n';
    mv::testing::WriteFile(file, text);
    // Releases the text before the fork, so that the child does not inherit it; the limit on
    // address space already applies to the child while it prepares execv.
    text.clear();
    text.shrink_to_fit();
    // 64 MB are 67,108,864 bytes, less than the 72,000,000 characters of data, so the line cannot
    // be held in memory whole.
    const auto result = Run({"import", file.string()}, "", 64u * 1024 * 1024);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("out of memory"));
    Key key;
    // Not even the key named before the huge value may remain.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Huge", 0, KEY_READ, key.out()),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

// Prepares the tree with plain SQL, because the registry calls refuse such depth, and then lets
// the tool search it.
TEST_F(MvregTest, KeysNestedFarDeeperThanTodaysLimitAreWalkedWithoutRecursion) {
    // A store written before nesting was limited: 10,000 levels below Deep.
    {
        Key key;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Deep", key), ERROR_SUCCESS);
    }
    // The test's own connection has to be closed before a second one changes the same file.
    UseFolder(RegistryFolder().string());  // closes the file
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((RegistryFolder() / "machine.db").c_str(), &db), SQLITE_OK);
    // Level n gets the id 1000000 + n and the level before it as parent; level 1 hangs below Deep.
    // The value Leaf belongs to id 1010000, the deepest key. Its type 4 is REG_DWORD, and the
    // bytes 2a 00 00 00 read as 0x2a.
    ASSERT_EQ(sqlite3_exec(db, R"sql(
BEGIN;
WITH RECURSIVE level(n) AS (VALUES(1) UNION ALL SELECT n + 1 FROM level WHERE n < 10000)
INSERT INTO keys(id, parent, name, folded, written)
SELECT 1000000 + n, CASE n WHEN 1 THEN (SELECT id FROM keys WHERE name = 'Deep') ELSE 1000000 + n - 1 END,
       'k', 'k', 0 FROM level;
INSERT INTO vals(key, name, folded, type, data) VALUES(1010000, 'Leaf', 'leaf', 4, x'2a000000');
COMMIT;)sql",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    const auto found = Run({"query", "HKLM\\Software\\Deep", "/s", "/v", "Leaf"});
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_THAT(found.out, HasSubstr("    Leaf    REG_DWORD    0x2a\n"));
    // Two line ends are one line for the key and one for its value, so the thousands of keys
    // without a Leaf print nothing.
    EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 2);
}

TEST_F(MvregTest, DamagedRegistryIsReportedAndKept) {
    const auto file = RegistryFolder() / "machine.db";
    // 2048 equal bytes lack the header of an SQLite file, so SQLite refuses it as not being a
    // database.
    mv::testing::WriteFile(file, std::string(2048, '\x5a'));
    const auto result = Run({"query", "HKLM\\Software"});
    EXPECT_EQ(result.status, 1);
    // The message must name the file, so that the user knows which of the two is meant.
    EXPECT_THAT(result.err, HasSubstr(file.string()));
    EXPECT_THAT(result.err, HasSubstr("damaged"));
    // Compared byte for byte: the tool must neither repair the file nor replace it with a new one.
    EXPECT_EQ(mv::testing::ReadFile(file), std::string(2048, '\x5a'));
}

}  // namespace
}  // namespace mv::registry::testing

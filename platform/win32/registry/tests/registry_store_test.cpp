// The registry files under concurrent writers and when they are damaged.

#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "platform/win32/registry/tests/registry_fixture.h"
#include "testsupport/temp_dir.h"

namespace mv::registry::testing {
namespace {

// Adds nothing to the shared fixture and only groups these tests. Those that damage, fill or lock
// the store first point it at a scratch folder with UseFolder.
class RegistryStoreTest : public RegistryTest {};

// Stays below 1000 so that the stored numbers, writer * 1000 + i, tell the writers apart: writer 0
// stores 0 to 149, writer 1 stores 1000 to 1149.
constexpr int kValuesPerWriter = 150;

// Writes its share of values into one key, each in its own transaction.
bool WriteShare(int writer) {
    // Each caller opens a handle of its own. Failure comes back as a bool because this also runs
    // in forked children, whose gtest failures would not reach the parent.
    Key key;
    if (Create(HKEY_LOCAL_MACHINE, u"Software\\Merovance\\Shared", key) != ERROR_SUCCESS) return false;
    for (int i = 0; i < kValuesPerWriter; ++i) {
        const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
        const DWORD value = static_cast<DWORD>(writer * 1000 + i);
        if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) !=
            ERROR_SUCCESS)
            return false;
    }
    return true;
}

// Checks the total and then the last value of each writer. For two writers that is 300 values,
// with w0_149 holding 149 and w1_149 holding 1149. The count is exact, so the key must hold
// nothing else.
void ExpectEveryShare(int writers) {
    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Merovance\\Shared", 0, KEY_READ, key.out()),
              ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, static_cast<DWORD>(writers * kValuesPerWriter));
    for (int writer = 0; writer < writers; ++writer) {
        const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(kValuesPerWriter - 1);
        DWORD value = 0, size = 4;
        ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(value, static_cast<DWORD>(writer * 1000 + kValuesPerWriter - 1));
    }
}

TEST_F(RegistryStoreTest, TwoProcessesWritingIntoOneKeyLoseNothing) {
    // The parent has the file open too, so the children start from a live connection.
    Key touch;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Merovance", touch), ERROR_SUCCESS);
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // _exit ends the child at once, without the parent's exit handlers and without running on
        // into the rest of the test.
        if (pid == 0) _exit(WriteShare(writer) ? 0 : 1);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ExpectEveryShare(2);
}

TEST_F(RegistryStoreTest, ThreadsWritingIntoOneKeyLoseNothing) {
    std::vector<std::thread> threads;
    // Plain ints, since vector<bool> packs its elements into shared bytes and threads writing
    // neighbouring ones would race.
    std::vector<int> results(4, 0);
    for (int writer = 0; writer < 4; ++writer)
        threads.emplace_back([writer, &results] { results[writer] = WriteShare(writer) ? 1 : 0; });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(results, std::vector<int>(4, 1));
    ExpectEveryShare(4);
}

// damage gets the path where the store expects machine.db and puts something unusable there;
// expected is the code that both opening and creating a key must then return.
struct DamageCase {
    const char* label;
    void (*damage)(const std::filesystem::path& file);
    LONG expected;
};

void WriteGarbage(const std::filesystem::path& file) {
    mv::testing::WriteFile(file, std::string(4096, 'x'));
}

// SQLite takes an empty file for a new, empty database, so this case shows that the store does not
// accept one in that way.
void Truncate(const std::filesystem::path& file) { mv::testing::WriteFile(file, ""); }

// A sound SQLite file with a table of its own: SQLite opens it without complaint, so only a look
// at the contents can reject it.
void WriteForeignDatabase(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE other(x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void MakeFolder(const std::filesystem::path& file) { std::filesystem::create_directories(file); }

TEST_F(RegistryStoreTest, DamagedFileGivesAnErrorAndIsLeftAsItIs) {
    const std::vector<DamageCase> cases = {
        {"not a database", WriteGarbage, static_cast<LONG>(ERROR_REGISTRY_CORRUPT)},
        {"emptied file", Truncate, static_cast<LONG>(ERROR_REGISTRY_CORRUPT)},
        {"another program's database", WriteForeignDatabase, static_cast<LONG>(ERROR_REGISTRY_CORRUPT)},
        {"a folder in its place", MakeFolder, static_cast<LONG>(ERROR_CANTOPEN)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        mv::testing::TempDir folder;
        UseFolder(folder.path().string());
        const auto file = folder.path() / "machine.db";
        c.damage(file);
        const auto before = std::filesystem::is_regular_file(file) ? mv::testing::ReadFile(file) : std::string();

        Key key;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, key.out()), c.expected);
        EXPECT_NE(LastErrorText().find(file.string()), std::string::npos) << LastErrorText();
        // HKEY_CLASSES_ROOT must fail with the same code as HKEY_LOCAL_MACHINE, and asking to
        // create a key must not replace the damaged file with a fresh one.
        EXPECT_EQ(Create(HKEY_CLASSES_ROOT, u"CLSID", key), c.expected);

        // The user's file is a separate one and keeps working.
        Key user;
        EXPECT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Merovance", user), ERROR_SUCCESS);
        if (std::filesystem::is_regular_file(file)) {
            EXPECT_EQ(mv::testing::ReadFile(file), before);
        }
    }
}

// Runs work in a child process and gives its exit status; 77 means the child
// could not arrange what the case needs.
int InChild(const std::function<int()>& work) {
    const pid_t pid = fork();
    if (pid == 0) _exit(work());
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal becomes 128 plus its number, as in shells: SIGSEGV, 11 on Linux, gives
    // 139, which none of the cases returns by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A private view of the mounts, so that the child may mount over its own
// folders; only root may (the tests of a user fall back on permissions).
bool PrivateMounts() {
    // The private flag matters where / is a shared mount: without it, mounts made in the new
    // namespace would still spread to the parent's.
    return geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Makes path read-only for this process: a read-only bind mount for root,
// the permissions for anyone else.
bool MakeReadOnly(const std::filesystem::path& path) {
    // Folders keep their execute bits (0555), without which the files inside could not be reached.
    // Root is normally not stopped by permission bits, so it takes the mount route below.
    if (geteuid() != 0) return chmod(path.c_str(), std::filesystem::is_directory(path) ? 0555 : 0444) == 0;
    // Two steps, because Linux ignores MS_RDONLY on the call that makes a bind mount; the remount
    // then sets it.
    return PrivateMounts() && mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

TEST_F(RegistryStoreTest, ReadOnlyStoresAreReadableAndRefuseWritesWithAccessDenied) {
    const struct {
        const char* label;
        const char* readOnly;  // below the registry folder; "" for the folder itself
        bool keepOpen;         // the parent keeps its connection, and the journal files, open
    } cases[] = {
        {"read-only folder", "", false},
        {"read-only file", "machine.db", false},
        {"read-only file with its journal files", "machine.db", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        mv::testing::TempDir folder;
        UseFolder(folder.path().string());
        {
            Key key;
            ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Merovance", key), ERROR_SUCCESS);
            ASSERT_EQ(SetText(key, u"Kept", u"yes"), ERROR_SUCCESS);
        }
        if (!c.keepOpen) UseFolder(folder.path().string());  // closes the file
        const auto target = folder.path() / c.readOnly;
        // Each check returns its own number, so the status names the step that failed: 4 means
        // that setting a value was not refused with access denied.
        const int status = InChild([&] {
            if (!MakeReadOnly(target)) return 77;
            // Opens the store anew after the change, so that opening is tried on read-only files
            // too, not only writing through a connection from before.
            UseFolder(folder.path().string());
            Key key;
            // Asks for full access on purpose: the open must succeed, and the refusal must come
            // only with the writes.
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Merovance", 0, KEY_ALL_ACCESS, key.out()) !=
                ERROR_SUCCESS) {
                std::cerr << LastErrorText() << '\n';
                return 1;
            }
            DWORD type = 0;
            std::string bytes;
            // The stored text includes its final NUL, so "yes" comes back as 4 units, 8 bytes.
            if (GetBytes(key, u"Kept", type, bytes) != ERROR_SUCCESS || bytes != Utf16Bytes(std::u16string(u"yes") + u'\0'))
                return 2;
            char16_t name[16];
            DWORD length = 16;
            if (RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return 3;
            if (SetText(key, u"New", u"no") != static_cast<LONG>(ERROR_ACCESS_DENIED)) return 4;
            if (LastErrorText().find("read-only") == std::string::npos) return 5;
            Key child;
            if (Create(key, u"Child", child) != static_cast<LONG>(ERROR_ACCESS_DENIED)) return 6;
            if (RegDeleteValueW(key, u"Kept") != static_cast<LONG>(ERROR_ACCESS_DENIED)) return 7;
            if (GetBytes(key, u"Kept", type, bytes) != ERROR_SUCCESS) return 8;
            return 0;
        });
        // Permissions, unlike the child's mounts, stay after the child has ended; without the
        // write bit on the folder, its files could not be deleted afterwards.
        if (geteuid() != 0) chmod(target.c_str(), std::filesystem::is_directory(target) ? 0755 : 0644);
        if (status == 77) {
            std::cout << "skipped: " << c.label << " cannot be made read-only here\n";
            continue;
        }
        EXPECT_EQ(status, 0);
    }
    UseFolder(RegistryFolder().string());
}

// Fills the folder's file system: a small tmpfs mounted over it where the
// process may mount, else a limit on the size of the files it writes.
struct FullDiskCase {
    const char* label;
    bool (*arrange)(const std::filesystem::path& folder);
    bool exactlyDiskFull;  // a short file system says ENOSPC; a file size limit, EFBIG
};

bool MountSmallTmpfs(const std::filesystem::path& folder) {
    // The mount shows only in the child's own namespace. The parent still sees the folder beneath
    // it, so the file has to be checked inside the child.
    return PrivateMounts() && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
}

bool LimitFileSize(const std::filesystem::path&) {
    // By default SIGXFSZ would kill the process at the limit; when it is ignored, the write fails
    // with EFBIG and the store can report it.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{256 * 1024, 256 * 1024};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TEST_F(RegistryStoreTest, AFullDiskIsReportedAsItselfAndLosesNoCommittedWrite) {
    const FullDiskCase cases[] = {{"small tmpfs", MountSmallTmpfs, true}, {"file size limit", LimitFileSize, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        mv::testing::TempDir folder;
        const int status = InChild([&] {
            if (!c.arrange(folder.path())) return 77;
            UseFolder(folder.path().string());
            Key key;
            if (Create(HKEY_LOCAL_MACHINE, u"Software\\Merovance", key) != ERROR_SUCCESS) return 1;
            // 32 chunks of 8192 bytes already make 256 KiB, so the 1000 rounds below leave ample
            // room to reach the limit.
            const std::string chunk(8192, 'x');
            int written = 0;
            LONG rc = ERROR_SUCCESS;
            for (; written < 1000; ++written) {
                const std::u16string name = u"v" + mv::ToWide(std::to_string(written), CP_UTF8);
                rc = SetBytes(key, name.c_str(), REG_BINARY, chunk);
                // Leaves written at the number of writes that succeeded: if v20 fails, written is
                // 20, for v0 to v19, and the key must hold exactly that many values.
                if (rc != ERROR_SUCCESS) break;
            }
            if (rc == ERROR_SUCCESS) return 2;  // never filled
            // The tmpfs must give the exact code. A file size limit may show up either as a full
            // disk or as an I/O failure, so both are accepted there.
            if (c.exactlyDiskFull ? rc != static_cast<LONG>(ERROR_DISK_FULL)
                                  : rc != static_cast<LONG>(ERROR_DISK_FULL) &&
                                        rc != static_cast<LONG>(ERROR_REGISTRY_IO_FAILED))
                return 3;
            // SQLite may roll back by itself when the disk is full, and a further ROLLBACK then
            // fails with this text; it must not take the place of the real error.
            if (LastErrorText().find("no transaction is active") != std::string::npos) return 4;
            // Everything committed before is there, and nothing after it.
            DWORD values = 0;
            if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                                 nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                return 5;
            if (values != static_cast<DWORD>(written)) return 6;
            // Moves the store away from the file, so that the check below reads it through a
            // connection of its own.
            UseFolder(RegistryFolder().string());
            sqlite3* db = nullptr;
            if (sqlite3_open_v2((folder.path() / "machine.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                return 7;
            sqlite3_stmt* check = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
            const bool clean = sqlite3_step(check) == SQLITE_ROW &&
                               std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
            sqlite3_finalize(check);
            sqlite3_close(db);
            return clean ? 0 : 8;
        });
        if (status == 77) {
            std::cout << "skipped: " << c.label << " cannot be arranged here\n";
            continue;
        }
        EXPECT_EQ(status, 0);
    }
    UseFolder(RegistryFolder().string());
}

TEST_F(RegistryStoreTest, TemporaryFilesOfKilledCreationsAreRemoved) {
    mv::testing::TempDir folder;
    // A process that has ended, and one that lives (this one).
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string dead = "machine.db.new-" + std::to_string(gone) + "-17";
    const std::string live = "machine.db.new-" + std::to_string(getpid()) + "-18";
    // The ended process left a database with both its side files, all of which must go. The live
    // one's file must stay, and so must the last, as "x" is no process id.
    for (const std::string& name : {dead, dead + "-wal", dead + "-shm", live, std::string("machine.db.new-x-1")})
        mv::testing::WriteFile(folder.path() / name, "left");
    UseFolder(folder.path().string());
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Merovance", key), ERROR_SUCCESS);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename().string().find(".new-") != std::string::npos)
            left.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. Digits sort before x, so the live process's file
    // comes first.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{live, "machine.db.new-x-1"}));
    UseFolder(RegistryFolder().string());
}

TEST_F(RegistryStoreTest, ListingByIndexSeesChangesMadeBetweenItsCalls) {
    const struct {
        const char* label;
        bool otherProcess;
    } cases[] = {{"this process", false}, {"another process", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Key key;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Merovance\\Listed", key), ERROR_SUCCESS);
        // Both cases use the same key. With a null subkey the tree delete empties the key but
        // keeps it, so the second case starts out like the first.
        ASSERT_EQ(RegDeleteTreeW(key, nullptr), ERROR_SUCCESS);
        for (const char16_t* name : {u"a", u"b", u"c"}) ASSERT_EQ(SetText(key, name, u"1"), ERROR_SUCCESS);
        Key sub;
        ASSERT_EQ(Create(key, u"k1", sub), ERROR_SUCCESS);
        // length goes in as the room in the buffer and comes out as the length of the name without
        // its NUL. "-" stands for a failed call, and no name used here is "-".
        auto valueAt = [&](DWORD index) {
            char16_t name[16];
            DWORD length = 16;
            const LONG rc = RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            return rc == ERROR_SUCCESS ? std::u16string(name, length) : u"-";
        };
        auto keyAt = [&](DWORD index) {
            char16_t name[16];
            DWORD length = 16;
            const LONG rc = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            return rc == ERROR_SUCCESS ? std::u16string(name, length) : u"-";
        };
        EXPECT_EQ(valueAt(0), u"a");
        EXPECT_EQ(valueAt(1), u"b");
        EXPECT_EQ(keyAt(0), u"k1");
        EXPECT_EQ(keyAt(1), u"-");
        // Opens its own handle, so the same code serves in this process and in a forked child. The
        // nonzero results tell a failed open from a failed change.
        auto change = [] {
            Key other;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Merovance\\Listed", 0, KEY_ALL_ACCESS, other.out()) !=
                ERROR_SUCCESS)
                return 1;
            Key added;
            if (RegDeleteValueW(other, u"a") != ERROR_SUCCESS || SetText(other, u"d", u"2") != ERROR_SUCCESS ||
                Create(other, u"k0", added) != ERROR_SUCCESS)
                return 2;
            return 0;
        };
        ASSERT_EQ(c.otherProcess ? InChild(change) : change(), 0);
        // Values a, b, c have become b, c, d, and k0 now comes before k1. A list kept from the
        // first calls would still give a at index 0, so the listing has to notice changes, even
        // those of another process.
        EXPECT_EQ(valueAt(0), u"b");
        EXPECT_EQ(valueAt(1), u"c");
        EXPECT_EQ(valueAt(2), u"d");
        EXPECT_EQ(valueAt(3), u"-");
        EXPECT_EQ(keyAt(0), u"k0");
        EXPECT_EQ(keyAt(1), u"k1");
    }
}

}  // namespace
}  // namespace mv::registry::testing

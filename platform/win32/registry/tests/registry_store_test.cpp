// The registry files under concurrent writers and when they are damaged.

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win32/registry.h"
#include "platform/win32/registry/tests/registry_fixture.h"
#include "testsupport/temp_dir.h"

namespace mv::registry::testing {
namespace {

class RegistryStoreTest : public RegistryTest {};

constexpr int kValuesPerWriter = 150;

// Writes its share of values into one key, each in its own transaction.
bool WriteShare(int writer) {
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
    std::vector<int> results(4, 0);
    for (int writer = 0; writer < 4; ++writer)
        threads.emplace_back([writer, &results] { results[writer] = WriteShare(writer) ? 1 : 0; });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(results, std::vector<int>(4, 1));
    ExpectEveryShare(4);
}

struct DamageCase {
    const char* label;
    void (*damage)(const std::filesystem::path& file);
    LONG expected;
};

void WriteGarbage(const std::filesystem::path& file) {
    mv::testing::WriteFile(file, std::string(4096, 'x'));
}

void Truncate(const std::filesystem::path& file) { mv::testing::WriteFile(file, ""); }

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
        EXPECT_EQ(Create(HKEY_CLASSES_ROOT, u"CLSID", key), c.expected);

        // The user's file is a separate one and keeps working.
        Key user;
        EXPECT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Merovance", user), ERROR_SUCCESS);
        if (std::filesystem::is_regular_file(file)) {
            EXPECT_EQ(mv::testing::ReadFile(file), before);
        }
    }
}

}  // namespace
}  // namespace mv::registry::testing

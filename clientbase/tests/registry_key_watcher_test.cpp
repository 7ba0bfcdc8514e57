/*
 * Tests RegistryKeyWatcher against real registry changes, made by a separate mvreg process and
 * counted by a notifier. The tests that watch successfully first construct the font preferences
 * file, because Start throws when the key is missing. KeyChanged can arrive on the watcher's
 * thread, so the notifier locks its count, and it is declared before the watchers so that it
 * outlives them. Thread start and exit are observed through the Linux directory /proc/self/task.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clientbase/appbase/registry_key_watcher.h"
#include "clientbase/appbase/shared_pref_files.h"

extern char** environ;

namespace mv::client {
namespace {

using namespace std::chrono_literals;

// Covers sub-keys being created or deleted as well as values being written.
constexpr DWORD kNamesAndValues = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

// Shared by the watching thread and the test thread; mutex_ guards calls_.
class CountingNotifier : public RegistryKeyWatcher::Notifier {
public:
    void KeyChanged() override {
        std::lock_guard lock(mutex_);
        ++calls_;
        changed_.notify_all();
    }
    // True when the count reached `calls` within the time.
    bool WaitFor(int calls, std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex_);
        // The predicate tests the count itself, so a change that arrived before the wait began is
        // not lost and a spurious wake-up does not end it.
        return changed_.wait_for(lock, limit, [&] { return calls_ >= calls; });
    }
    int Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
};

// Another process writes a value: mvreg of this build, on this test's registry.
void WriteFromAnotherProcess(const std::string& key, const std::string& name, const std::string& data) {
    // The environment variable takes precedence over the directory compiled in.
    const char* dir = std::getenv("MV_BINARY_DIR");
    const std::string program = std::string(dir ? dir : MV_BINARY_DIR) + "/bin/mvreg";
    std::vector<std::string> arguments = {program, "add", key, "/v", name, "/t", "REG_SZ", "/d", data, "/f"};
    // Holds pointers into the strings of `arguments`, which must stay alive and unchanged until
    // the spawn. The closing null marks the end for the child.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(0, posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ));
    int status = 0;
    // Waiting for the child means the write is finished, and known to have succeeded, when this
    // function returns.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
}

// The directory has one entry per live thread of this process, the calling thread included.
std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Gives ids instead of a count, so that a test can follow particular threads while others come and
// go.
std::set<std::string> ThreadIds() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

// A joined thread can stay listed for a moment while the kernel finishes
// its exit: true once none of `ids` is listed any more.
bool ThreadsGone(const std::set<std::string>& ids, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::set<std::string> now = ThreadIds();
        if (std::none_of(ids.begin(), ids.end(), [&](const std::string& id) { return now.count(id) != 0; }))
            return true;
        // The deadline is checked after the list has been read, so there is at least one look even
        // with a limit of zero. An empty set of ids succeeds at once.
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(1ms);
    }
}

const std::string kFontsKey = std::string("HKCU\\") + kFontPreferencesPath;

TEST(RegistryKeyWatcherTest, AnotherProcessChangingAValueBelowTheKeyReachesTheNotifier) {
    MVPrefsFile_FontPrefs fonts;  // makes the key
    CountingNotifier notifier;
    RegistryKeyWatcher watcher =
        RegistryKeyWatcher::Start(notifier, HKEY_CURRENT_USER, kFontPreferencesPath, true, kNamesAndValues);
    EXPECT_TRUE(watcher.IsWatching());

    // Writes to a sub-key, which is reported because the watch covers the whole subtree (the
    // `true` above).
    WriteFromAnotherProcess(kFontsKey + "\\Japanese", "Face", "Noto Sans CJK JP");
    // One add can create the key and then set the value, so more than one call may arrive. WaitFor
    // therefore accepts any count from 1 up, and the next step starts from a fresh reading.
    EXPECT_TRUE(notifier.WaitFor(1));

    // The notification is armed again after each change.
    const int before = notifier.Calls();
    WriteFromAnotherProcess(kFontsKey, "English", "Serif");
    EXPECT_TRUE(notifier.WaitFor(before + 1));
}

TEST(RegistryKeyWatcherTest, AShortPeriodKeepsChangesComing) {
    MVPrefsFile_FontPrefs fonts;
    CountingNotifier notifier;
    RegistryKeyWatcher watcher = RegistryKeyWatcher::Start(notifier, HKEY_CURRENT_USER, kFontPreferencesPath, true,
                                                           kNamesAndValues, 20ms);
    std::this_thread::sleep_for(100ms);  // several re-arms on time-out
    // A time-out only renews the wait and must not be reported as a change; 100 ms leaves room for
    // about five periods of 20 ms.
    EXPECT_EQ(0, notifier.Calls());
    WriteFromAnotherProcess(kFontsKey, "Spanish", "Sans");
    EXPECT_TRUE(notifier.WaitFor(1));
}

TEST(RegistryKeyWatcherTest, AChangeOutsideTheKeyIsNotReported) {
    MVPrefsFile_FontPrefs fonts;
    CountingNotifier notifier;
    RegistryKeyWatcher watcher =
        RegistryKeyWatcher::Start(notifier, HKEY_CURRENT_USER, kFontPreferencesPath, true, kNamesAndValues, 50ms);
    WriteFromAnotherProcess(std::string("HKCU\\") + kCommonPreferencesPath, "CurrentUILanguage", "Spanish");
    // Six periods of 50 ms, long enough for a wrongly delivered report to show up.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(0, notifier.Calls());
}

TEST(RegistryKeyWatcherTest, AMissingKeyFailsAndLeavesNoThread) {
    CountingNotifier notifier;
    // Taken before the failing Start, so the equal count at the end shows that no thread was left
    // behind.
    const std::size_t threads = ThreadCount();
    try {
        RegistryKeyWatcher::Start(notifier, HKEY_CURRENT_USER, "Software\\Merovance\\NoSuchKey", true,
                                  kNamesAndValues);
        ADD_FAILURE() << "no exception";
    } catch (HRESULT result) {
        EXPECT_EQ(E_FAIL, result);
    }
    EXPECT_EQ(threads, ThreadCount());
}

TEST(RegistryKeyWatcherTest, StopEndsTheThreadWithoutWaitingForThePeriod) {
    MVPrefsFile_FontPrefs fonts;
    CountingNotifier notifier;
    // The registry's own listener thread starts with the first watch and stays.
    RegistryKeyWatcher::Start(notifier, HKEY_CURRENT_USER, kFontPreferencesPath, true, kNamesAndValues, 10ms);
    // The temporary watcher above has already been destroyed. Should its thread still be listed
    // here, that does no harm, as this set only filters out ids that are not new.
    const std::set<std::string> before = ThreadIds();
    RegistryKeyWatcher watcher =
        RegistryKeyWatcher::Start(notifier, HKEY_CURRENT_USER, kFontPreferencesPath, true, kNamesAndValues, 60s);
    std::set<std::string> started;
    for (const std::string& id : ThreadIds())
        if (before.count(id) == 0) started.insert(id);
    // The difference between the two listings is the watcher's single thread.
    EXPECT_EQ(1u, started.size());
    const auto start = std::chrono::steady_clock::now();
    watcher.Stop();
    // The period is 60 s, so finishing within 10 s is possible only if Stop wakes the thread
    // instead of letting the wait run out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(watcher.IsWatching());
    EXPECT_TRUE(ThreadsGone(started));
    watcher.Stop();  // twice is harmless
}

TEST(RegistryKeyWatcherTest, ACopyWatchesOnItsOwn) {
    MVPrefsFile_FontPrefs fonts;
    CountingNotifier notifier;
    // Starts out idle, and is declared outside the block so that it outlives the original.
    RegistryKeyWatcher copy;
    {
        RegistryKeyWatcher original =
            RegistryKeyWatcher::Start(notifier, HKEY_CURRENT_USER, kFontPreferencesPath, true, kNamesAndValues);
        // Assignment gives the copy a watch of its own and leaves the original watching.
        copy = original;
        EXPECT_TRUE(original.IsWatching());
    }  // the original's thread and key are gone
    EXPECT_TRUE(copy.IsWatching());
    WriteFromAnotherProcess(kFontsKey, "Japanese", "Mincho");
    // The original no longer exists, so this call can only come from the copy.
    EXPECT_TRUE(notifier.WaitFor(1));

    // Assigning an idle watcher stops the watch.
    copy = RegistryKeyWatcher();
    EXPECT_FALSE(copy.IsWatching());
}

}  // namespace
}  // namespace mv::client

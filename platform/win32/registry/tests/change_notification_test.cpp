// RegNotifyChangeKeyValue: which changes signal a watch, in this process and
// from another one.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win32/registry.h"
#include "platform/win32/registry/tests/registry_fixture.h"
#include "platform/win32/sync.h"

namespace mv::registry::testing {
namespace {

// Gives the tests a watched key with two levels below it, a sibling whose name starts with the
// same text, and an unrelated key.
class ChangeNotificationTest : public RegistryTest {
protected:
    void SetUp() override {
        // Creating the deepest path also creates Watched and Inside on the way.
        for (const char16_t* path : {u"Software\\Watched\\Inside\\Deep", u"Software\\Watched2", u"Software\\Other"}) {
            Key key;
            ASSERT_EQ(Create(HKEY_CURRENT_USER, path, key), ERROR_SUCCESS);
        }
    }

    // With a wait of 0 this only polls. A successful wait consumes the signal of an auto-reset
    // event but leaves a manual-reset event set, so the kind of event decides what a second call
    // returns.
    static bool Signalled(HANDLE event, DWORD milliseconds = 0) {
        return WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0;
    }
};

// The key must exist already. A failed assertion leaves only this helper; the calling test runs on
// and is marked as failed.
void SetValueAt(const char16_t* path) {
    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, key.out()), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, u"Value", u"changed"), ERROR_SUCCESS);
}

void CreateKeyAt(const char16_t* path) {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, path, key), ERROR_SUCCESS);
}

void DeleteTreeAt(const char16_t* path) { ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, path), ERROR_SUCCESS); }

// One row of the table: subtree and filter are the arguments of the watch, change is called with
// where once the watch is armed, and signalled is the expected state of the event.
struct WatchCase {
    const char* label;
    BOOL subtree;
    DWORD filter;
    void (*change)(const char16_t*);
    const char16_t* where;
    bool signalled;
};

constexpr DWORD kNamesAndValues = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

// Arms a fresh watch on Software\Watched for each row, makes one change and polls the event. The
// Watched2 row catches a comparison by bare text prefix, since "Software\Watched2" starts with
// "Software\Watched" without being below it.
TEST_F(ChangeNotificationTest, WatchIsSignalledOnlyForChangesItCovers) {
    const std::vector<WatchCase> cases = {
        {"value of the key", FALSE, REG_NOTIFY_CHANGE_LAST_SET, SetValueAt, u"Software\\Watched", true},
        {"value below, without sub-tree", FALSE, kNamesAndValues, SetValueAt, u"Software\\Watched\\Inside", false},
        {"value below, with sub-tree", TRUE, kNamesAndValues, SetValueAt, u"Software\\Watched\\Inside\\Deep", true},
        {"new sub-key", FALSE, REG_NOTIFY_CHANGE_NAME, CreateKeyAt, u"Software\\Watched\\New", true},
        {"new sub-key, values only", TRUE, REG_NOTIFY_CHANGE_LAST_SET, CreateKeyAt, u"Software\\Watched\\New", false},
        {"value, names only", TRUE, REG_NOTIFY_CHANGE_NAME, SetValueAt, u"Software\\Watched", false},
        {"sibling sharing the prefix", TRUE, kNamesAndValues, SetValueAt, u"Software\\Watched2", false},
        {"key elsewhere", TRUE, kNamesAndValues, SetValueAt, u"Software\\Other", false},
        {"watched key deleted with its parent", FALSE, REG_NOTIFY_CHANGE_NAME, DeleteTreeAt, u"Software\\Watched",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Makes the keys again, so that a row placed after one that deletes them still finds its
        // paths. Creating keys that exist must therefore succeed too.
        SetUp();
        // Declared before the key and so destroyed after it.
        mv::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        Key key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Watched", 0, KEY_NOTIFY, key.out()), ERROR_SUCCESS);
        // The last argument makes the call asynchronous: it returns at once and the event reports
        // the change.
        ASSERT_EQ(RegNotifyChangeKeyValue(key, c.subtree, c.filter, event.get(), TRUE), ERROR_SUCCESS);
        c.change(c.where);
        // Changes of this process are delivered before the writing call returns.
        EXPECT_EQ(Signalled(event.get()), c.signalled);
    }
}

TEST_F(ChangeNotificationTest, WatchFiresOnceAndOnClose) {
    // Auto-reset: each successful poll clears the event, so a later signal can only come from a
    // new notification.
    mv::UniqueHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Watched", 0, KEY_READ, key.out()), ERROR_SUCCESS);
    ASSERT_EQ(RegNotifyChangeKeyValue(key, TRUE, kNamesAndValues, event.get(), TRUE), ERROR_SUCCESS);
    SetValueAt(u"Software\\Watched");
    EXPECT_TRUE(Signalled(event.get()));
    SetValueAt(u"Software\\Watched");
    EXPECT_FALSE(Signalled(event.get())) << "a notification reports one change until it is armed again";

    ASSERT_EQ(RegNotifyChangeKeyValue(key, TRUE, kNamesAndValues, event.get(), TRUE), ERROR_SUCCESS);
    // The handle is taken out of the wrapper, which is left holding null, so the explicit close
    // below is the only one. Closing a key with an armed watch must signal its event.
    HKEY raw = key.get();
    *key.out() = nullptr;
    ASSERT_EQ(RegCloseKey(raw), ERROR_SUCCESS);
    EXPECT_TRUE(Signalled(event.get()));

    Key readOnly;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Watched", 0, KEY_QUERY_VALUE, readOnly.out()),
              ERROR_SUCCESS);
    // KEY_QUERY_VALUE alone does not allow a watch; KEY_NOTIFY is needed, and KEY_READ includes
    // it.
    EXPECT_EQ(RegNotifyChangeKeyValue(readOnly, TRUE, kNamesAndValues, event.get(), TRUE), ERROR_ACCESS_DENIED);
    Key notify;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Watched", 0, KEY_NOTIFY, notify.out()), ERROR_SUCCESS);
    // An asynchronous watch without an event could not report anything, and a filter of 0 selects
    // no kind of change; both are refused as invalid parameters.
    EXPECT_EQ(RegNotifyChangeKeyValue(notify, TRUE, kNamesAndValues, nullptr, TRUE), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegNotifyChangeKeyValue(notify, TRUE, 0, event.get(), TRUE), ERROR_INVALID_PARAMETER);
}

TEST_F(ChangeNotificationTest, SynchronousWatchReturnsAfterTheChange) {
    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Watched", 0, KEY_NOTIFY, key.out()), ERROR_SUCCESS);
    std::atomic<bool> armed = false;
    // Starts at a value that is not ERROR_SUCCESS. It needs no atomic, because it is read only
    // after the watcher has been joined.
    LONG result = -1;
    std::thread watcher([&] {
        // Set before the blocking call, so it shows that the thread has got this far and not that
        // the watch is armed. That is why a single change would not be enough.
        armed = true;
        result = RegNotifyChangeKeyValue(key, TRUE, kNamesAndValues, nullptr, FALSE);
    });
    while (!armed) std::this_thread::yield();
    // Keep changing until the watcher has armed and seen one of the changes.
    std::atomic<bool> done = false;
    std::thread changer([&] {
        while (!done) {
            SetValueAt(u"Software\\Watched\\Inside");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // The watcher is joined before the changer is stopped. In the other order the changes could
    // end before the watch was armed, and the join would wait forever.
    watcher.join();
    done = true;
    changer.join();
    EXPECT_EQ(result, ERROR_SUCCESS);
}

TEST_F(ChangeNotificationTest, ChangesOfAnotherProcessSignalOnlyWatchersTheyConcern) {
    mv::UniqueHandle inside(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    mv::UniqueHandle other(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Key watched, elsewhere;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Watched", 0, KEY_NOTIFY, watched.out()), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Other", 0, KEY_NOTIFY, elsewhere.out()), ERROR_SUCCESS);
    ASSERT_EQ(RegNotifyChangeKeyValue(watched, TRUE, kNamesAndValues, inside.get(), TRUE), ERROR_SUCCESS);
    ASSERT_EQ(RegNotifyChangeKeyValue(elsewhere, TRUE, kNamesAndValues, other.get(), TRUE), ERROR_SUCCESS);

    // Writes the value in a forked process and reports success through its exit status, since
    // assertions made in the child would not reach the parent. _exit skips the exit handlers
    // inherited from the test process.
    auto changeInChild = [](const char16_t* path) {
        const pid_t pid = fork();
        if (pid == 0) {
            Key key;
            const bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, key.out()) == ERROR_SUCCESS &&
                            SetText(key, u"Value", u"from the child") == ERROR_SUCCESS;
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };

    // A change elsewhere: its own watcher hears it; the same scan of the
    // change log leaves the watcher of the other sub-tree alone.
    ASSERT_TRUE(changeInChild(u"Software\\Other"));
    // Changes of another process arrive with a delay, so this waits up to 20 seconds for the
    // signal; the check of the other event can then poll without waiting.
    ASSERT_TRUE(Signalled(other.get(), 20000));
    EXPECT_FALSE(Signalled(inside.get()));

    ASSERT_TRUE(changeInChild(u"Software\\Watched\\Inside\\Deep"));
    EXPECT_TRUE(Signalled(inside.get(), 20000));
}

}  // namespace
}  // namespace mv::registry::testing

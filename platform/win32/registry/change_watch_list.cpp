/*
 * Tells waiting callers about registry changes by comparing change rows in the store with the last
 * row each watch has seen. Arm notes the current row and starts the listener thread; Scan, run on
 * both hives by that thread, reads newer rows and fires and removes the watches they concern.
 * mutex_ guards the list of watches, and Fire expects it to be held. The fork functions must be
 * called around a fork, as the listener does not exist in the child.
 */
#include "platform/win32/registry/change_watch_list.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/registry.h"
#include "platform/win32/registry/key_path.h"
#include "platform/win32/registry/registry_error.h"
#include "platform/win32/registry/registry_store.h"
#include "platform/win32/sync.h"

namespace mv::registry {

namespace {

// The listener also reads the files this often, in case a bell was missed.
constexpr int kPollMs = 1000;
// Without inotify this poll is the only way to see other processes' changes, hence the shorter
// interval.
constexpr int kPollWithoutInotifyMs = 100;

// Held by a pointer that is never deleted: destroying a std::thread that is still joinable would
// end the program.
std::unique_ptr<std::thread>& ListenerThread() {
    static auto* thread = new std::unique_ptr<std::thread>;
    return *thread;
}

// The filter comes first, so even the removal of a parent key is reported only if it shares a bit
// with the request.
bool Concerns(const ChangeRow& change, const ChangeWatchList::Request& request) {
    if ((change.filter & request.filter) == 0) return false;
    if (change.path == request.path) return true;
    if (request.subtree && IsAtOrBelow(change.path, request.path)) return true;
    // The watched key went away with a key above it.
    return (change.filter & kSubtreeRemoved) != 0 && IsAtOrBelow(request.path, change.path);
}

}  // namespace

struct ChangeWatchList::Watch {
    Request request;
    HANDLE ownEvent = nullptr;  // our own handle to the caller's event
    std::int64_t after = 0;     // last change row this watch has seen
    bool fired = false;
    std::condition_variable firedCondition;
};

ChangeWatchList& ChangeWatchList::Instance() {
    static auto* list = new ChangeWatchList();
    return *list;
}

std::shared_ptr<void> ChangeWatchList::Arm(const Request& request) {
    auto watch = std::make_shared<Watch>();
    watch->request = request;
    // Read before the watch is listed: a change committed in between has a higher number, so a
    // later scan still finds it. A read that throws leaves no handle behind.
    watch->after = RegistryStore::Instance().Read(request.hive, [](HiveDatabase& db) { return db.LastChange(); });
    // A handle of our own keeps the event usable even if the caller closes theirs before the watch
    // fires.
    if (request.event &&
        !DuplicateHandle(GetCurrentProcess(), request.event, GetCurrentProcess(), &watch->ownEvent, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        throw RegistryError{static_cast<LONG>(ERROR_INVALID_HANDLE), "registry: the event handle is not valid"};
    std::lock_guard lock(mutex_);
    if (request.event) {
        for (auto it = watches_.begin(); it != watches_.end(); ++it) {
            if ((*it)->request.key == request.key && (*it)->request.event == request.event) {
                // Changes the old request had not been told of yet still count.
                watch->after = std::min(watch->after, (*it)->after);
                CloseHandle((*it)->ownEvent);
                watches_.erase(it);
                break;
            }
        }
    }
    watches_.push_back(watch);
    EnsureListener();
    // The token shares ownership of the watch, so Wait can still read fired after the watch has
    // left the list.
    return watch;
}

void ChangeWatchList::Wait(const std::shared_ptr<void>& token) {
    auto* watch = static_cast<Watch*>(token.get());
    std::unique_lock lock(mutex_);
    // Waiting releases mutex_, so scans can go on. If the watch has already fired, this returns at
    // once.
    watch->firedCondition.wait(lock, [&] { return watch->fired; });
}

void ChangeWatchList::Fire(Watch& watch) {
    watch.fired = true;
    if (watch.ownEvent) {
        SetEvent(watch.ownEvent);
        CloseHandle(watch.ownEvent);
        watch.ownEvent = nullptr;
    }
    watch.firedCondition.notify_all();
}

void ChangeWatchList::Cancel(HKEY key) {
    std::lock_guard lock(mutex_);
    watches_.remove_if([&](const std::shared_ptr<Watch>& watch) {
        if (watch->request.key != key) return false;
        Fire(*watch);
        return true;
    });
}

void ChangeWatchList::Scan(Hive hive) {
    std::lock_guard lock(mutex_);
    std::int64_t after = -1;
    // Starts from the watch that is furthest behind: with watches at 5 and 9, rows after 5 are
    // read, and the one at 9 skips rows 6 to 9 below. No watch on this hive leaves -1.
    for (const auto& watch : watches_)
        if (watch->request.hive == hive) after = after < 0 ? watch->after : std::min(after, watch->after);
    if (after < 0) return;

    std::vector<ChangeRow> changes;
    std::int64_t oldest = 0;
    try {
        RegistryStore::Instance().Read(hive, [&](HiveDatabase& db) {
            changes = db.ChangesAfter(after);
            oldest = db.OldestChange();
        });
    } catch (const RegistryError&) {
        return;  // the next scan tries again
    }
    if (changes.empty()) return;
    const std::int64_t latest = changes.back().sequence;

    watches_.remove_if([&](const std::shared_ptr<Watch>& watch) {
        if (watch->request.hive != hive) return false;
        // Rows this watch has not seen were already dropped: say something changed.
        bool fire = oldest > watch->after + 1;
        for (const ChangeRow& change : changes) {
            if (fire) break;
            fire = change.sequence > watch->after && Concerns(change, watch->request);
        }
        if (!fire) {
            // Rows that did not concern this watch are not examined again.
            watch->after = latest;
            return false;
        }
        Fire(*watch);
        return true;
    });
}

void ChangeWatchList::EnsureListener() {
    // The process id is compared because threads do not survive a fork.
    if (ListenerThread() && listenerOwner_ == getpid()) return;
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) return;  // changes of this process are still seen
    listenerOwner_ = getpid();
    ListenerThread() = std::make_unique<std::thread>([this] { Listen(); });
    // A static, so the exit handler is registered once even when the listener is started again
    // after Reset.
    static const bool registered = [] {
        std::atexit([] { Instance().StopListener(); });
        return true;
    }();
    (void)registered;
}

void ChangeWatchList::StopListener() {
    std::unique_ptr<std::thread> thread;
    {
        std::lock_guard lock(mutex_);
        if (!ListenerThread() || listenerOwner_ != getpid()) return;
        thread = std::move(ListenerThread());
        const std::uint64_t one = 1;
        (void)!write(stopFd_, &one, sizeof one);
    }
    // Joined without mutex_: the listener may be waiting for it in Scan, and holding it here would
    // deadlock.
    thread->join();
    close(stopFd_);
    stopFd_ = -1;
}

void ChangeWatchList::Listen() {
    RegistryStore& store = RegistryStore::Instance();
    std::error_code error;
    // The folder has to exist before inotify can watch it.
    std::filesystem::create_directories(store.Folder(), error);
    int inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotifyFd >= 0 &&
        inotify_add_watch(inotifyFd, store.Folder().c_str(), IN_ATTRIB | IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE) < 0) {
        close(inotifyFd);
        inotifyFd = -1;
    }
    const int stopFd = stopFd_;
    for (;;) {
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {inotifyFd, POLLIN, 0}};
        const int ready = poll(fds, inotifyFd >= 0 ? 2 : 1, inotifyFd >= 0 ? kPollMs : kPollWithoutInotifyMs);
        if (ready < 0 && errno != EINTR) break;
        if (fds[0].revents) break;
        if (inotifyFd >= 0 && fds[1].revents) {
            alignas(inotify_event) char buffer[4096];
            // Drains the queue, or poll would return at once again. The events' contents do not
            // matter, since Scan reads the store itself.
            while (read(inotifyFd, buffer, sizeof buffer) > 0) {
            }
        }
        // Runs after timeouts as well as wake-ups, which covers a lost one.
        Scan(Hive::Machine);
        Scan(Hive::User);
    }
    if (inotifyFd >= 0) close(inotifyFd);
}

void ChangeWatchList::Reset() {
    // Comes before the lock, because StopListener takes mutex_ itself and the mutex is not
    // recursive.
    StopListener();
    std::lock_guard lock(mutex_);
    for (auto& watch : watches_) Fire(*watch);
    watches_.clear();
}

// Holding the lock across the fork gives the child a list that no other thread was halfway through
// changing. Parent and child each unlock their own copy.
void ChangeWatchList::BeforeFork() { mutex_.lock(); }

void ChangeWatchList::AfterForkInParent() { mutex_.unlock(); }

void ChangeWatchList::AfterForkInChild() {
    // The watches and the listener belong to the parent's threads.
    for (auto& watch : watches_) watch->ownEvent = nullptr;
    watches_.clear();
    // Released, not destroyed: the thread object still looks joinable in the child, and its
    // destructor would end the process.
    if (ListenerThread()) (void)ListenerThread().release();
    if (stopFd_ >= 0) close(stopFd_);
    stopFd_ = -1;
    // With no owner recorded, the child's first Arm starts a listener of its own.
    listenerOwner_ = 0;
    mutex_.unlock();
}

}  // namespace mv::registry

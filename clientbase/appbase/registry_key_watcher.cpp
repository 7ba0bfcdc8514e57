/*
 * Watches one registry key on a thread of its own and calls the notifier after changes. Start
 * opens the key, and Launch builds a WatchState around it, arms the first notification and starts
 * the thread, which loops in Run until the stop event. The watcher itself holds only a pointer to
 * that state: moving hands it over, copying launches a second one, and Stop destroys it.
 */
#include "clientbase/appbase/registry_key_watcher.h"

#include <system_error>
#include <thread>

#include "platform/win32/sync.h"

namespace mv::client {

// Lives on the heap at a fixed address, because the thread keeps a raw pointer to it while the
// watcher may be moved.
struct RegistryKeyWatcher::WatchState {
    Notifier* notifier = nullptr;
    HKEY key = nullptr;
    bool watchSubtree = false;
    DWORD notifyFilter = 0;
    std::chrono::milliseconds period{kDefaultPeriod};
    HANDLE changeEvent = nullptr;
    HANDLE stopEvent = nullptr;
    std::thread thread;

    WatchState() = default;
    WatchState(const WatchState&) = delete;
    WatchState& operator=(const WatchState&) = delete;

    ~WatchState() {
        // The thread must be gone before the handles it waits on are closed. Joining also waits
        // out a KeyChanged call in progress, so the notifier has to live until then. If the launch
        // failed there is no thread, and only the handles are released.
        if (thread.joinable()) {
            SetEvent(stopEvent);
            thread.join();
        }
        if (key) RegCloseKey(key);
        if (changeEvent) CloseHandle(changeEvent);
        if (stopEvent) CloseHandle(stopEvent);
    }

    // Notifications are one-shot: armed before the owner may change anything
    // and again before the owner is told, so no change falls between two.
    void Arm() { RegNotifyChangeKeyValue(key, watchSubtree ? TRUE : FALSE, notifyFilter, changeEvent, TRUE); }

    void Run() {
        const HANDLE events[] = {changeEvent, stopEvent};
        const DWORD waitMs = static_cast<DWORD>(period.count());
        for (;;) {
            // When both events are set the lower index wins: a pending change is still reported,
            // and the stop event stays set for the next round.
            const DWORD woken = WaitForMultipleObjects(2, events, FALSE, waitMs);
            if (woken != WAIT_OBJECT_0 && woken != WAIT_TIMEOUT) return;  // the stop event, or the wait failed
            ResetEvent(changeEvent);
            Arm();
            // A timeout only arms again and tells nobody. The call runs on the watching thread, so
            // the notifier has to cope with that.
            if (woken == WAIT_OBJECT_0) notifier->KeyChanged();
        }
    }
};

RegistryKeyWatcher::RegistryKeyWatcher() = default;

RegistryKeyWatcher::~RegistryKeyWatcher() { Stop(); }

std::unique_ptr<RegistryKeyWatcher::WatchState> RegistryKeyWatcher::Launch(Notifier& notifier, HKEY key,
                                                                           bool watchSubtree, DWORD notifyFilter,
                                                                           std::chrono::milliseconds period) {
    auto state = std::make_unique<WatchState>();
    state->notifier = &notifier;
    state->key = key;  // owned from here on
    state->watchSubtree = watchSubtree;
    state->notifyFilter = notifyFilter;
    state->period = period;
    state->changeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    state->stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Throwing destroys the state, which closes the key and whichever event was created.
    if (!state->changeEvent || !state->stopEvent) throw E_FAIL;
    state->Arm();
    try {
        // The thread starts last, since Run reads the fields without a lock and they must be
        // complete by then.
        state->thread = std::thread([raw = state.get()] { raw->Run(); });
    } catch (const std::system_error&) {
        throw E_FAIL;
    }
    return state;
}

RegistryKeyWatcher RegistryKeyWatcher::Start(Notifier& notifier, HKEY root, const std::string& subKey,
                                             bool watchSubtree, DWORD notifyFilter, std::chrono::milliseconds period) {
    HKEY key = nullptr;
    // KEY_READ includes the right to be notified, which arming needs.
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) throw E_FAIL;
    RegistryKeyWatcher watcher;
    watcher.state_ = Launch(notifier, key, watchSubtree, notifyFilter, period);
    return watcher;
}

RegistryKeyWatcher::RegistryKeyWatcher(const RegistryKeyWatcher& other) { *this = other; }

RegistryKeyWatcher& RegistryKeyWatcher::operator=(const RegistryKeyWatcher& other) {
    if (this == &other) return *this;
    // The old watch ends before the new key is opened, so a failure below leaves this watcher
    // stopped.
    Stop();
    if (!other.state_) return *this;
    HKEY key = nullptr;
    // An empty subkey name opens a second handle to the same key, so each copy closes its own.
    // Both copies then report to the same notifier, and one change can bring two calls.
    if (RegOpenKeyExA(other.state_->key, "", 0, KEY_READ, &key) != ERROR_SUCCESS) throw E_FAIL;
    state_ = Launch(*other.state_->notifier, key, other.state_->watchSubtree, other.state_->notifyFilter,
                    other.state_->period);
    return *this;
}

RegistryKeyWatcher::RegistryKeyWatcher(RegistryKeyWatcher&& other) noexcept : state_(std::move(other.state_)) {}

RegistryKeyWatcher& RegistryKeyWatcher::operator=(RegistryKeyWatcher&& other) noexcept {
    // Without this test, moving a watcher onto itself would stop it.
    if (this != &other) {
        Stop();
        state_ = std::move(other.state_);
    }
    return *this;
}

// Returns once the thread has ended. Stopping again does nothing, and a stopped watcher can be
// assigned a new watch.
void RegistryKeyWatcher::Stop() { state_.reset(); }

}  // namespace mv::client

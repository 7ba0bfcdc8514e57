#pragma once
// Watches a registry key on a thread of its own and tells a notifier when
// something below it changes, whichever process made the change. The
// notification is re-armed after each change and at least once per period.

#include <chrono>
#include <memory>
#include <string>

#include "platform/win32/registry.h"

namespace mv::client {

class RegistryKeyWatcher {
public:
    class Notifier {
    public:
        // Runs on the watcher's thread: hand over to the owner's thread, never
        // touch its user interface here. Several changes may come as one call.
        virtual void KeyChanged() = 0;

    protected:
        ~Notifier() = default;
    };

    static constexpr std::chrono::milliseconds kDefaultPeriod{2500};

    // Watches nothing.
    RegistryKeyWatcher();
    // Stops the watch (as Stop).
    ~RegistryKeyWatcher();

    // A watcher of the sub-key below the root. The notifier is not owned and
    // must outlive the watch. Throws the HRESULT E_FAIL when the key cannot
    // be opened for reading or the thread cannot be started.
    static RegistryKeyWatcher Start(Notifier& notifier, HKEY root, const std::string& subKey, bool watchSubtree,
                                    DWORD notifyFilter, std::chrono::milliseconds period = kDefaultPeriod);

    // Stops the target's watch; then, when the source watches something,
    // gives the target its own watch of the same key (a second handle, the
    // same notifier, filter and period, a thread of its own). Throws E_FAIL
    // as Start does; the target then watches nothing.
    RegistryKeyWatcher(const RegistryKeyWatcher& other);
    RegistryKeyWatcher& operator=(const RegistryKeyWatcher& other);
    // Takes the source's watch over; the source then watches nothing.
    RegistryKeyWatcher(RegistryKeyWatcher&& other) noexcept;
    RegistryKeyWatcher& operator=(RegistryKeyWatcher&& other) noexcept;

    // Signals the thread to stop and waits for it (at most one period plus
    // the notifier's call), then closes the key. Idle afterwards.
    void Stop();

    bool IsWatching() const { return state_ != nullptr; }

private:
    struct WatchState;
    static std::unique_ptr<WatchState> Launch(Notifier& notifier, HKEY key, bool watchSubtree, DWORD notifyFilter,
                                              std::chrono::milliseconds period);

    std::unique_ptr<WatchState> state_;
};

}  // namespace mv::client

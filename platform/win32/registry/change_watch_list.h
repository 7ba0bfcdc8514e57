#pragma once
// The armed change notifications of the process. Each one fires once: when a
// change row of its file concerns it, when its key handle is closed, or when
// too many changes went by for it to tell. Changes of this process are
// scanned by the writer right after its commit; changes of other processes
// by a listener thread that wakes on the files' bells (inotify on the
// registry folder), with a slow poll behind it in case a wake-up is lost.

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/registry/root_key.h"
#include "platform/win32/types.h"

namespace mv::registry {

class ChangeWatchList {
public:
    static ChangeWatchList& Instance();

    struct Request {
        HKEY key = nullptr;
        Hive hive = Hive::Machine;
        std::string path;
        bool subtree = false;
        DWORD filter = 0;
        HANDLE event = nullptr;  // null: the caller waits in Wait
    };

    // Arms a notification; a second request on the same key handle and event
    // replaces the first (keeping the changes the first had not yet seen).
    // Returns a token to wait on for a request without an event. Throws
    // RegistryError when the file cannot be read.
    std::shared_ptr<void> Arm(const Request& request);
    // Blocks until the notification of the token fires.
    void Wait(const std::shared_ptr<void>& token);
    // Fires and removes every notification armed on the key handle.
    void Cancel(HKEY key);
    // Reads the changes of the file that came after what each notification
    // saw, and fires the ones they concern.
    void Scan(Hive hive);

    // Fires every notification and stops the listener (the registry moves).
    void Reset();

    void BeforeFork();
    void AfterForkInParent();
    void AfterForkInChild();

private:
    ChangeWatchList() = default;

    struct Watch;
    void Fire(Watch& watch);
    void EnsureListener();
    void Listen();
    void StopListener();

    std::mutex mutex_;
    std::list<std::shared_ptr<Watch>> watches_;
    std::thread listener_;
    int listenerOwner_ = 0;  // process id that runs the listener
    int stopFd_ = -1;
};

}  // namespace mv::registry

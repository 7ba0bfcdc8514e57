/*
 * Keeps one database per hive in a shared folder and gives access to it under a mutex for each
 * hive. Databases are opened on first use. A Transaction gathers hives as they are joined, holds
 * their locks until it ends, and commits or rolls them back together. After the locks are
 * released, changed hives are announced to other processes through a bell file and to this one
 * through ChangeWatchList. Fork handlers take the locks so that the child starts with usable
 * mutexes and no inherited connections.
 */
#include "platform/win32/registry/registry_store.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/win32/errors.h"
#include "platform/win32/registry/change_watch_list.h"
#include "platform/win32/registry/key_handles.h"
#include "platform/win32/registry/registry_error.h"

namespace mv::registry {

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset, and a relative XDG_CONFIG_HOME is passed over. With just
// HOME=/home/user the folder is /home/user/.config/merovance/registry.
fs::path DefaultFolder() {
    if (const char* folder = std::getenv("MEROVANCE_REGISTRY"); folder && *folder) return folder;
    fs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = fs::path(home) / ".config";
    else
        config = fs::temp_directory_path();
    return config / "merovance" / "registry";
}

const char* FileStem(Hive hive) { return hive == Hive::Machine ? "machine" : "user"; }

std::vector<SeedKey> Seed(Hive hive) {
    if (hive == Hive::Machine)
        return {{"hkcr", "HKEY_CLASSES_ROOT"}, {"hklm", "HKEY_LOCAL_MACHINE"}, {"hklm\\software", "Software"}};
    return {{"hkcu", "HKEY_CURRENT_USER"}, {"hkcu\\software", "Software"}};
}

}  // namespace

RegistryStore& RegistryStore::Instance() {
    // Never destroyed: watcher threads and late callers may use it at exit.
    static RegistryStore* store = [] {
        auto* made = new RegistryStore();
        pthread_atfork(&RegistryStore::BeforeFork, &RegistryStore::AfterForkInParent,
                       &RegistryStore::AfterForkInChild);
        return made;
    }();
    return *store;
}

RegistryStore::RegistryStore() : folder_(DefaultFolder()) {}

fs::path RegistryStore::Folder() const {
    std::lock_guard lock(folderMutex_);
    return folder_;
}

fs::path RegistryStore::BellFile(Hive hive) const { return Folder() / (std::string(FileStem(hive)) + ".bell"); }

void RegistryStore::MoveTo(const fs::path& folder) {
    ChangeWatchList::Instance().Reset();
    // Holding every slot stops hives from being opened while the folder changes. Slots are locked
    // before folderMutex_, as in BeforeFork and in Open, which reads the folder under its slot's
    // lock; another order could deadlock.
    for (Slot& slot : slots_) slot.mutex.lock();
    for (Slot& slot : slots_) slot.db.reset();
    {
        std::lock_guard lock(folderMutex_);
        folder_ = folder;
    }
    for (Slot& slot : slots_) slot.mutex.unlock();
}

// The caller must hold the slot's mutex, which guards slot.db.
HiveDatabase& RegistryStore::Open(Hive hive) {
    Slot& slot = slots_[static_cast<int>(hive)];
    if (slot.db) return *slot.db;
    const fs::path folder = Folder();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw RegistryError{static_cast<LONG>(ERROR_CANTOPEN),
                            "registry folder " + folder.string() + ": cannot create: " + error.message()};
    slot.db = std::make_unique<HiveDatabase>(folder / (std::string(FileStem(hive)) + ".db"), Seed(hive));
    return *slot.db;
}

void RegistryStore::Announce(Hive hive, bool changed) {
    if (!changed) return;
    // Other processes' watchers wake on the bell's change of time.
    const fs::path bell = BellFile(hive);
    // A null time means now. The call fails when the bell does not exist yet, and creating it then
    // serves as the change.
    if (utimensat(AT_FDCWD, bell.c_str(), nullptr, 0) != 0) {
        const int fd = open(bell.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    ChangeWatchList::Instance().Scan(hive);
}

RegistryStore::Transaction*& RegistryStore::Current() {
    thread_local Transaction* current = nullptr;
    return current;
}

// Transactions nest per thread: each remembers the one before it, and End puts that one back.
RegistryStore::Transaction::Transaction() : store_(Instance()), outer_(Current()) { Current() = this; }

RegistryStore::Transaction::~Transaction() {
    if (!ended_) End(false);
}

HiveDatabase& RegistryStore::Transaction::Join(Hive hive) {
    const int index = static_cast<int>(hive);
    Slot& slot = store_.slots_[index];
    if (locks_[index].owns_lock()) return *slot.db;
    std::unique_lock lock(slot.mutex);
    HiveDatabase& db = store_.Open(hive);
    db.BeginWrite();
    // Stored last, because an owned lock marks the hive as joined. If Open or BeginWrite throws,
    // the local lock is released and End passes over this hive.
    locks_[index] = std::move(lock);
    return db;
}

void RegistryStore::Transaction::Commit() { End(true); }

void RegistryStore::Transaction::End(bool commit) {
    // Set first, so that the destructor does not end the transaction again when this throws.
    ended_ = true;
    Current() = outer_;
    bool changed[kHiveCount] = {};
    std::optional<RegistryError> failure;
    for (int index = 0; index < kHiveCount; ++index) {
        if (!locks_[index].owns_lock()) continue;
        HiveDatabase& db = *store_.slots_[index].db;
        // Hives commit one after another. If the second fails, the first stays committed and is
        // still announced, later ones are rolled back, and the error is thrown at the end.
        if (commit && !failure) {
            try {
                changed[index] = db.Changed();
                db.Commit();
            } catch (const RegistryError& error) {
                changed[index] = false;
                failure = error;
            }
        } else {
            db.Rollback();
        }
        locks_[index].unlock();
    }
    for (int index = 0; index < kHiveCount; ++index) store_.Announce(static_cast<Hive>(index), changed[index]);
    if (failure) throw *failure;
}

// Only the forking thread lives on in the child, so a mutex held by another thread would stay
// locked there forever. Taking them all first prevents that.
void RegistryStore::BeforeFork() {
    ChangeWatchList::Instance().BeforeFork();
    KeyHandles::Instance().BeforeFork();
    for (Slot& slot : Instance().slots_) slot.mutex.lock();
    Instance().folderMutex_.lock();
}

void RegistryStore::AfterForkInParent() {
    Instance().folderMutex_.unlock();
    for (Slot& slot : Instance().slots_) slot.mutex.unlock();
    KeyHandles::Instance().AfterFork();
    ChangeWatchList::Instance().AfterForkInParent();
}

void RegistryStore::AfterForkInChild() {
    Instance().folderMutex_.unlock();
    // The parent's connections must not be used or closed by the child.
    for (Slot& slot : Instance().slots_) {
        // An emptied slot makes the child open its own connection on next use.
        if (slot.db) {
            slot.db->Abandon();
            slot.db.reset();
        }
        slot.mutex.unlock();
    }
    KeyHandles::Instance().AfterFork();
    ChangeWatchList::Instance().AfterForkInChild();
}

}  // namespace mv::registry

#pragma once
// The process's access to the registry files: one connection per file,
// opened on first use and shared by the threads of the process under a lock.
// Every access runs in a transaction; a write that changed something tells
// the key watchers of this process at once and rings the file's bell, which
// the watchers of other processes listen for.

#include <filesystem>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "platform/win32/registry/hive_database.h"
#include "platform/win32/registry/root_key.h"

namespace mv::registry {

class RegistryStore {
public:
    static RegistryStore& Instance();

    // Joins every registry call of the thread that makes it into one write
    // transaction per file, taken at the first use of the file, until
    // Commit; without Commit everything is rolled back. Watchers hear of the
    // changes after the commit.
    class Transaction {
    public:
        Transaction();
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        friend class RegistryStore;
        HiveDatabase& Join(Hive hive);
        void End(bool commit);

        RegistryStore& store_;
        Transaction* outer_;
        std::unique_lock<std::mutex> locks_[kHiveCount];
        bool ended_ = false;
    };

    std::filesystem::path Folder() const;
    std::filesystem::path BellFile(Hive hive) const;
    // Closes the files and uses those of another folder from now on.
    void MoveTo(const std::filesystem::path& folder);

    template <class Work>
    auto Read(Hive hive, Work&& work) {
        if (Transaction* transaction = Current()) return work(transaction->Join(hive));
        Slot& slot = slots_[static_cast<int>(hive)];
        std::lock_guard lock(slot.mutex);
        HiveDatabase& db = Open(hive);
        db.BeginRead();
        struct EndRead {
            HiveDatabase& db;
            ~EndRead() { db.Rollback(); }
        } end{db};
        return work(db);
    }

    template <class Work>
    auto Write(Hive hive, Work&& work) {
        if (Transaction* transaction = Current()) return work(transaction->Join(hive));
        bool changed = false;
        if constexpr (std::is_void_v<decltype(work(std::declval<HiveDatabase&>()))>) {
            WriteLocked(hive, changed, [&](HiveDatabase& db) { work(db); });
            Announce(hive, changed);
        } else {
            decltype(work(std::declval<HiveDatabase&>())) result{};
            WriteLocked(hive, changed, [&](HiveDatabase& db) { result = work(db); });
            Announce(hive, changed);
            return result;
        }
    }

private:
    RegistryStore();

    struct Slot {
        std::mutex mutex;
        std::unique_ptr<HiveDatabase> db;
    };

    template <class Work>
    void WriteLocked(Hive hive, bool& changed, Work&& work) {
        Slot& slot = slots_[static_cast<int>(hive)];
        std::lock_guard lock(slot.mutex);
        HiveDatabase& db = Open(hive);
        db.BeginWrite();
        try {
            work(db);
            changed = db.Changed();
            db.Commit();
        } catch (...) {
            db.Rollback();
            throw;
        }
    }

    HiveDatabase& Open(Hive hive);
    void Announce(Hive hive, bool changed);
    static Transaction*& Current();

    static void BeforeFork();
    static void AfterForkInParent();
    static void AfterForkInChild();

    mutable std::mutex folderMutex_;
    std::filesystem::path folder_;
    Slot slots_[kHiveCount];
};

}  // namespace mv::registry

#pragma once
// One registry file: an SQLite database that holds the keys and values of one
// or more root keys, and the log of changes that key watchers read. Callers
// serialise their use of one object; the database itself serialises
// processes (WAL journal, busy time-out, write transactions taken at once).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/registry.h"
#include "platform/win32/types.h"

struct sqlite3;

namespace mv::registry {

class SqliteStatement;

struct KeyRow {
    std::int64_t id = 0;
    std::string name;  // as created
    std::string path;  // folded, from the root; empty where the row was found by id or listed
    std::int64_t written = 0;
};

struct ValueRow {
    std::string name;  // as created
    DWORD type = 0;
    std::string data;  // the bytes as written
};

struct ChangeRow {
    std::int64_t sequence = 0;
    std::string path;
    DWORD filter = 0;  // REG_NOTIFY_CHANGE_* bits, plus kSubtreeRemoved
};

// Marks the change row of a removed key: it also concerns watchers of the
// keys below it.
inline constexpr DWORD kSubtreeRemoved = 0x10000;

// A key that a new file starts with.
struct SeedKey {
    std::string path;
    std::string name;
};

// The largest value data the store holds: SQLite's limit on one row, less
// room for the longest value name (twice, as written and folded).
std::uint64_t MaxValueSize();

class HiveDatabase {
public:
    // Opens the file, creating it (complete with the seed keys, parents
    // first) when it does not exist yet. An existing file that is not a
    // registry file, or is damaged, throws RegistryError and is left as it is.
    // A file of the first format, which stored every key's whole path, is
    // converted in place in one transaction. A file or folder that cannot be
    // written is opened for reading only; writes then fail with
    // ERROR_ACCESS_DENIED.
    HiveDatabase(const std::filesystem::path& file, const std::vector<SeedKey>& seed);
    ~HiveDatabase();
    HiveDatabase(const HiveDatabase&) = delete;
    HiveDatabase& operator=(const HiveDatabase&) = delete;

    // Gives up the connection without closing it: used in a forked child,
    // where the parent's connection must not be touched.
    void Abandon();

    void BeginRead();
    void BeginWrite();
    void Commit();
    void Rollback();
    // True when the running write transaction recorded a change.
    bool Changed() const { return changed_; }

    bool ReadOnly() const { return readOnly_; }

    // A key by its folded path, walked from its root one name at a time.
    std::optional<KeyRow> FindKey(std::string_view path);
    std::optional<KeyRow> FindKey(std::int64_t id);
    std::optional<KeyRow> FindChild(std::int64_t parent, std::string_view foldedName);
    std::int64_t AddKey(std::int64_t parent, std::string_view name, std::int64_t now);
    std::vector<KeyRow> Children(std::int64_t id);
    // Listing by index reads the key's names once and keeps them until the
    // file changes, so that a walk over all indexes costs one read.
    std::optional<KeyRow> ChildAt(std::int64_t id, DWORD index);
    bool HasChildren(std::int64_t id);
    void Touch(std::int64_t id, std::int64_t now);
    // Removes the key, every key below it and all their values.
    void RemoveSubtree(std::int64_t id);

    std::optional<ValueRow> FindValue(std::int64_t key, std::string_view foldedName);
    std::optional<ValueRow> ValueAt(std::int64_t key, DWORD index);
    std::vector<ValueRow> Values(std::int64_t key);
    // Writes a value; a value that exists keeps its name and its place.
    void PutValue(std::int64_t key, std::string_view name, DWORD type, std::string_view data);
    bool RemoveValue(std::int64_t key, std::string_view foldedName);
    void RemoveValues(std::int64_t key);

    void RecordChange(std::string_view path, DWORD filter);
    std::int64_t LastChange();
    std::int64_t OldestChange();
    std::vector<ChangeRow> ChangesAfter(std::int64_t sequence);

private:
    void Exec(const char* sql);
    // Changes whenever the file may have changed since a listing was read.
    std::int64_t ListingVersion();

    sqlite3* db_ = nullptr;
    bool readOnly_ = false;
    bool changed_ = false;
    // Counts this connection's writes; PRAGMA data_version counts the
    // commits of the others.
    std::int64_t writes_ = 0;
    struct Statements;
    std::unique_ptr<Statements> statements_;

    std::int64_t childrenKey_ = 0, childrenVersion_ = -1;
    std::vector<KeyRow> childrenList_;
    std::int64_t valuesKey_ = 0, valuesVersion_ = -1;
    std::vector<std::int64_t> valueIds_;
};


// Number of change rows kept; a watcher that falls further behind is told
// that something changed.
inline constexpr std::int64_t kKeptChanges = 4096;

}  // namespace mv::registry

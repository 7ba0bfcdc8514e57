/*
 * Carries out registry operations on keys and values reached through open handles. Apart from
 * closing, an operation resolves its handle to a KeyRef, tests the handle's access bits where it
 * asks for a right, and then runs a callback on the hive's database through RegistryStore's Read
 * or Write. The callback looks the key up again with Row, so a handle that outlived its key ends
 * in ERROR_KEY_DELETED. Callbacks that change something also move a write time and record change
 * rows by path, from which watchers learn of the change. Opening and creating end by adding a new
 * handle.
 */
#include "platform/win32/registry/key_operations.h"

#include <chrono>
#include <optional>
#include <utility>

#include "platform/win32/errors.h"
#include "platform/win32/registry.h"
#include "platform/win32/registry/change_watch_list.h"
#include "platform/win32/registry/key_handles.h"
#include "platform/win32/registry/key_path.h"
#include "platform/win32/registry/registry_error.h"
#include "platform/win32/registry/registry_store.h"

namespace mv::registry {

namespace {

// Besides the filter bits, the caller may ask for a notification that does
// not end with its thread; every notification here is of that kind.
constexpr DWORD kThreadAgnostic = 0x10000000;

[[noreturn]] void Fail(DWORD code, std::string text) { throw RegistryError{static_cast<LONG>(code), std::move(text)}; }

// The current time in FILETIME units, 100 ns steps counted from 1601. The clock counts from 1970,
// so one second after that epoch gives 1000000000 / 100 = 10000000 steps, plus the offset.
std::int64_t Now() {
    using namespace std::chrono;
    constexpr std::int64_t kFrom1601To1970 = 116444736000000000;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100 + kFrom1601To1970;
}

KeyRef Resolve(HKEY handle) {
    auto key = KeyHandles::Instance().Find(handle);
    if (!key) Fail(ERROR_INVALID_HANDLE, "registry: not an open key handle");
    return *key;
}

// Every bit of right must be in the handle's mask: a right made of two bits fails when the handle
// has one of them, which a plain non-zero test would let through.
void Require(const KeyRef& key, DWORD right) {
    if ((key.access & right) != right) Fail(ERROR_ACCESS_DENIED, "registry: the key was not opened for this access");
}

// The key row behind a handle, or ERROR_KEY_DELETED when it was deleted.
KeyRow Row(HiveDatabase& db, const KeyRef& key) {
    // A reference with id 0 has no stored row id and is found by its path instead. The path is
    // then taken from the handle, since callers build child paths and change rows from it.
    auto row = key.id ? db.FindKey(key.id) : db.FindKey(key.path);
    if (!row) Fail(ERROR_KEY_DELETED, "registry: the key was deleted");
    row->path = key.path;
    return *row;
}

// Length in UTF-16 units of a UTF-8 name, as the platform counts it.
std::size_t Utf16Length(std::string_view name) {
    // Continuation bytes (10xxxxxx) add nothing. The two bytes C3 A9 count as one unit; the four
    // bytes F0 9F 98 80 count one for the lead byte and one more for the second half of the pair,
    // so two.
    std::size_t units = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;  // a lead byte
        if (byte >= 0xF0) ++units;           // four bytes: a surrogate pair
    }
    return units;
}

// The number of keys below the root: "hklm" is 0 and "hklm\software" is 1.
std::size_t Depth(std::string_view path) {
    std::size_t depth = 0;
    for (const char c : path) depth += c == '\\';
    return depth;
}

void CheckKeyName(std::string_view name) {
    if (Utf16Length(name) > kMaxKeyNameLength)
        Fail(ERROR_INVALID_PARAMETER, "registry: a key name is longer than " + std::to_string(kMaxKeyNameLength) +
                                          " characters");
}

void CheckValueName(std::string_view name) {
    if (Utf16Length(name) > kMaxValueNameLength)
        Fail(ERROR_INVALID_PARAMETER, "registry: a value name is longer than " +
                                          std::to_string(kMaxValueNameLength) + " characters");
}

// The key named by subKey below the handle's key, with its parent (none for
// a root); ERROR_FILE_NOT_FOUND when there is no such key.
std::pair<std::optional<KeyRow>, KeyRow> Below(HiveDatabase& db, const KeyRef& key, std::string_view subKey) {
    // With an empty subKey the loop does not run and the handle's own key is the target. Its
    // parent must then come from its path, unless the reference has id 0 and so stands for a root.
    std::optional<KeyRow> parent;
    KeyRow current = Row(db, key);
    if (key.id != 0) parent = db.FindKey(ParentPath(key.path));
    for (const std::string& name : SplitSubKey(subKey)) {
        auto child = db.FindChild(current.id, Fold(name));
        if (!child) Fail(ERROR_FILE_NOT_FOUND, "registry: no such key");
        // The child's path is built before current is moved into parent, because the move takes
        // the path away.
        child->path = ChildPath(current.path, name);
        parent = std::move(current);
        current = std::move(*child);
    }
    return {std::move(parent), std::move(current)};
}

// Deletes a key with all below it and leaves two change rows: one on the parent, whose list of
// names changed, and one on the removed path, marked with kSubtreeRemoved for watchers at or under
// it. Must run inside a Write callback, with path being the folded path of id.
void Removed(HiveDatabase& db, std::int64_t parentId, std::int64_t id, std::string_view path, std::int64_t now) {
    const std::string parent = ParentPath(path);
    db.Touch(parentId, now);
    db.RemoveSubtree(id);
    db.RecordChange(parent, REG_NOTIFY_CHANGE_NAME);
    db.RecordChange(path, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET | kSubtreeRemoved);
}

}  // namespace

HKEY CreateKey(HKEY parent, std::string_view subKey, DWORD access, DWORD* disposition) {
    const KeyRef key = Resolve(parent);
    if (!subKey.empty() && subKey.front() == '\\') Fail(ERROR_BAD_PATHNAME, "registry: a sub-key may not begin with \\");
    const auto names = SplitSubKey(subKey);
    for (const std::string& name : names) CheckKeyName(name);
    // Counts the whole path, not just the new part: a handle at depth 3 with subKey "A\B" asks for
    // depth 5. Reaching the limit exactly is allowed.
    if (Depth(key.path) + names.size() > kMaxKeyDepth)
        Fail(ERROR_INVALID_PARAMETER,
             "registry: keys may not be nested more than " + std::to_string(kMaxKeyDepth) + " levels deep");
    // Most calls open a key that is there: a read finds it without a write.
    const std::optional<KeyRow> existing =
        RegistryStore::Instance().Read(key.hive, [&](HiveDatabase& db) -> std::optional<KeyRow> {
            KeyRow current = Row(db, key);
            for (const std::string& name : names) {
                auto child = db.FindChild(current.id, Fold(name));
                if (!child) return std::nullopt;
                child->path = ChildPath(current.path, name);
                current = std::move(*child);
            }
            return current;
        });
    // The handle gets the requested access mask unchanged; later calls test that mask with
    // Require.
    if (existing) {
        if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
        return KeyHandles::Instance().Add(KeyRef{key.hive, existing->id, existing->path, access});
    }
    bool created = false;
    const KeyRow row = RegistryStore::Instance().Write(key.hive, [&](HiveDatabase& db) {
        // The walk starts again from the handle's key, since another thread or process may have
        // created or deleted keys after the read. If the whole path has appeared meanwhile,
        // created stays false and the caller is told the key was opened.
        KeyRow current = Row(db, key);
        const std::int64_t now = Now();
        for (const std::string& name : names) {
            const std::string path = ChildPath(current.path, name);
            if (auto child = db.FindChild(current.id, Fold(name))) {
                current = *child;
                current.path = path;
                continue;
            }
            // Asked for just when a name is missing, so opening an existing key through this
            // function needs no right on the parent handle.
            Require(key, KEY_CREATE_SUB_KEY);
            const std::int64_t id = db.AddKey(current.id, name, now);
            // Each parent that gains a key has its write time moved, the ones made in this loop
            // included.
            db.Touch(current.id, now);
            // Only the key that existed can have watchers: the keys made
            // below it are new, so one change row tells every watcher.
            if (!created) db.RecordChange(current.path, REG_NOTIFY_CHANGE_NAME);
            current = KeyRow{id, name, path, now};
            created = true;
        }
        return current;
    });
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return KeyHandles::Instance().Add(KeyRef{key.hive, row.id, row.path, access});
}

// Unlike CreateKey, this accepts a leading backslash, because SplitSubKey drops the empty name
// before it. An empty subKey gives a second handle to the same key.
HKEY OpenKey(HKEY parent, std::string_view subKey, DWORD access) {
    const KeyRef key = Resolve(parent);
    const KeyRow row = RegistryStore::Instance().Read(key.hive, [&](HiveDatabase& db) {
        KeyRow current = Row(db, key);
        for (const std::string& name : SplitSubKey(subKey)) {
            auto child = db.FindChild(current.id, Fold(name));
            if (!child) Fail(ERROR_FILE_NOT_FOUND, "registry: no such key");
            child->path = ChildPath(current.path, name);
            current = std::move(*child);
        }
        return current;
    });
    return KeyHandles::Instance().Add(KeyRef{key.hive, row.id, row.path, access});
}

void CloseKey(HKEY key) {
    // Root handles are not in need of closing: closing one succeeds and leaves its watches alone.
    if (FindRoot(key)) return;
    // A handle that is not in the table stops here, before Cancel is reached.
    if (!KeyHandles::Instance().Remove(key)) Fail(ERROR_INVALID_HANDLE, "registry: not an open key handle");
    ChangeWatchList::Instance().Cancel(key);
}

ValueRow QueryValue(HKEY handle, std::string_view name) {
    const KeyRef key = Resolve(handle);
    Require(key, KEY_QUERY_VALUE);
    return RegistryStore::Instance().Read(key.hive, [&](HiveDatabase& db) {
        // The name is folded for the lookup, so "Path" and "PATH" find the same value.
        auto value = db.FindValue(Row(db, key).id, Fold(name));
        if (!value) Fail(ERROR_FILE_NOT_FOUND, "registry: no such value");
        return *value;
    });
}

void SetValue(HKEY handle, std::string_view name, DWORD type, std::string_view data) {
    const KeyRef key = Resolve(handle);
    Require(key, KEY_SET_VALUE);
    CheckValueName(name);
    // Measures the bytes as they will be stored. String data from an A function has already become
    // UTF-16 here and may be larger than what the caller passed.
    if (data.size() > MaxValueSize())
        Fail(ERROR_INVALID_PARAMETER, "registry: a value of " + std::to_string(data.size()) +
                                          " bytes is larger than the registry holds (" +
                                          std::to_string(MaxValueSize()) + " bytes)");
    RegistryStore::Instance().Write(key.hive, [&](HiveDatabase& db) {
        const KeyRow row = Row(db, key);
        // The name goes in with its own case, unlike in lookups and removals, which pass the
        // folded form.
        db.PutValue(row.id, name, type, data);
        db.Touch(row.id, Now());
        db.RecordChange(row.path, REG_NOTIFY_CHANGE_LAST_SET);
    });
}

void DeleteValue(HKEY handle, std::string_view name) {
    const KeyRef key = Resolve(handle);
    Require(key, KEY_SET_VALUE);
    RegistryStore::Instance().Write(key.hive, [&](HiveDatabase& db) {
        const KeyRow row = Row(db, key);
        // A missing value throws before Touch and RecordChange, so the key's time does not move
        // and watchers hear nothing.
        if (!db.RemoveValue(row.id, Fold(name))) Fail(ERROR_FILE_NOT_FOUND, "registry: no such value");
        db.Touch(row.id, Now());
        db.RecordChange(row.path, REG_NOTIFY_CHANGE_LAST_SET);
    });
}

void DeleteKey(HKEY handle, std::string_view subKey) {
    const KeyRef key = Resolve(handle);
    RegistryStore::Instance().Write(key.hive, [&](HiveDatabase& db) {
        const auto [parent, target] = Below(db, key, subKey);
        if (!parent) Fail(ERROR_ACCESS_DENIED, "registry: a root key cannot be deleted");
        // Values do not prevent deletion, sub-keys do; DeleteTree is the call that removes a key
        // together with its sub-keys.
        if (db.HasChildren(target.id)) Fail(ERROR_ACCESS_DENIED, "registry: the key has sub-keys");
        Removed(db, parent->id, target.id, target.path, Now());
    });
}

void DeleteTree(HKEY handle, const std::string* subKey) {
    const KeyRef key = Resolve(handle);
    RegistryStore::Instance().Write(key.hive, [&](HiveDatabase& db) {
        const KeyRow row = Row(db, key);
        const std::int64_t now = Now();
        // An empty string is not the same as null here: Below then returns the handle's key, which
        // is itself removed, while null keeps the key and clears its contents.
        if (subKey) {
            const auto [parent, target] = Below(db, key, *subKey);
            if (!parent) Fail(ERROR_ACCESS_DENIED, "registry: a root key cannot be deleted");
            Removed(db, parent->id, target.id, target.path, now);
            return;
        }
        // Each direct child is removed with its own subtree and gets its own pair of change rows,
        // all with the same time.
        for (const KeyRow& child : db.Children(row.id))
            Removed(db, row.id, child.id, ChildPath(row.path, child.name), now);
        // The value change is recorded just when there were values to remove, so watchers
        // filtering on values are not woken for nothing.
        if (!db.Values(row.id).empty()) {
            db.RemoveValues(row.id);
            db.RecordChange(row.path, REG_NOTIFY_CHANGE_LAST_SET);
        }
        db.Touch(row.id, now);
    });
}

// Each call is a separate Read, so keys added or removed between two calls may change what an
// index refers to.
std::optional<KeyRow> EnumKey(HKEY handle, DWORD index) {
    const KeyRef key = Resolve(handle);
    Require(key, KEY_ENUMERATE_SUB_KEYS);
    return RegistryStore::Instance().Read(key.hive,
                                          [&](HiveDatabase& db) { return db.ChildAt(Row(db, key).id, index); });
}

std::optional<ValueRow> EnumValue(HKEY handle, DWORD index) {
    const KeyRef key = Resolve(handle);
    Require(key, KEY_QUERY_VALUE);
    return RegistryStore::Instance().Read(key.hive,
                                          [&](HiveDatabase& db) { return db.ValueAt(Row(db, key).id, index); });
}

// Both lists and the write time come from one Read callback, after a single check that the key
// still exists.
KeyContents QueryContents(HKEY handle) {
    const KeyRef key = Resolve(handle);
    Require(key, KEY_QUERY_VALUE);
    return RegistryStore::Instance().Read(key.hive, [&](HiveDatabase& db) {
        const KeyRow row = Row(db, key);
        return KeyContents{db.Children(row.id), db.Values(row.id), row.written};
    });
}

std::int64_t QueryWriteTime(HKEY handle) {
    const KeyRef key = Resolve(handle);
    Require(key, KEY_QUERY_VALUE);
    return RegistryStore::Instance().Read(key.hive, [&](HiveDatabase& db) { return Row(db, key).written; });
}

void NotifyChange(HKEY handle, bool subtree, DWORD filter, HANDLE event, bool asynchronous) {
    const KeyRef key = Resolve(handle);
    // Removed before the range test below, which would refuse it as an unknown bit. 0x10000004
    // becomes 4 and is accepted; 0x10000000 alone becomes 0 and is refused.
    filter &= ~kThreadAgnostic;
    constexpr DWORD kAll = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES | REG_NOTIFY_CHANGE_LAST_SET |
                           REG_NOTIFY_CHANGE_SECURITY;
    if (filter == 0 || (filter & ~kAll) != 0) Fail(ERROR_INVALID_PARAMETER, "registry: bad notification filter");
    if (asynchronous && !event) Fail(ERROR_INVALID_PARAMETER, "registry: an asynchronous notification needs an event");
    Require(key, KEY_NOTIFY);
    // The row is not used: the read is there to throw ERROR_KEY_DELETED rather than arm a watch on
    // a key that is gone.
    RegistryStore::Instance().Read(key.hive, [&](HiveDatabase& db) { Row(db, key); });
    // A synchronous call drops the caller's event, as the wait below takes its place.
    ChangeWatchList::Request request{handle, key.hive, key.path, subtree, filter, asynchronous ? event : nullptr};
    auto token = ChangeWatchList::Instance().Arm(request);
    // Blocks the calling thread; an asynchronous call returns as soon as the watch is armed.
    if (!asynchronous) ChangeWatchList::Instance().Wait(token);
}

}  // namespace mv::registry

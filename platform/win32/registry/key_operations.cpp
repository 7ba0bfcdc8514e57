#include "platform/win32/registry/key_operations.h"

#include <chrono>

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

void Require(const KeyRef& key, DWORD right) {
    if ((key.access & right) != right) Fail(ERROR_ACCESS_DENIED, "registry: the key was not opened for this access");
}

// The key row behind a handle, or ERROR_KEY_DELETED when it was deleted.
KeyRow Row(HiveDatabase& db, const KeyRef& key) {
    auto row = key.id ? db.FindKey(key.id) : db.FindKey(key.path);
    if (!row) Fail(ERROR_KEY_DELETED, "registry: the key was deleted");
    return *row;
}

std::string PathBelow(const KeyRef& key, std::string_view subKey) {
    std::string path = key.path;
    for (const std::string& name : SplitSubKey(subKey)) path = ChildPath(path, name);
    return path;
}

void Removed(HiveDatabase& db, std::string_view path, std::int64_t now) {
    const std::string parent = ParentPath(path);
    if (auto parentRow = db.FindKey(parent)) db.Touch(parentRow->id, now);
    db.RemoveSubtree(path);
    db.RecordChange(parent, REG_NOTIFY_CHANGE_NAME);
    db.RecordChange(path, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET | kSubtreeRemoved);
}

}  // namespace

HKEY CreateKey(HKEY parent, std::string_view subKey, DWORD access, DWORD* disposition) {
    const KeyRef key = Resolve(parent);
    if (!subKey.empty() && subKey.front() == '\\') Fail(ERROR_BAD_PATHNAME, "registry: a sub-key may not begin with \\");
    const auto names = SplitSubKey(subKey);
    bool created = false;
    const KeyRow row = RegistryStore::Instance().Write(key.hive, [&](HiveDatabase& db) {
        KeyRow current = Row(db, key);
        const std::int64_t now = Now();
        for (const std::string& name : names) {
            const std::string path = ChildPath(current.path, name);
            if (auto child = db.FindKey(path)) {
                current = *child;
                continue;
            }
            Require(key, KEY_CREATE_SUB_KEY);
            const std::int64_t id = db.AddKey(current.id, name, path, now);
            db.Touch(current.id, now);
            db.RecordChange(current.path, REG_NOTIFY_CHANGE_NAME);
            current = KeyRow{id, name, path, now};
            created = true;
        }
        return current;
    });
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return KeyHandles::Instance().Add(KeyRef{key.hive, row.id, row.path, access});
}

HKEY OpenKey(HKEY parent, std::string_view subKey, DWORD access) {
    const KeyRef key = Resolve(parent);
    const KeyRow row = RegistryStore::Instance().Read(key.hive, [&](HiveDatabase& db) {
        const KeyRow current = Row(db, key);
        if (SplitSubKey(subKey).empty()) return current;
        auto found = db.FindKey(PathBelow(key, subKey));
        if (!found) Fail(ERROR_FILE_NOT_FOUND, "registry: no such key");
        return *found;
    });
    return KeyHandles::Instance().Add(KeyRef{key.hive, row.id, row.path, access});
}

void CloseKey(HKEY key) {
    if (FindRoot(key)) return;
    if (!KeyHandles::Instance().Remove(key)) Fail(ERROR_INVALID_HANDLE, "registry: not an open key handle");
    ChangeWatchList::Instance().Cancel(key);
}

ValueRow QueryValue(HKEY handle, std::string_view name) {
    const KeyRef key = Resolve(handle);
    Require(key, KEY_QUERY_VALUE);
    return RegistryStore::Instance().Read(key.hive, [&](HiveDatabase& db) {
        auto value = db.FindValue(Row(db, key).id, Fold(name));
        if (!value) Fail(ERROR_FILE_NOT_FOUND, "registry: no such value");
        return *value;
    });
}

void SetValue(HKEY handle, std::string_view name, DWORD type, std::string_view data) {
    const KeyRef key = Resolve(handle);
    Require(key, KEY_SET_VALUE);
    RegistryStore::Instance().Write(key.hive, [&](HiveDatabase& db) {
        const KeyRow row = Row(db, key);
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
        if (!db.RemoveValue(row.id, Fold(name))) Fail(ERROR_FILE_NOT_FOUND, "registry: no such value");
        db.Touch(row.id, Now());
        db.RecordChange(row.path, REG_NOTIFY_CHANGE_LAST_SET);
    });
}

void DeleteKey(HKEY handle, std::string_view subKey) {
    const KeyRef key = Resolve(handle);
    RegistryStore::Instance().Write(key.hive, [&](HiveDatabase& db) {
        Row(db, key);
        const std::string path = PathBelow(key, subKey);
        auto target = db.FindKey(path);
        if (!target) Fail(ERROR_FILE_NOT_FOUND, "registry: no such key");
        if (ParentPath(path).empty()) Fail(ERROR_ACCESS_DENIED, "registry: a root key cannot be deleted");
        if (db.HasChildren(target->id)) Fail(ERROR_ACCESS_DENIED, "registry: the key has sub-keys");
        Removed(db, path, Now());
    });
}

void DeleteTree(HKEY handle, const std::string* subKey) {
    const KeyRef key = Resolve(handle);
    RegistryStore::Instance().Write(key.hive, [&](HiveDatabase& db) {
        const KeyRow row = Row(db, key);
        const std::int64_t now = Now();
        if (subKey) {
            const std::string path = PathBelow(key, *subKey);
            if (!db.FindKey(path)) Fail(ERROR_FILE_NOT_FOUND, "registry: no such key");
            if (ParentPath(path).empty()) Fail(ERROR_ACCESS_DENIED, "registry: a root key cannot be deleted");
            Removed(db, path, now);
            return;
        }
        for (const KeyRow& child : db.Children(row.id)) Removed(db, child.path, now);
        if (!db.Values(row.id).empty()) {
            db.RemoveValues(row.id);
            db.RecordChange(row.path, REG_NOTIFY_CHANGE_LAST_SET);
        }
        db.Touch(row.id, now);
    });
}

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

KeyContents QueryContents(HKEY handle) {
    const KeyRef key = Resolve(handle);
    Require(key, KEY_QUERY_VALUE);
    return RegistryStore::Instance().Read(key.hive, [&](HiveDatabase& db) {
        const KeyRow row = Row(db, key);
        return KeyContents{db.Children(row.id), db.Values(row.id), row.written};
    });
}

void NotifyChange(HKEY handle, bool subtree, DWORD filter, HANDLE event, bool asynchronous) {
    const KeyRef key = Resolve(handle);
    filter &= ~kThreadAgnostic;
    constexpr DWORD kAll = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES | REG_NOTIFY_CHANGE_LAST_SET |
                           REG_NOTIFY_CHANGE_SECURITY;
    if (filter == 0 || (filter & ~kAll) != 0) Fail(ERROR_INVALID_PARAMETER, "registry: bad notification filter");
    if (asynchronous && !event) Fail(ERROR_INVALID_PARAMETER, "registry: an asynchronous notification needs an event");
    Require(key, KEY_NOTIFY);
    RegistryStore::Instance().Read(key.hive, [&](HiveDatabase& db) { Row(db, key); });
    ChangeWatchList::Request request{handle, key.hive, key.path, subtree, filter, asynchronous ? event : nullptr};
    auto token = ChangeWatchList::Instance().Arm(request);
    if (!asynchronous) ChangeWatchList::Instance().Wait(token);
}

}  // namespace mv::registry

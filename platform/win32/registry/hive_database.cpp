#include "platform/win32/registry/hive_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/win32/errors.h"
#include "platform/win32/registry/key_path.h"
#include "platform/win32/registry/registry_error.h"
#include "platform/win32/registry/sqlite_statement.h"

namespace mv::registry {

namespace fs = std::filesystem;

namespace {

// Marks our files ("MVRG"), so that another program's database is refused.
constexpr int kApplicationId = 0x4D565247;
constexpr int kFormatVersion = 1;
constexpr int kBusyTimeoutMs = 15000;

constexpr const char* kSchema = R"sql(
CREATE TABLE keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER,
    name TEXT NOT NULL,
    path TEXT NOT NULL UNIQUE,
    written INTEGER NOT NULL);
CREATE INDEX keys_by_parent ON keys(parent, path);
CREATE TABLE vals(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, folded));
CREATE TABLE changes(
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    path TEXT NOT NULL,
    filter INTEGER NOT NULL);
)sql";

void ExecOn(sqlite3* db, const char* sql, const char* what) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowSqliteError(db, rc, what);
}

sqlite3* OpenConnection(const fs::path& file, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string text = "registry file " + file.string() + ": cannot open: ";
        text += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw RegistryError{static_cast<LONG>(rc == SQLITE_NOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_CANTOPEN), text};
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

class Connection {
public:
    explicit Connection(sqlite3* db) : db_(db) {}
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return db_; }
    sqlite3* release() {
        sqlite3* db = db_;
        db_ = nullptr;
        return db;
    }

private:
    sqlite3* db_;
};

// Builds a complete new file under a temporary name and links it into place,
// so that no process ever sees a half-made registry, and an existing file
// (however damaged) is never replaced.
void CreateFile(const fs::path& file, const std::vector<SeedKey>& seed) {
    std::random_device random;
    const fs::path temporary = file.string() + ".new-" + std::to_string(getpid()) + "-" + std::to_string(random());
    {
        Connection db(OpenConnection(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        ExecOn(db.get(), "PRAGMA journal_mode=WAL", "cannot set up a new file");
        ExecOn(db.get(), "BEGIN", "cannot set up a new file");
        ExecOn(db.get(), kSchema, "cannot set up a new file");
        const std::string pragmas = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                    "; PRAGMA user_version=" + std::to_string(kFormatVersion);
        ExecOn(db.get(), pragmas.c_str(), "cannot set up a new file");
        SqliteStatement insert(db.get(), "INSERT INTO keys(parent, name, path, written) "
                                         "VALUES((SELECT id FROM keys WHERE path = ?1), ?2, ?3, 0)");
        for (const SeedKey& key : seed) {
            insert.Bind(1, ParentPath(key.path)).Bind(2, key.name).Bind(3, key.path);
            insert.Run();
        }
        ExecOn(db.get(), "COMMIT", "cannot set up a new file");
    }
    const int rc = link(temporary.c_str(), file.c_str());
    const int linkError = errno;
    unlink(temporary.c_str());
    if (rc != 0 && linkError != EEXIST)
        throw RegistryError{static_cast<LONG>(ERROR_CANTOPEN),
                            "registry file " + file.string() + ": cannot create: " + std::strerror(linkError)};
}

}  // namespace

struct HiveDatabase::Statements {
    explicit Statements(sqlite3* db)
        : keyByPath(db, "SELECT id, name, path, written FROM keys WHERE path = ?1"),
          keyById(db, "SELECT id, name, path, written FROM keys WHERE id = ?1"),
          addKey(db, "INSERT INTO keys(parent, name, path, written) VALUES(?1, ?2, ?3, ?4)"),
          children(db, "SELECT id, name, path, written FROM keys WHERE parent = ?1 ORDER BY path"),
          childAt(db, "SELECT id, name, path, written FROM keys WHERE parent = ?1 ORDER BY path LIMIT 1 OFFSET ?2"),
          hasChildren(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1"),
          touch(db, "UPDATE keys SET written = ?2 WHERE id = ?1"),
          removeSubtreeValues(db, "DELETE FROM vals WHERE key IN (SELECT id FROM keys WHERE path = ?1 "
                                  "OR (path >= ?2 AND path < ?3))"),
          removeSubtreeKeys(db, "DELETE FROM keys WHERE path = ?1 OR (path >= ?2 AND path < ?3)"),
          findValue(db, "SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2"),
          valueAt(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2"),
          values(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id"),
          putValue(db, "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                       "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data"),
          removeValue(db, "DELETE FROM vals WHERE key = ?1 AND folded = ?2"),
          removeValues(db, "DELETE FROM vals WHERE key = ?1"),
          recordChange(db, "INSERT INTO changes(path, filter) VALUES(?1, ?2)"),
          pruneChanges(db, "DELETE FROM changes WHERE seq <= ?1"),
          lastChange(db, "SELECT coalesce(max(seq), 0) FROM changes"),
          oldestChange(db, "SELECT coalesce(min(seq), 0) FROM changes"),
          changesAfter(db, "SELECT seq, path, filter FROM changes WHERE seq > ?1 ORDER BY seq") {}

    SqliteStatement keyByPath, keyById, addKey, children, childAt, hasChildren, touch;
    SqliteStatement removeSubtreeValues, removeSubtreeKeys;
    SqliteStatement findValue, valueAt, values, putValue, removeValue, removeValues;
    SqliteStatement recordChange, pruneChanges, lastChange, oldestChange, changesAfter;
};

namespace {

// Resets a statement however the reading of its rows ends.
class Use {
public:
    explicit Use(SqliteStatement& statement) : statement_(statement) {}
    ~Use() { statement_.Reset(); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    SqliteStatement* operator->() { return &statement_; }

private:
    SqliteStatement& statement_;
};

KeyRow ReadKey(SqliteStatement& s) {
    return KeyRow{s.Int(0), s.Text(1), s.Text(2), s.Int(3)};
}

ValueRow ReadValue(SqliteStatement& s) {
    return ValueRow{s.Text(0), static_cast<DWORD>(s.Int(1)), s.Blob(2)};
}

std::optional<KeyRow> OneKey(SqliteStatement& statement) {
    Use use(statement);
    if (!use->Step()) return std::nullopt;
    return ReadKey(statement);
}

std::optional<ValueRow> OneValue(SqliteStatement& statement) {
    Use use(statement);
    if (!use->Step()) return std::nullopt;
    return ReadValue(statement);
}

std::int64_t OneInt(SqliteStatement& statement) {
    Use use(statement);
    return use->Step() ? statement.Int(0) : 0;
}

}  // namespace

HiveDatabase::HiveDatabase(const fs::path& file, const std::vector<SeedKey>& seed) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) CreateFile(file, seed);
    Connection db(OpenConnection(file, SQLITE_OPEN_READWRITE));
    // The first read of the header tells a damaged or foreign file apart.
    SqliteStatement applicationId(db.get(), "PRAGMA application_id");
    SqliteStatement userVersion(db.get(), "PRAGMA user_version");
    const std::int64_t id = OneInt(applicationId);
    const std::int64_t version = OneInt(userVersion);
    if (id != kApplicationId)
        throw RegistryError{static_cast<LONG>(ERROR_REGISTRY_CORRUPT),
                            "registry file " + file.string() +
                                ": not a registry file, or damaged (it was left as it is)"};
    if (version != kFormatVersion)
        throw RegistryError{static_cast<LONG>(ERROR_BADDB), "registry file " + file.string() +
                                                                ": format version " + std::to_string(version) +
                                                                " is not supported"};
    ExecOn(db.get(), "PRAGMA synchronous=NORMAL", "cannot set up the connection");
    statements_ = std::make_unique<Statements>(db.get());
    db_ = db.release();
}

HiveDatabase::~HiveDatabase() {
    statements_.reset();
    if (db_) sqlite3_close(db_);
}

void HiveDatabase::Abandon() {
    (void)statements_.release();
    db_ = nullptr;
}

void HiveDatabase::Exec(const char* sql) { ExecOn(db_, sql, "transaction failed"); }

void HiveDatabase::BeginRead() { Exec("BEGIN"); }

void HiveDatabase::BeginWrite() {
    Exec("BEGIN IMMEDIATE");
    changed_ = false;
}

void HiveDatabase::Commit() {
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        ThrowSqliteError(db_, rc, "cannot save the change");
    }
}

void HiveDatabase::Rollback() {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    changed_ = false;
}

std::optional<KeyRow> HiveDatabase::FindKey(std::string_view path) {
    statements_->keyByPath.Bind(1, path);
    return OneKey(statements_->keyByPath);
}

std::optional<KeyRow> HiveDatabase::FindKey(std::int64_t id) {
    statements_->keyById.Bind(1, id);
    return OneKey(statements_->keyById);
}

std::int64_t HiveDatabase::AddKey(std::int64_t parent, std::string_view name, std::string_view path,
                                  std::int64_t now) {
    statements_->addKey.Bind(1, parent).Bind(2, name).Bind(3, path).Bind(4, now);
    statements_->addKey.Run();
    return sqlite3_last_insert_rowid(db_);
}

std::vector<KeyRow> HiveDatabase::Children(std::int64_t id) {
    std::vector<KeyRow> rows;
    Use use(statements_->children);
    use->Bind(1, id);
    while (use->Step()) rows.push_back(ReadKey(statements_->children));
    return rows;
}

std::optional<KeyRow> HiveDatabase::ChildAt(std::int64_t id, DWORD index) {
    statements_->childAt.Bind(1, id).Bind(2, static_cast<std::int64_t>(index));
    return OneKey(statements_->childAt);
}

bool HiveDatabase::HasChildren(std::int64_t id) {
    Use use(statements_->hasChildren);
    use->Bind(1, id);
    return use->Step();
}

void HiveDatabase::Touch(std::int64_t id, std::int64_t now) {
    statements_->touch.Bind(1, id).Bind(2, now);
    statements_->touch.Run();
}

void HiveDatabase::RemoveSubtree(std::string_view path) {
    const std::string first = std::string(path) + '\\';
    const std::string beyond = std::string(path) + static_cast<char>('\\' + 1);
    for (SqliteStatement* statement : {&statements_->removeSubtreeValues, &statements_->removeSubtreeKeys}) {
        statement->Bind(1, path).Bind(2, first).Bind(3, beyond);
        statement->Run();
    }
}

std::optional<ValueRow> HiveDatabase::FindValue(std::int64_t key, std::string_view foldedName) {
    statements_->findValue.Bind(1, key).Bind(2, foldedName);
    return OneValue(statements_->findValue);
}

std::optional<ValueRow> HiveDatabase::ValueAt(std::int64_t key, DWORD index) {
    statements_->valueAt.Bind(1, key).Bind(2, static_cast<std::int64_t>(index));
    return OneValue(statements_->valueAt);
}

std::vector<ValueRow> HiveDatabase::Values(std::int64_t key) {
    std::vector<ValueRow> rows;
    Use use(statements_->values);
    use->Bind(1, key);
    while (use->Step()) rows.push_back(ReadValue(statements_->values));
    return rows;
}

void HiveDatabase::PutValue(std::int64_t key, std::string_view name, DWORD type, std::string_view data) {
    statements_->putValue.Bind(1, key).Bind(2, name).Bind(3, Fold(name)).Bind(4, static_cast<std::int64_t>(type));
    statements_->putValue.BindBlob(5, data);
    statements_->putValue.Run();
}

bool HiveDatabase::RemoveValue(std::int64_t key, std::string_view foldedName) {
    statements_->removeValue.Bind(1, key).Bind(2, foldedName);
    statements_->removeValue.Run();
    return sqlite3_changes(db_) > 0;
}

void HiveDatabase::RemoveValues(std::int64_t key) {
    statements_->removeValues.Bind(1, key);
    statements_->removeValues.Run();
}

void HiveDatabase::RecordChange(std::string_view path, DWORD filter) {
    statements_->recordChange.Bind(1, path).Bind(2, static_cast<std::int64_t>(filter));
    statements_->recordChange.Run();
    const std::int64_t sequence = sqlite3_last_insert_rowid(db_);
    if (sequence % 64 == 0) {
        statements_->pruneChanges.Bind(1, sequence - kKeptChanges);
        statements_->pruneChanges.Run();
    }
    changed_ = true;
}

std::int64_t HiveDatabase::LastChange() { return OneInt(statements_->lastChange); }

std::int64_t HiveDatabase::OldestChange() { return OneInt(statements_->oldestChange); }

std::vector<ChangeRow> HiveDatabase::ChangesAfter(std::int64_t sequence) {
    std::vector<ChangeRow> rows;
    Use use(statements_->changesAfter);
    use->Bind(1, sequence);
    while (use->Step())
        rows.push_back(ChangeRow{statements_->changesAfter.Int(0), statements_->changesAfter.Text(1),
                                 static_cast<DWORD>(statements_->changesAfter.Int(2))});
    return rows;
}

}  // namespace mv::registry

/*
 * Stores registry keys and values in one SQLite file and logs changes to them for watchers. The
 * constructor cleans up leftovers, creates or converts the file, checks its header and only then
 * prepares the statements that the other methods bind and run. Keys form a tree of rows linked by
 * parent id, with 0 above the roots, and lookups compare folded names. Callers bracket work with
 * BeginRead or BeginWrite and end it with Commit or Rollback. Index listings are cached and
 * checked against a version that moves with this connection's writes and with other connections'
 * commits.
 */
#include "platform/win32/registry/hive_database.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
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
// 1: every key stored its whole folded path (deep keys cost quadratic space);
// 2: every key stores its parent and its own folded name.
constexpr int kFormatVersion = 2;
// How long SQLite keeps retrying when another connection holds a lock, 15 seconds, before a call
// fails as busy.
constexpr int kBusyTimeoutMs = 15000;

// A root has parent 0 rather than NULL, because UNIQUE treats NULLs as distinct and would let the
// same root in twice. AUTOINCREMENT keeps the id of a deleted key from being given out again,
// which open handles rely on.
constexpr const char* kKeysTable = R"sql(
CREATE TABLE keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    written INTEGER NOT NULL,
    UNIQUE(parent, folded));
)sql";

// No foreign key ties vals to keys, so whoever deletes a key must delete its values too, as
// RemoveSubtree does. The id of a value also fixes its place in listings.
constexpr const char* kOtherTables = R"sql(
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

// Room in a row for the value's name, as written and folded (UTF-8).
constexpr std::uint64_t kValueNameRoom = 2 * 3 * (kMaxValueNameLength + 1);

// Runs one or more statements separated by semicolons and stops at the first that fails. The error
// is thrown at once, while the connection still holds its message.
void ExecOn(sqlite3* db, const char* sql, const char* what) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowSqliteError(db, rc, what);
}

// Returns a connection that the caller must close. Opening does not yet read the file, so damage
// shows only at the first query.
sqlite3* OpenConnection(const fs::path& file, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.string().c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string text = "registry file " + file.string() + ": cannot open: ";
        // SQLite usually hands back a connection even when opening fails, and it holds the
        // detailed message, so the text is taken before the close. Without a connection only the
        // general text for the code is left.
        text += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw RegistryError{static_cast<LONG>(rc == SQLITE_NOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_CANTOPEN), text};
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

// Owns a connection until release() hands it on. After that the destructor closes a null pointer,
// which SQLite ignores.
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

// Removes a file with the journal files SQLite may have left beside it.
void RemoveWithJournals(const fs::path& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((file.string() + suffix).c_str());
}

// Temporary files of creations that a killed process left behind: those of
// processes that are gone.
void RemoveStaleTemporaries(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".new-";
    std::error_code error;
    for (fs::directory_iterator entry(file.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        // For a file "reg", the name "reg.new-4711-99" leaves "4711-99", so the dash is at 4 and
        // the process id is 4711. Journal files such as "reg.new-4711-99-wal" parse the same way
        // and go as entries of their own.
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos) continue;
        pid_t pid = 0;
        const auto [end_, parsed] = std::from_chars(rest.data(), rest.data() + dash, pid);
        // The digits must fill the whole part before the dash. Zero and negative numbers are
        // refused because kill would take them for process groups.
        if (parsed != std::errc() || end_ != rest.data() + dash || pid <= 0) continue;
        // Signal 0 sends nothing and only tests for the process. Failure with EPERM means that it
        // exists under another user, so only ESRCH lets the file go.
        if (kill(pid, 0) != 0 && errno == ESRCH) unlink(entry->path().c_str());
    }
}

// The last folded name of a path: a root's stored name ("HKEY_CLASSES_ROOT")
// is not what its path says ("hkcr").
std::string LastName(std::string_view path) {
    const auto slash = path.rfind('\\');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Expects parents before their children: each new id is kept under its path for the keys that
// follow. A seed whose parent has not been inserted makes ids.at throw, which ends the creation.
void InsertSeed(sqlite3* db, const std::vector<SeedKey>& seed) {
    SqliteStatement insert(db, "INSERT INTO keys(parent, name, folded, written) VALUES(?1, ?2, ?3, 0)");
    std::map<std::string, std::int64_t> ids;
    for (const SeedKey& key : seed) {
        const std::string parent = ParentPath(key.path);
        const std::int64_t parentId = parent.empty() ? 0 : ids.at(parent);
        insert.Bind(1, parentId).Bind(2, key.name).Bind(3, LastName(key.path));
        insert.Run();
        ids[key.path] = sqlite3_last_insert_rowid(db);
    }
}

// Builds a complete new file under a temporary name and links it into place,
// so that no process ever sees a half-made registry, and an existing file
// (however damaged) is never replaced. The temporary file goes however the
// creation ends, short of the process being killed: those are removed when
// the file is next opened for writing.
void CreateFile(const fs::path& file, const std::vector<SeedKey>& seed) {
    std::random_device random;
    // The temporary file lies beside the final one because a hard link cannot cross file systems.
    // The process id lets a later cleanup see whether the creator still runs, and the random part
    // keeps creations within one process apart.
    const fs::path temporary = file.string() + ".new-" + std::to_string(getpid()) + "-" + std::to_string(random());
    struct Remove {
        const fs::path& file;
        ~Remove() { RemoveWithJournals(file); }
    } remove{temporary};
    {
        Connection db(OpenConnection(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        // The journal mode cannot be switched to WAL inside a transaction, so this comes before
        // BEGIN. The mode is stored in the file, and later connections find it there.
        ExecOn(db.get(), "PRAGMA journal_mode=WAL", "cannot set up a new file");
        ExecOn(db.get(), "BEGIN", "cannot set up a new file");
        ExecOn(db.get(), kKeysTable, "cannot set up a new file");
        ExecOn(db.get(), kOtherTables, "cannot set up a new file");
        const std::string pragmas = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                    "; PRAGMA user_version=" + std::to_string(kFormatVersion);
        ExecOn(db.get(), pragmas.c_str(), "cannot set up a new file");
        InsertSeed(db.get(), seed);
        // The block ends after this so that the connection is closed before the link is made.
        // Closing the last connection moves the WAL content into the main file; linked earlier,
        // the file could lack its tables, since the journal keeps the temporary name.
        ExecOn(db.get(), "COMMIT", "cannot set up a new file");
    }
    // Unlike rename, link fails when the name is taken. On success both names lead to the same
    // file, so removing the temporary name leaves the registry in place.
    const int rc = link(temporary.c_str(), file.c_str());
    const int linkError = errno;
    // EEXIST means that another creator was first. That is no error: the constructor goes on to
    // open the other's file.
    if (rc != 0 && linkError != EEXIST)
        throw RegistryError{static_cast<LONG>(linkError == ENOSPC ? ERROR_DISK_FULL : ERROR_CANTOPEN),
                            "registry file " + file.string() + ": cannot create: " + std::strerror(linkError)};
}

// Whether this process may write the file and make the journal files beside it.
bool Writable(const fs::path& file) {
    return access(file.c_str(), W_OK) == 0 && access(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                                                      W_OK | X_OK) == 0;
}

// A file in a folder nobody here may write, with no journal of changes
// beside it: nothing can change it, and SQLite need not (and, without its
// shared-memory file, cannot) watch for changes.
bool Unchangeable(const fs::path& file) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code error;
    // A "-wal" file may hold committed changes that are not in the main file yet, and an immutable
    // connection would not see them.
    return access(folder.c_str(), W_OK) != 0 && !fs::exists(file.string() + "-wal", error);
}

// Builds a URI that makes SQLite skip locking and change detection. In a URI, '%' starts an
// escape, '?' the parameters and '#' a fragment, so these are escaped within the path: '#' is
// 0x23, and "a#1" becomes "a%231".
std::string ImmutableUri(const fs::path& file) {
    std::string uri = "file:";
    for (const char c : fs::absolute(file).string()) {
        if (c == '%' || c == '?' || c == '#') {
            static const char digits[] = "0123456789ABCDEF";
            uri += '%';
            uri += digits[static_cast<unsigned char>(c) >> 4];
            uri += digits[static_cast<unsigned char>(c) & 15];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

// Prepares its statement for a single use, since it runs before the shared statements exist. A
// query without a row reads as 0.
std::int64_t ReadInt(sqlite3* db, const char* sql) {
    SqliteStatement statement(db, sql);
    const std::int64_t value = statement.Step() ? statement.Int(0) : 0;
    statement.Reset();
    return value;
}

// Converts a file of the first format in one transaction: keys keep their ids
// (values and open handles name them) and the numbering goes on where it was.
void ConvertFirstFormat(sqlite3* db) {
    ExecOn(db, "BEGIN IMMEDIATE", "cannot convert the file");
    try {
        // Asked again under the write lock: another process may have converted the file while this
        // one waited in BEGIN IMMEDIATE. The work is then skipped and the empty transaction
        // committed.
        if (ReadInt(db, "PRAGMA user_version") == 1) {
            // Read before the rename, which carries the counter over to keys_1, where the DROP
            // later deletes it.
            const std::int64_t sequence = ReadInt(db, "SELECT coalesce(max(seq), 0) FROM sqlite_sequence "
                                                      "WHERE name = 'keys'");
            ExecOn(db, "ALTER TABLE keys RENAME TO keys_1; DROP INDEX IF EXISTS keys_by_parent",
                   "cannot convert the file");
            ExecOn(db, kKeysTable, "cannot convert the file");
            {
                // A root's NULL parent becomes 0. The folded name is the last part of the old
                // path, so "hkcr\txt" gives "txt".
                SqliteStatement rows(db, "SELECT id, coalesce(parent, 0), name, written, path FROM keys_1");
                SqliteStatement insert(db, "INSERT INTO keys(id, parent, name, folded, written) "
                                           "VALUES(?1, ?2, ?3, ?4, ?5)");
                while (rows.Step()) {
                    insert.Bind(1, rows.Int(0)).Bind(2, rows.Int(1)).Bind(3, rows.Text(2)).Bind(4, LastName(rows.Text(4)));
                    insert.Bind(5, rows.Int(3));
                    insert.Run();
                }
                // DROP TABLE fails as locked while a query on the table is still active, so the
                // reading has to end first.
                rows.Reset();
            }
            ExecOn(db, "DROP TABLE keys_1", "cannot convert the file");
            // Copying sets the new counter only to the highest surviving id. If 90 was the last id
            // given out and 70 is the highest left, the next key would get 71, which an old handle
            // may still name; raising the counter to 90 makes it 91.
            const std::string bump = "UPDATE sqlite_sequence SET seq = max(seq, " + std::to_string(sequence) +
                                     ") WHERE name = 'keys'; PRAGMA user_version=" + std::to_string(kFormatVersion);
            ExecOn(db, bump.c_str(), "cannot convert the file");
        }
        ExecOn(db, "COMMIT", "cannot convert the file");
    } catch (...) {
        // Some errors make SQLite roll back by itself, and a further ROLLBACK would then fail. Its
        // result is ignored so that the first error is the one rethrown.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace

// PutValue checks against this before binding, so that an oversized value fails with a registry
// error that names both sizes instead of an SQLite error.
std::uint64_t MaxValueSize() {
    // SQLite's default limit on a string, a blob and a row.
    constexpr std::uint64_t kRowLimit = 1000000000;
    return kRowLimit - kValueNameRoom;
}

// Statements prepared once per connection. Preparing checks them against the tables, so this can
// be built only on a file of the current format. Subkeys are listed by folded name and values by
// id, that is, in the order they were first written.
struct HiveDatabase::Statements {
    explicit Statements(sqlite3* db)
        : keyById(db, "SELECT id, name, written FROM keys WHERE id = ?1"),
          child(db, "SELECT id, name, written FROM keys WHERE parent = ?1 AND folded = ?2"),
          addKey(db, "INSERT INTO keys(parent, name, folded, written) VALUES(?1, ?2, ?3, ?4)"),
          children(db, "SELECT id, name, written FROM keys WHERE parent = ?1 ORDER BY folded"),
          hasChildren(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1"),
          touch(db, "UPDATE keys SET written = ?2 WHERE id = ?1"),
          removeSubtreeValues(db, "WITH RECURSIVE below(id) AS (VALUES(?1) UNION ALL "
                                  "SELECT keys.id FROM keys JOIN below ON keys.parent = below.id) "
                                  "DELETE FROM vals WHERE key IN below"),
          removeSubtreeKeys(db, "WITH RECURSIVE below(id) AS (VALUES(?1) UNION ALL "
                                "SELECT keys.id FROM keys JOIN below ON keys.parent = below.id) "
                                "DELETE FROM keys WHERE id IN below"),
          findValue(db, "SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2"),
          valueIds(db, "SELECT id FROM vals WHERE key = ?1 ORDER BY id"),
          valueById(db, "SELECT name, type, data FROM vals WHERE id = ?1"),
          values(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id"),
          putValue(db, "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                       "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data"),
          removeValue(db, "DELETE FROM vals WHERE key = ?1 AND folded = ?2"),
          removeValues(db, "DELETE FROM vals WHERE key = ?1"),
          recordChange(db, "INSERT INTO changes(path, filter) VALUES(?1, ?2)"),
          pruneChanges(db, "DELETE FROM changes WHERE seq <= ?1"),
          lastChange(db, "SELECT coalesce(max(seq), 0) FROM changes"),
          oldestChange(db, "SELECT coalesce(min(seq), 0) FROM changes"),
          changesAfter(db, "SELECT seq, path, filter FROM changes WHERE seq > ?1 ORDER BY seq"),
          dataVersion(db, "PRAGMA data_version"),
          beginRead(db, "BEGIN"),
          rollback(db, "ROLLBACK") {}

    SqliteStatement keyById, child, addKey, children, hasChildren, touch;
    // Both walk down the keys table from ?1 by parent links, the starting key included.
    SqliteStatement removeSubtreeValues, removeSubtreeKeys;
    SqliteStatement findValue, valueIds, valueById, values, putValue, removeValue, removeValues;
    SqliteStatement recordChange, pruneChanges, lastChange, oldestChange, changesAfter, dataVersion;
    // Kept prepared: every registry call begins and ends a transaction.
    SqliteStatement beginRead, rollback;
};

namespace {

// Resets a statement however the reading of its rows ends.
class Use {
public:
    explicit Use(SqliteStatement& statement) : statement_(statement) {}
    // A statement left in the middle of its rows would refuse new bindings at its next use and
    // could hold its read transaction open.
    ~Use() { statement_.Reset(); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    SqliteStatement* operator->() { return &statement_; }

private:
    SqliteStatement& statement_;
};

// Needs the column order id, name, written, which keyById, child and children share. The path
// stays empty.
KeyRow ReadKey(SqliteStatement& s) { return KeyRow{s.Int(0), s.Text(1), std::string(), s.Int(2)}; }

// Needs the column order name, type, data, which findValue, valueById and values share.
ValueRow ReadValue(SqliteStatement& s) {
    return ValueRow{s.Text(0), static_cast<DWORD>(s.Int(1)), s.Blob(2)};
}

// The caller binds the parameters first. The row is copied into the result before Use resets the
// statement, after which its column data would be gone.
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
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (access(folder.c_str(), W_OK | X_OK) == 0) RemoveStaleTemporaries(file);
    // symlink_status does not follow links, so a dangling link counts as existing. No file is
    // created for it, and the opening below reports the failure.
    if (!fs::exists(fs::symlink_status(file, error))) CreateFile(file, seed);
    readOnly_ = !Writable(file);
    // Closes the connection if anything below throws, since the destructor does not run for an
    // object whose constructor failed.
    Connection db(readOnly_ && Unchangeable(file)
                      ? OpenConnection(ImmutableUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)
                      : OpenConnection(file, readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE));
    // The first read of the header tells a damaged or foreign file apart.
    const std::int64_t id = ReadInt(db.get(), "PRAGMA application_id");
    std::int64_t version = ReadInt(db.get(), "PRAGMA user_version");
    // Checked before the version, because in another program's database user_version can be any
    // number.
    if (id != kApplicationId)
        throw RegistryError{static_cast<LONG>(ERROR_REGISTRY_CORRUPT),
                            "registry file " + file.string() +
                                ": not a registry file, or damaged (it was left as it is)"};
    if (version == 1 && readOnly_)
        throw RegistryError{static_cast<LONG>(ERROR_ACCESS_DENIED),
                            "registry file " + file.string() +
                                ": it has the first format, and cannot be converted while it is read-only"};
    if (version == 1) {
        ConvertFirstFormat(db.get());
        // Read back from the file, as this process or another may have done the conversion.
        version = ReadInt(db.get(), "PRAGMA user_version");
    }
    if (version != kFormatVersion)
        throw RegistryError{static_cast<LONG>(ERROR_BADDB), "registry file " + file.string() +
                                                                ": format version " + std::to_string(version) +
                                                                " is not supported"};
    // Set on each opening because SQLite does not store it in the file. In WAL mode NORMAL skips
    // the sync at each commit: a power cut may lose the latest commits but does not damage the
    // file.
    if (!readOnly_) ExecOn(db.get(), "PRAGMA synchronous=NORMAL", "cannot set up the connection");
    // Handed over last: once the statements stand, nothing more can throw before db_ takes the
    // connection.
    statements_ = std::make_unique<Statements>(db.get());
    db_ = db.release();
}

HiveDatabase::~HiveDatabase() {
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // prepared statements.
    statements_.reset();
    if (db_) sqlite3_close(db_);
}

// The statements are leaked on purpose, since finalizing them would touch the connection.
// Afterwards the object can only be destroyed: the query methods would use a null pointer.
void HiveDatabase::Abandon() {
    (void)statements_.release();
    db_ = nullptr;
}

void HiveDatabase::Exec(const char* sql) { ExecOn(db_, sql, "transaction failed"); }

// A plain BEGIN takes no lock yet. The snapshot is fixed by the first query after it, and later
// queries in the transaction see that same state.
void HiveDatabase::BeginRead() { statements_->beginRead.Run(); }

void HiveDatabase::BeginWrite() {
    if (readOnly_) {
        const char* file = sqlite3_db_filename(db_, "main");
        throw RegistryError{static_cast<LONG>(ERROR_ACCESS_DENIED),
                            std::string("registry file ") + (file ? file : "") + ": read-only, it cannot be changed"};
    }
    // Takes the write lock at once. A transaction that started by reading could fail as busy at
    // its first write, without any waiting, if another process had committed in between.
    Exec("BEGIN IMMEDIATE");
    // Makes the listings cached before this transaction count as outdated.
    ++writes_;
    changed_ = false;
}

void HiveDatabase::Commit() {
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // The commit's own error, before a rollback can replace its message.
        const std::string message = sqlite3_errmsg(db_);
        // A failed COMMIT, a busy one for instance, can leave the transaction open, and the next
        // BEGIN would then fail.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        ThrowSqliteError(db_, rc, "cannot save the change", message);
    }
}

void HiveDatabase::Rollback() {
    changed_ = false;
    // No transaction is open, either because none was begun or because SQLite already ended it
    // after an error.
    if (sqlite3_get_autocommit(db_)) return;
    try {
        statements_->rollback.Run();
    } catch (const RegistryError&) {
        // Not reported: the caller is ending the transaction anyway, often on an error of its own.
    }
}

// Expects a folded path. For "hkcr\txt" the first round looks for "hkcr" under parent 0, the
// second for "txt" under the id just found. A missing name at any level ends the walk with
// nullopt.
std::optional<KeyRow> HiveDatabase::FindKey(std::string_view path) {
    std::optional<KeyRow> row;
    std::int64_t parent = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        row = FindChild(parent, path.substr(start, end - start));
        if (!row) return std::nullopt;
        if (end == path.size()) break;
        parent = row->id;
        start = end + 1;
    }
    row->path = std::string(path);
    return row;
}

std::optional<KeyRow> HiveDatabase::FindKey(std::int64_t id) {
    statements_->keyById.Bind(1, id);
    return OneKey(statements_->keyById);
}

std::optional<KeyRow> HiveDatabase::FindChild(std::int64_t parent, std::string_view foldedName) {
    statements_->child.Bind(1, parent).Bind(2, foldedName);
    return OneKey(statements_->child);
}

// A name that folds like an existing sibling's violates UNIQUE(parent, folded), so callers look
// for the key first. The new id must be read before any other insert, such as the one in
// RecordChange, replaces it.
std::int64_t HiveDatabase::AddKey(std::int64_t parent, std::string_view name, std::int64_t now) {
    ++writes_;
    statements_->addKey.Bind(1, parent).Bind(2, name).Bind(3, Fold(name)).Bind(4, now);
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

// Puts data_version in the upper half and writes_ in the lower: 3 and 5 give 3 * 2^32 + 5 =
// 12884901893. Neither is negative, so the result does not meet the -1 that marks an empty cache.
std::int64_t HiveDatabase::ListingVersion() {
    // Other connections' commits move data_version; this one's move writes_.
    return (OneInt(statements_->dataVersion) << 32) ^ writes_;
}

// Keeps the list of one key at a time, so walks that alternate between two keys read it anew at
// each switch. An index past the end gives nullopt, which is how an enumeration finds its end.
std::optional<KeyRow> HiveDatabase::ChildAt(std::int64_t id, DWORD index) {
    const std::int64_t version = ListingVersion();
    if (childrenKey_ != id || childrenVersion_ != version) {
        childrenVersion_ = -1;  // until the list is whole
        childrenList_ = Children(id);
        childrenKey_ = id;
        childrenVersion_ = version;
    }
    if (index >= childrenList_.size()) return std::nullopt;
    return childrenList_[index];
}

bool HiveDatabase::HasChildren(std::int64_t id) {
    Use use(statements_->hasChildren);
    use->Bind(1, id);
    return use->Step();
}

// An id that no longer exists matches no row and is no error.
void HiveDatabase::Touch(std::int64_t id, std::int64_t now) {
    ++writes_;
    statements_->touch.Bind(1, id).Bind(2, now);
    statements_->touch.Run();
}

void HiveDatabase::RemoveSubtree(std::int64_t id) {
    ++writes_;
    // Values go first: their statement finds the subtree through the key rows, which the second
    // one deletes.
    for (SqliteStatement* statement : {&statements_->removeSubtreeValues, &statements_->removeSubtreeKeys}) {
        statement->Bind(1, id);
        statement->Run();
    }
}

std::optional<ValueRow> HiveDatabase::FindValue(std::int64_t key, std::string_view foldedName) {
    statements_->findValue.Bind(1, key).Bind(2, foldedName);
    return OneValue(statements_->findValue);
}

// Caches only the ids, not the rows as ChildAt does, because value data can be large. The data is
// read for the one value asked for.
std::optional<ValueRow> HiveDatabase::ValueAt(std::int64_t key, DWORD index) {
    const std::int64_t version = ListingVersion();
    if (valuesKey_ != key || valuesVersion_ != version) {
        valuesVersion_ = -1;  // until the list is whole
        valueIds_.clear();
        Use use(statements_->valueIds);
        use->Bind(1, key);
        while (use->Step()) valueIds_.push_back(statements_->valueIds.Int(0));
        valuesKey_ = key;
        valuesVersion_ = version;
    }
    if (index >= valueIds_.size()) return std::nullopt;
    statements_->valueById.Bind(1, valueIds_[index]);
    return OneValue(statements_->valueById);
}

std::vector<ValueRow> HiveDatabase::Values(std::int64_t key) {
    std::vector<ValueRow> rows;
    Use use(statements_->values);
    use->Bind(1, key);
    while (use->Step()) rows.push_back(ReadValue(statements_->values));
    return rows;
}

// An existing value gets only its type and data replaced. Its row keeps the id, so ValueAt finds
// it at the same index, and the name keeps its first spelling.
void HiveDatabase::PutValue(std::int64_t key, std::string_view name, DWORD type, std::string_view data) {
    ++writes_;
    if (data.size() > MaxValueSize())
        throw RegistryError{static_cast<LONG>(ERROR_INVALID_PARAMETER),
                            "registry: a value of " + std::to_string(data.size()) +
                                " bytes is larger than the registry holds (" + std::to_string(MaxValueSize()) +
                                " bytes)"};
    statements_->putValue.Bind(1, key).Bind(2, name).Bind(3, Fold(name)).Bind(4, static_cast<std::int64_t>(type));
    statements_->putValue.BindBlob(5, data);
    statements_->putValue.Run();
}

bool HiveDatabase::RemoveValue(std::int64_t key, std::string_view foldedName) {
    ++writes_;
    statements_->removeValue.Bind(1, key).Bind(2, foldedName);
    statements_->removeValue.Run();
    // Tells whether the value existed. The count belongs to the latest change on the connection,
    // so it is read right after the DELETE.
    return sqlite3_changes(db_) > 0;
}

void HiveDatabase::RemoveValues(std::int64_t key) {
    ++writes_;
    statements_->removeValues.Bind(1, key);
    statements_->removeValues.Run();
}

// Call it inside the write transaction, so that the log entry and the change it describes are
// committed or rolled back together.
void HiveDatabase::RecordChange(std::string_view path, DWORD filter) {
    statements_->recordChange.Bind(1, path).Bind(2, static_cast<std::int64_t>(filter));
    statements_->recordChange.Run();
    const std::int64_t sequence = sqlite3_last_insert_rowid(db_);
    // Prunes at every 64th entry to spare the other writes a DELETE. At 4160 the rows up to 64 go
    // and 65 to 4160 stay, which is 4096; until the next pruning up to 63 more pile up.
    if (sequence % 64 == 0) {
        statements_->pruneChanges.Bind(1, sequence - kKeptChanges);
        statements_->pruneChanges.Run();
    }
    changed_ = true;
}

// 0 when the log is empty, which lies below every real sequence number.
std::int64_t HiveDatabase::LastChange() { return OneInt(statements_->lastChange); }

std::int64_t HiveDatabase::OldestChange() { return OneInt(statements_->oldestChange); }

// Returns only what is still in the log. A reader at 10 whose oldest row is now 65 has missed 11
// to 64, and OldestChange lets it notice.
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

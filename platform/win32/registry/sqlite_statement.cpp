/*
 * Wraps a prepared SQLite statement and turns SQLite result codes into RegistryError. A use binds
 * values, steps, reads the columns of the current row and then resets. When a bind or a step
 * fails, the message is copied and the statement is reset before the throw, so the object can be
 * used again.
 */
#include "platform/win32/registry/sqlite_statement.h"

#include <sqlite3.h>

#include <string>

#include "platform/win32/errors.h"
#include "platform/win32/registry/registry_error.h"

namespace mv::registry {

void ThrowSqliteError(sqlite3* db, int code, std::string_view what) {
    // Without a connection only the general text for the code is available.
    ThrowSqliteError(db, code, what, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

void ThrowSqliteError(sqlite3* db, int code, std::string_view what, std::string_view message) {
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    std::string text = "registry";
    // SQLite reports an empty name for a database without a file, and the message then names none.
    if (file && *file) text += " file " + std::string(file);
    text += ": " + std::string(what) + ": ";
    text += message;
    LONG error = static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
    // Extended result codes keep their primary code in the low byte: 1032 is 0x408, so it is
    // treated as 8, SQLITE_READONLY.
    switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
        error = static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
        text += " (the file is damaged; it was left as it is)";
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_READONLY:
        error = static_cast<LONG>(ERROR_ACCESS_DENIED);
        break;
    case SQLITE_CANTOPEN:
        error = static_cast<LONG>(ERROR_CANTOPEN);
        break;
    case SQLITE_NOMEM:
        error = static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
        break;
    case SQLITE_FULL:
        error = static_cast<LONG>(ERROR_DISK_FULL);
        break;
    case SQLITE_TOOBIG:
        error = static_cast<LONG>(ERROR_INVALID_PARAMETER);
        break;
    // Only the text changes here; the error stays ERROR_REGISTRY_IO_FAILED, as it does for codes
    // without a case.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text += " (another process kept the registry locked)";
        break;
    default:
        break;
    }
    throw RegistryError{error, text};
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
    // The flag tells SQLite that the statement will be kept and reused. On failure SQLite leaves
    // the pointer null, so there is nothing to finalize when the constructor throws.
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    if (rc != SQLITE_OK) ThrowSqliteError(db, rc, "cannot prepare a query");
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::Check(int rc) {
    if (rc == SQLITE_OK) return;
    // Copied first, because the pointer belongs to SQLite and a later call may overwrite its text.
    const std::string message = sqlite3_errmsg(db_);
    Reset();
    ThrowSqliteError(db_, rc, "cannot take a value", message);
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    // Binding a null pointer would store NULL, and an empty view may have one. SQLITE_TRANSIENT
    // makes SQLite copy the text, so the caller's buffer may go away after the call.
    static const char empty = 0;
    Check(sqlite3_bind_text64(statement_, index, text.empty() ? &empty : text.data(), text.size(),
                              SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::string_view bytes) {
    // A zero-length blob must stay a blob, not NULL.
    static const char empty = 0;
    Check(sqlite3_bind_blob64(statement_, index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                              SQLITE_TRANSIENT));
    return *this;
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const std::string message = sqlite3_errmsg(db_);
    Reset();
    ThrowSqliteError(db_, rc, "query failed", message);
}

void SqliteStatement::Run() {
    Step();
    Reset();
}

void SqliteStatement::Reset() {
    sqlite3_reset(statement_);
    // A reset alone keeps the old values; cleared parameters read as NULL until they are bound
    // again.
    sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

std::string SqliteStatement::Text(int column) const {
    // The text call comes before the size call, since it may convert the column and change its
    // length. NULL and empty text both come back as an empty string; IsNull tells them apart.
    const auto* text = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::string SqliteStatement::Blob(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
}

// Ask before Text or Blob reads the column: after a conversion SQLite leaves the reported type
// undefined.
bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

}  // namespace mv::registry

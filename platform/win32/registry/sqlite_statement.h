#pragma once
// A prepared SQLite statement that resets itself after every use, so one
// statement object serves many calls.

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace mv::registry {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Every bind is checked: a failure (too big, out of memory) throws
    // RegistryError.
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& BindBlob(int index, std::string_view bytes);

    // One step: true while a row is there. Errors throw RegistryError.
    bool Step();
    // Runs a statement that returns no rows and resets it.
    void Run();
    void Reset();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    std::string Blob(int column) const;
    bool IsNull(int column) const;

private:
    void Check(int rc);

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Turns an SQLite result code into the registry's error (damaged file, busy,
// full disk, input/output failure…), with the connection's message or the
// one given (taken before a later call could replace it).
[[noreturn]] void ThrowSqliteError(sqlite3* db, int code, std::string_view what);
[[noreturn]] void ThrowSqliteError(sqlite3* db, int code, std::string_view what, std::string_view message);

}  // namespace mv::registry

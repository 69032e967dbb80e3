// One SQLite database file of the program (the place cache, the named places):
// the connection and its statements, each released by its owner on every path.
//
// Every SQL text is a constant of the program; values only ever go in as bound
// parameters. A file is created with mode 0600 in folders made with 0700 (it
// tells where the user has been); SQLite gives its -wal and -shm files the mode
// of the database file. A busy database is waited for (busy timeout); a failure
// is an HRESULT-style status (HResultFromSqlite) raised as SqliteError inside
// the stores and turned into their result at their boundary.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <new>
#include <span>
#include <string>

#include "systemcalls/HResult.h"

namespace jizdomat {

// SQLite's result code r as a status of interface facility 4: 0x80040000 | r
// (extended codes keep their low 16 bits).
constexpr HRESULT HResultFromSqlite(int rc)
{
    return static_cast<HRESULT>(0x80040000u | (static_cast<std::uint32_t>(rc) & 0xFFFFu));
}
// The file is no database, or a damaged one (SQLITE_CORRUPT, SQLITE_NOTADB).
bool IsDamagedStatus(HRESULT status);
// Another connection holds the lock longer than the busy timeout.
bool IsBusyStatus(HRESULT status);
// A status of a store in words for a warning: SQLite's or the system's text.
std::string DescribeStoreStatus(HRESULT status);

class SqliteError : public std::exception {
public:
    explicit SqliteError(HRESULT status) : m_status(status) { }
    HRESULT Status() const { return m_status; }
    const char* what() const noexcept override { return "SQLite database failure"; }

private:
    HRESULT m_status;
};

// Makes the folder and its missing parents with mode 0700; S_OK when it is there.
HRESULT MakePrivateFolder(const std::string& folder);

class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase() { Close(); }
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens the file read-write; with `create`, makes its folder and the file
    // (0600) when missing, otherwise a missing file is HResultFromError(ENOENT).
    // Then waits up to `busyMilliseconds` whenever the file is busy.
    HRESULT Open(const std::string& path, bool create, int busyMilliseconds);
    // Open, then the schema judged before anything is written: made in a new
    // file (user version 0, no tables), accepted at its version, brought up to
    // it from an older version by its upgrades; another version, or a database
    // of another program (tables at version 0), is SQLITE_NOTADB and left
    // untouched. Then the integrity check and write-ahead logging (one program
    // reads while the other writes).
    struct Upgrade {
        std::int64_t nFromVersion;
        const char* sql;  // one statement, e.g. ALTER TABLE ... ADD COLUMN ...
    };
    struct Schema {
        const char* sqlCreate;      // CREATE TABLE ... (the current version's table)
        const char* sqlSetVersion;  // PRAGMA user_version = <nVersion>
        std::int64_t nVersion;
        std::span<const Upgrade> upgrades = {};  // in order, oldest first
    };
    HRESULT OpenStore(const std::string& path, bool create, int busyMilliseconds, const Schema& schema);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    sqlite3* Handle() const { return m_db; }

    // Runs SQL without parameters or rows (a pragma, the schema); raises SqliteError.
    void Execute(const char* sql);
    // PRAGMA quick_check; raises SqliteError with SQLITE_CORRUPT when it finds damage.
    void CheckIntegrity();

private:
    HRESULT OpenStoreOnce(const std::string& path, bool create, int busyMilliseconds, const Schema& schema);

    sqlite3* m_db = nullptr;
};

class SqliteStatement {
public:
    // Prepares a constant SQL text; raises SqliteError.
    SqliteStatement(SqliteDatabase& db, const char* sql);
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1, as in SQLite.
    SqliteStatement& Bind(int index, double value);
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, const std::string& value);
    // true: a row is there to read; false: done. Raises SqliteError.
    bool Step();
    double ColumnDouble(int column) const { return sqlite3_column_double(m_stmt, column); }
    std::int64_t ColumnInt(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string ColumnText(int column) const;

private:
    void Check(int rc);

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs `body`, giving its status, or the status of the SqliteError it raises.
template <typename Body>
HRESULT StoreStatus(Body body)
{
    try {
        return body();
    } catch (const SqliteError& e) {
        return e.Status();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// BEGIN IMMEDIATE: the write lock is taken at the start, so a busy database is
// waited for there and not half-way through. Rolled back unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db) : m_db(db) { m_db.Execute("BEGIN IMMEDIATE"); }
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void Commit();

private:
    SqliteDatabase& m_db;
    bool m_bDone = false;
};

}  // namespace jizdomat

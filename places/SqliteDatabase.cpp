#include "places/SqliteDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace jizdomat {

namespace {

int PrimaryCode(HRESULT status)
{
    if ((static_cast<std::uint32_t>(status) & 0xFFFF0000u) != 0x80040000u)
        return -1;
    return static_cast<int>(static_cast<std::uint32_t>(status) & 0xFFu);
}

HRESULT LastSystemError()
{
    return HResultFromError(static_cast<std::uint32_t>(errno));
}

// The statement is finalised on return, so that no read stays open under a write.
std::int64_t StoredVersion(SqliteDatabase& db)
{
    SqliteStatement stored(db, "PRAGMA user_version");
    return stored.Step() ? stored.ColumnInt(0) : 0;
}

// True when the upgrades lead from `found` to the schema's version.
bool CanUpgrade(const SqliteDatabase::Schema& schema, std::int64_t found)
{
    return found < schema.nVersion && !schema.upgrades.empty() && schema.upgrades.front().nFromVersion <= found;
}

}  // namespace

bool IsDamagedStatus(HRESULT status)
{
    const int code = PrimaryCode(status);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool IsBusyStatus(HRESULT status)
{
    const int code = PrimaryCode(status);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

std::string DescribeStoreStatus(HRESULT status)
{
    const auto bits = static_cast<std::uint32_t>(status);
    if ((bits & 0xFFFF0000u) == 0x80040000u)
        return sqlite3_errstr(static_cast<int>(bits & 0xFFFFu));
    if ((bits & 0xFFFF0000u) == 0x80070000u)
        return std::strerror(static_cast<int>(bits & 0xFFFFu));
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", bits);
    return text;
}

HRESULT MakePrivateFolder(const std::string& folder)
{
    if (folder.empty())
        return HResultFromError(ENOENT);
    // Each missing part from the top down, so that every folder made is 0700.
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return LastSystemError();
        if (end == std::string::npos)
            break;
    }
    struct stat info { };
    if (::stat(folder.c_str(), &info) != 0)
        return LastSystemError();
    return S_ISDIR(info.st_mode) ? S_OK : HResultFromError(ENOTDIR);
}

HRESULT SqliteDatabase::Open(const std::string& path, bool create, int busyMilliseconds)
{
    Close();
    if (create) {
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            const HRESULT hr = MakePrivateFolder(path.substr(0, slash));
            if (Failed(hr))
                return hr;
        }
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return LastSystemError();
        ::close(fd);
    } else if (::access(path.c_str(), F_OK) != 0) {
        return LastSystemError();
    }
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const HRESULT hr = HResultFromSqlite(m_db ? sqlite3_extended_errcode(m_db) : rc);
        Close();
        return hr;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyMilliseconds);
    return S_OK;
}

HRESULT SqliteDatabase::OpenStore(const std::string& path, bool create, int busyMilliseconds, const Schema& schema)
{
    // Two programs opening a new file at once can each hold a read lock while
    // wanting the write lock of the switch to the write-ahead log; SQLite then
    // refuses one of them at once rather than wait. So a busy open is tried
    // again until the busy timeout is over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMilliseconds);
    for (;;) {
        const HRESULT hr = OpenStoreOnce(path, create, busyMilliseconds, schema);
        if (!IsBusyStatus(hr) || std::chrono::steady_clock::now() >= deadline)
            return hr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

HRESULT SqliteDatabase::OpenStoreOnce(const std::string& path, bool create, int busyMilliseconds, const Schema& schema)
{
    HRESULT hr = Open(path, create, busyMilliseconds);
    if (Failed(hr))
        return hr;
    hr = StoreStatus([&] {
        // The file is judged before anything is written to it (the switch to
        // the write-ahead log writes its header): a database of another
        // program, or of a version of ours that cannot be brought up to this
        // one, is no store of ours and is left exactly as it is.
        std::int64_t found = 0;
        std::int64_t objects = 0;
        {
            // One statement, so one snapshot: another program making the file
            // meanwhile is seen either not at all or with its version set. Done
            // before the writes below, so that no read stays open under them.
            SqliteStatement judged(*this, "SELECT (SELECT user_version FROM pragma_user_version), "
                                          "(SELECT count(*) FROM sqlite_schema)");
            if (judged.Step()) {
                found = judged.ColumnInt(0);
                objects = judged.ColumnInt(1);
            }
        }
        const bool foreign = found == 0 ? objects != 0 : found != schema.nVersion && !CanUpgrade(schema, found);
        if (foreign)
            return HResultFromSqlite(SQLITE_NOTADB);
        CheckIntegrity();
        Execute("PRAGMA journal_mode=WAL");
        if (found == schema.nVersion)
            return S_OK;
        SqliteTransaction transaction(*this);
        // Read again under the write lock: another program may have made or
        // upgraded the file meanwhile.
        found = StoredVersion(*this);
        if (found > schema.nVersion)
            return HResultFromSqlite(SQLITE_NOTADB);
        if (found == 0) {
            Execute(schema.sqlCreate);
        } else if (found < schema.nVersion) {
            // The user's rows stay; the table only gains what the new version adds.
            for (const Upgrade& upgrade : schema.upgrades) {
                if (upgrade.nFromVersion >= found)
                    Execute(upgrade.sql);
            }
        }
        if (found != schema.nVersion)
            Execute(schema.sqlSetVersion);
        transaction.Commit();
        return S_OK;
    });
    if (Failed(hr))
        Close();
    return hr;
}

void SqliteDatabase::Close()
{
    // Every statement is finalised by its owner first, so the close cannot be refused.
    sqlite3_close(m_db);
    m_db = nullptr;
}

void SqliteDatabase::Execute(const char* sql)
{
    SqliteStatement statement(*this, sql);
    while (statement.Step()) {
    }
}

void SqliteDatabase::CheckIntegrity()
{
    SqliteStatement check(*this, "PRAGMA quick_check");
    // One row "ok" when sound, otherwise one row per problem found.
    if (!check.Step() || check.ColumnText(0) != "ok")
        throw SqliteError(HResultFromSqlite(SQLITE_CORRUPT));
}

SqliteStatement::SqliteStatement(SqliteDatabase& db, const char* sql) : m_db(db.Handle())
{
    Check(sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr));
}

void SqliteStatement::Check(int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw SqliteError(HResultFromSqlite(rc));
}

SqliteStatement& SqliteStatement::Bind(int index, double value)
{
    Check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value)
{
    Check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& value)
{
    Check(sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    return *this;
}

bool SqliteStatement::Step()
{
    const int rc = sqlite3_step(m_stmt);
    Check(rc);
    return rc == SQLITE_ROW;
}

std::string SqliteStatement::ColumnText(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_bDone)
        sqlite3_exec(m_db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit()
{
    m_db.Execute("COMMIT");
    m_bDone = true;
}

}  // namespace jizdomat

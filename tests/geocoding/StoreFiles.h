// What the place-store tests share: positions a given number of metres from
// another, file modes and contents, and a second process that holds a write
// transaction on a database file until the test lets it go.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace jizdomat::test {

// Degrees per metre on the sphere of GpsDistance (radius 6372.795 km).
constexpr double kDegreesPerMetre = 180 / (6372795.0 * 3.14159265359);

inline double NorthBy(double lat, double metres)
{
    return lat + metres * kDegreesPerMetre;
}

inline unsigned FileMode(const std::filesystem::path& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

inline std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A child process that opens the database, begins a write transaction with one
// change in it and holds it until the object ends.
class LockingProcess {
public:
    LockingProcess(const std::string& database, const char* change)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* db = nullptr;
            const bool held = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
                              sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                              sqlite3_exec(db, change, nullptr, nullptr, nullptr) == SQLITE_OK;
            const char answer = held ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            char end;
            (void)!::read(release[0], &end, 1);  // until the test closes its end
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char answer = 'n';
        m_bHeld = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockingProcess()
    {
        ::close(m_release);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;

    bool Held() const { return m_bHeld; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_bHeld = false;
};

}  // namespace jizdomat::test

#include "tripbook/BookLock.h"

#include "tripbook/BookError.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jizdomat {

namespace {

// True when the descriptor's file is still the one at `path`: the run that let
// the lock go has removed its file, and a run that waited on that file holds a
// lock that guards nothing.
bool StillAtItsPath(int fd, const std::string& path)
{
    struct stat held { };
    struct stat atPath { };
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &atPath) == 0 && held.st_dev == atPath.st_dev &&
           held.st_ino == atPath.st_ino;
}

}  // namespace

BookLock::BookLock(const std::filesystem::path& book, const BookWait& wait)
{
    const std::filesystem::path lockFile = book.parent_path() / ("." + book.filename().string() + ".jizdomat-lock");
    lockFile_ = lockFile.string();
    auto gaveUp = std::chrono::steady_clock::now() + wait.patience;
    bool said = false;
    for (;;) {
        // Read-only is enough for flock, so runs of other users may share the lock file.
        fd_ = open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            throw BookError("Zámek knihy jízd \"" + lockFile.string() + "\" nelze otevřít: " + std::strerror(errno) +
                            ". Kniha jízd zůstala beze změny.");
        }
        // Readable by all whatever the umask, or another user's run could not wait on it.
        struct stat info { };
        if (fstat(fd_, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 0444) != 0444)
            fchmod(fd_, 0644);
        while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR) {
                close(fd_);
                throw BookError("Knihu jízd \"" + book.string() + "\" nelze zamknout: " + std::strerror(error) +
                                ". Kniha jízd zůstala beze změny.");
            }
            if (!said) {
                // The minute counts from when the user has been told (a box in the dialog waits for OK).
                if (wait.say)
                    wait.say(kWaitingText);
                gaveUp = std::chrono::steady_clock::now() + wait.patience;
                said = true;
            }
            if (std::chrono::steady_clock::now() >= gaveUp) {
                close(fd_);
                throw BookError(
                    "Kniha jízd \"" + book.string() +
                    "\" je stále zapisována jiným během. Zkuste to znovu, až skončí; kniha zůstala beze změny.");
            }
            try {
                if (wait.checkpoint)
                    wait.checkpoint();
            } catch (...) {
                close(fd_);
                throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (StillAtItsPath(fd_, lockFile_))
            return;
        close(fd_);  // its holder removed it meanwhile: lock the file at the path now
    }
}

BookLock::~BookLock()
{
    if (fd_ >= 0) {
        // Removed while still locked, so that no run can lock this file after
        // us and think it holds the book; closing lets the lock go.
        unlink(lockFile_.c_str());
        close(fd_);
    }
}

}  // namespace jizdomat

#include "tripbook/BookLock.h"

#include "safereplace/SafeReplace.h"
#include "tripbook/BookError.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jizdomat {

BookLock::BookLock(const std::string& workbookPath, const BookWait& wait)
{
    const std::filesystem::path book = FinalTarget(workbookPath);
    const std::filesystem::path lockFile = book.parent_path() / ("." + book.filename().string() + ".jizdomat-lock");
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
    auto gaveUp = std::chrono::steady_clock::now() + wait.patience;
    bool said = false;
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
}

BookLock::~BookLock()
{
    if (fd_ >= 0)
        close(fd_);  // closing the last descriptor lets the lock go
}

}  // namespace jizdomat

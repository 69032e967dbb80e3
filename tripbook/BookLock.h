// One Load run at a time per trip book. The lock is an advisory lock (flock)
// on a hidden lock file beside the book, ".NAME.jizdomat-lock": the save puts a
// new file in the book's place by a rename, so a lock on the book itself would
// stay with the old file. The run that holds the lock removes the lock file
// when it lets the lock go, so nothing of the program stays beside a book in a
// shared folder; a run that has waited on a removed (or replaced) file sees
// that the path holds another file or none, and locks anew. A run that ends in
// any way (also killed) lets the lock go; a file left by a killed run is taken
// over and removed by the next.
//
// The run takes the lock before it reads the book and keeps it until the new
// book is in place, so that a second run reads the book with the first run's
// rows and appends below them.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace jizdomat {

struct BookWait {
    // Said once when another run holds the book.
    std::function<void(const std::string&)> say;
    // Called while waiting; throws to give up (a stop asked for by the user).
    std::function<void()> checkpoint;
    std::chrono::milliseconds patience{60000};
};

class BookLock {
public:
    // Waits for the lock of the book saved at `book` (where its symbolic links
    // end, as FinalTarget gives it) up to `wait.patience`; throws BookError when
    // the lock file cannot be opened or the time ran out, with nothing changed.
    BookLock(const std::filesystem::path& book, const BookWait& wait);
    ~BookLock();
    BookLock(BookLock&& other) noexcept : fd_(other.fd_), lockFile_(std::move(other.lockFile_)) { other.fd_ = -1; }
    BookLock(const BookLock&) = delete;
    BookLock& operator=(const BookLock&) = delete;
    BookLock& operator=(BookLock&&) = delete;

    static constexpr const char* kWaitingText = "Kniha jízd je právě zapisována jiným během, čekám…";

private:
    int fd_ = -1;
    std::string lockFile_;
};

}  // namespace jizdomat

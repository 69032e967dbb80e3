#include "safereplace/SafeReplace.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <random>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace jizdomat {

namespace {

[[noreturn]] void Fail(SaveFault fault, const std::filesystem::path& path, int error = errno)
{
    throw SaveError(fault, path, error);
}

// The new file is named ".NAME.PID.RANDOM.tmp": the process id tells a later
// save whether its writer is still at work.
std::string TemporaryPrefix(const std::filesystem::path& target)
{
    return "." + target.filename().string() + ".";
}

// The process id in the name of a new file that a save left (`prefix` + "PID.RANDOM.tmp"),
// or nothing for a name of another form.
std::optional<pid_t> SaverOf(const std::string& name, const std::string& prefix)
{
    if (name.size() <= prefix.size() + 4 || !name.starts_with(prefix) || !name.ends_with(".tmp"))
        return std::nullopt;
    const std::string_view middle(name.data() + prefix.size(), name.size() - prefix.size() - 4);
    const std::size_t dot = middle.find('.');
    if (dot == std::string_view::npos || middle.find_first_not_of("0123456789", dot + 1) != std::string_view::npos)
        return std::nullopt;
    const char* const pidEnd = middle.data() + dot;
    long pid = 0;
    const auto [end, parsed] = std::from_chars(middle.data(), pidEnd, pid);
    if (parsed != std::errc() || end != pidEnd || pid <= 0)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Removes the new files of saves whose process has gone (killed during a save).
void RemoveLeftovers(const std::filesystem::path& target)
{
    const std::string prefix = TemporaryPrefix(target);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
        const std::optional<pid_t> saver = SaverOf(entry.path().filename().string(), prefix);
        if (saver && kill(*saver, 0) != 0 && errno == ESRCH)
            unlink(entry.path().c_str());
    }
}

// Closes the descriptor and removes the new file unless it has been renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target)
    {
        std::random_device seed;
        std::mt19937 random(seed());
        const std::string prefix = TemporaryPrefix(target) + std::to_string(getpid()) + ".";
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Six digits always, so that every new file of a save has the length that
            // TryNewFileBeside tried.
            char digits[8];
            std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(random() % 1000000));
            const std::filesystem::path candidate = target.parent_path() / (prefix + digits + ".tmp");
            const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                path_ = candidate;
                file_ = fdopen(fd, "w+b");
                if (file_ == nullptr) {
                    const int error = errno;
                    close(fd);
                    Fail(SaveFault::CannotWrite, path_, error);
                }
                return;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        Fail(SaveFault::CannotCreate, target.parent_path());
    }

    ~TemporaryFile()
    {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::FILE* File() const { return file_; }
    const std::filesystem::path& Path() const { return path_; }

    void Close()
    {
        std::FILE* file = file_;
        file_ = nullptr;
        if (std::fclose(file) != 0) {
            Fail(SaveFault::CannotFinish, path_);
        }
    }

    void Keep() { path_.clear(); }

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

std::string UserName(uid_t uid)
{
    const passwd* user = getpwuid(uid);
    return user != nullptr ? user->pw_name : "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    const group* entry = getgrgid(gid);
    return entry != nullptr ? entry->gr_name : "gid " + std::to_string(gid);
}

bool InGroup(gid_t gid)
{
    if (gid == getegid())
        return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < count; ++i) {
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    }
    return false;
}

}  // namespace

std::filesystem::path FinalTarget(const std::string& path)
{
    // A relative path needs the working folder, which may have been deleted meanwhile.
    std::error_code absolute;
    std::filesystem::path current = std::filesystem::absolute(path, absolute);
    if (absolute)
        Fail(SaveFault::PathUnknown, path, absolute.value());
    // As many links as the system itself follows before it gives up (ELOOP).
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info { };
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            // The folder's own path without links and "..", for the lock and the messages.
            std::error_code error;
            const std::filesystem::path folder = std::filesystem::weakly_canonical(current.parent_path(), error);
            return error ? current : folder / current.filename();
        }
        std::vector<char> text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = readlink(current.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<std::size_t>(length) >= text.size())
            return current;
        const std::filesystem::path link(std::string(text.data(), static_cast<std::size_t>(length)));
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    Fail(SaveFault::LinkLoop, path, ELOOP);
}

std::optional<NonFile> NonFileKind(const std::string& path)
{
    struct stat info { };
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        return NonFile::Folder;
    if (S_ISFIFO(info.st_mode))
        return NonFile::Fifo;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return NonFile::Device;
    if (S_ISSOCK(info.st_mode))
        return NonFile::Socket;
    return NonFile::Other;
}

std::optional<SaveError> WhyNotReplaceable(const std::filesystem::path& path, const struct stat& info)
{
    if ((info.st_mode & 0222) == 0)
        return SaveError(SaveFault::ReadOnly, path, EACCES);
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return SaveError(SaveFault::NoWritePermission, path, EACCES);
    // Only root may give a file to another user: anyone else would take it over.
    if (geteuid() != 0 && info.st_uid != geteuid())
        return SaveError(SaveFault::OtherOwner, path, EACCES, UserName(info.st_uid));
    if (geteuid() != 0 && !InGroup(info.st_gid))
        return SaveError(SaveFault::OtherGroup, path, EACCES, GroupName(info.st_gid));
    if (info.st_nlink > 1)
        return SaveError(SaveFault::HardLinks, path, EACCES, std::to_string(info.st_nlink));
    return std::nullopt;
}

void TryNewFileBeside(const std::string& path)
{
    const TemporaryFile file(FinalTarget(path));
}

void ReplaceFileSafely(const std::string& path, const std::function<void(std::FILE*)>& write,
                       const std::function<void()>& checkpoint, const std::function<void()>& whileFlushing)
{
    const std::filesystem::path target = FinalTarget(path);
    RemoveLeftovers(target);

    struct stat old { };
    const bool exists = lstat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        Fail(SaveFault::NotRegularFile, target, EINVAL);
    if (exists) {
        if (std::optional<SaveError> refused = WhyNotReplaceable(target, old))
            throw *refused;
    }

    TemporaryFile file(target);
    // The new file keeps the owner, group and permissions of the one it replaces
    // (the owner first: a change of owner clears the set-id bits).
    if (exists) {
        const int fd = fileno(file.File());
        struct stat made { };
        if (fstat(fd, &made) != 0 ||
            ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0))
            Fail(SaveFault::CannotKeepOwner, target);
        if (fchmod(fd, old.st_mode & 07777) != 0)
            Fail(SaveFault::CannotKeepMode, target);
    }
    const auto stopPoint = [&checkpoint] {
        if (checkpoint)
            checkpoint();
    };
    stopPoint();
    write(file.File());
    stopPoint();
    if (std::fflush(file.File()) != 0 || std::ferror(file.File())) {
        Fail(SaveFault::CannotWrite, file.Path());
    }
    if (whileFlushing) {
        // The writeback begins now, so the caller's work and the disk's overlap;
        // fsync below waits for what is left of it and makes it durable. A
        // failure here is fsync's to report.
        sync_file_range(fileno(file.File()), 0, 0, SYNC_FILE_RANGE_WRITE);
        whileFlushing();
    }
    if (fsync(fileno(file.File())) != 0) {
        Fail(SaveFault::CannotFlush, file.Path());
    }
    file.Close();
    stopPoint();
    if (rename(file.Path().c_str(), target.c_str()) != 0) {
        Fail(SaveFault::CannotRename, target);
    }
    file.Keep();
    // One flush, the new file's, before the rename; the folder is not flushed
    // after it. That flush would only make the rename itself durable: without
    // it a power loss right after the save can bring back the old book, whole,
    // but never a damaged or empty one, since the new file's bytes were on disk
    // before its name replaced the old. It cost 0.4-4 ms of every save here.
}

}  // namespace jizdomat

#include "outputs/SafeReplace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jizdomat {

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Closes the descriptor and removes the new file unless it has been renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target)
    {
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                target.parent_path() / ("." + target.filename().string() + "." + std::to_string(random() % 1000000) + ".tmp");
            const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                path_ = candidate;
                file_ = fdopen(fd, "w+b");
                if (file_ == nullptr) {
                    close(fd);
                    Fail("nelze zapsat " + path_.string());
                }
                return;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        Fail("nelze vytvořit nový soubor ve složce " + target.parent_path().string());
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
            Fail("nelze dokončit zápis " + path_.string());
        }
    }

    void Keep() { path_.clear(); }

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

// A trip book reached through a symbolic link stays a link: the target is replaced.
std::filesystem::path ResolveTarget(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr) {
            return resolved;
        }
    }
    return std::filesystem::absolute(path);
}

}  // namespace

void ReplaceFileSafely(const std::string& path, const std::function<void(std::FILE*)>& write)
{
    const std::filesystem::path target = ResolveTarget(path);
    TemporaryFile file(target);

    // The new file keeps the permissions of the one it replaces.
    struct stat old {};
    if (stat(target.c_str(), &old) == 0 && fchmod(fileno(file.File()), old.st_mode & 07777) != 0) {
        Fail("nelze převzít oprávnění souboru " + target.string());
    }
    write(file.File());
    if (std::fflush(file.File()) != 0 || std::ferror(file.File())) {
        Fail("nelze zapsat " + file.Path().string());
    }
    if (fsync(fileno(file.File())) != 0) {
        Fail("nelze uložit na disk " + file.Path().string());
    }
    file.Close();
    if (rename(file.Path().c_str(), target.c_str()) != 0) {
        Fail("nelze nahradit " + target.string());
    }
    file.Keep();
    // The rename itself is made durable by flushing the folder; a folder that
    // cannot be flushed (some network file systems) still holds the new file.
    const int folder = open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

}  // namespace jizdomat

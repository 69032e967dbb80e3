#include "tripbook/BookChecks.h"

#include "safereplace/SafeReplace.h"
#include "tripbook/TripBook.h"
#include "tripbook/BookError.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jizdomat {

namespace {

constexpr const char* kUnchanged = " Kniha jízd zůstala beze změny.";

[[noreturn]] void Refuse(const std::string& book, const std::string& why)
{
    throw BookError("Do knihy jízd \"" + book + "\" nelze zapsat: " + why + "." + kUnchanged);
}

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// LibreOffice's ".~lock.NAME#": one line "Name,login,host,date,profile;".
// The first field is the name the user gave LibreOffice, often empty; the
// second the login name.
std::string LibreOfficeUser(const std::string& text)
{
    std::string fields[2];
    std::size_t field = 0;
    for (const char c : text) {
        if (c == ',' || c == ';' || c == '\n') {
            if (++field == 2 || c != ',')
                break;
            continue;
        }
        fields[field] += c;
    }
    return fields[0].empty() ? fields[1] : fields[0];
}

// Excel's "~$NAME": the first byte is the length of the user name that follows.
std::string ExcelUser(const std::string& text)
{
    if (text.empty())
        return {};
    const std::size_t length = static_cast<unsigned char>(text[0]);
    if (length == 0 || length > 54 || text.size() < 1 + length)
        return {};
    return text.substr(1, length);
}

void RefuseWhenOpenElsewhere(const std::filesystem::path& book, const std::filesystem::path& folder)
{
    const std::string name = book.filename().string();
    struct Candidate {
        std::filesystem::path lockFile;
        const char* program;
        std::string (*user)(const std::string&);
    };
    // Office puts "~$" in place of the first two characters of a name of eight
    // or more before its extension, and before a shorter one.
    const bool longStem = book.stem().string().size() >= 8;
    const Candidate candidates[] = {
        {folder / (".~lock." + name + "#"), "LibreOffice", LibreOfficeUser},
        {folder / ("~$" + name), "Excel", ExcelUser},
        {folder / ("~$" + (longStem ? name.substr(2) : name)), "Excel", ExcelUser},
    };
    for (const Candidate& c : candidates) {
        struct stat info { };
        if (lstat(c.lockFile.c_str(), &info) != 0)
            continue;
        const std::string user = S_ISREG(info.st_mode) ? c.user(Contents(c.lockFile)) : std::string();
        throw BookError("Kniha jízd \"" + book.string() + "\" je otevřena v programu " + c.program +
                        (user.empty() ? "" : " (uživatel " + user + ")") +
                        ". Zavřete ji tam a spusťte načtení znovu; "
                        "pokud " +
                        c.program + " neběží, smažte soubor zámku \"" + c.lockFile.string() + "\"." + kUnchanged);
    }
}

}  // namespace

void CheckTripBookPlace(const std::string& workbookPath)
{
    if (workbookPath.empty()) {
        throw BookError("Není zvolen sešit knihy jízd: vyberte sešit (.xls), do kterého se mají jízdy zapsat.");
    }
    if (const std::optional<std::string> kind = NonFileKind(workbookPath))
        Refuse(workbookPath, "je to " + *kind + ", ne sešit");
    const std::filesystem::path book = FinalTarget(workbookPath);
    const std::filesystem::path folder = book.parent_path();
    struct stat info { };
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        Refuse(book.string(), "složka \"" + folder.string() + "\" neexistuje");
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        Refuse(book.string(), "do složky \"" + folder.string() + "\" nemáte právo zápisu");
}

OpenedTripBook CheckTripBook(const std::string& workbookPath, std::size_t tripCount)
{
    CheckTripBookPlace(workbookPath);
    const std::filesystem::path book = FinalTarget(workbookPath);
    RefuseWhenOpenElsewhere(book, book.parent_path());
    const std::filesystem::path given = std::filesystem::absolute(workbookPath).parent_path();
    if (given != book.parent_path())
        RefuseWhenOpenElsewhere(book, given);

    struct stat info { };
    if (lstat(book.c_str(), &info) == 0) {
        const std::string why = WhyNotReplaceable(book, info);
        if (!why.empty())
            Refuse(book.string(), why);
    } else if (errno != ENOENT) {
        Refuse(book.string(), std::strerror(errno));
    }
    // Read before the lookups: a file that is no workbook, or a full first sheet, ends the run here.
    return OpenTripBook(workbookPath, tripCount);
}

CheckedTripBook LockCheckedTripBook(const std::string& workbookPath, std::size_t tripCount, const BookWait& wait)
{
    CheckTripBookPlace(workbookPath);
    BookLock lock(workbookPath, wait);
    OpenedTripBook book = CheckTripBook(workbookPath, tripCount);
    return {std::move(lock), std::move(book)};
}

}  // namespace jizdomat

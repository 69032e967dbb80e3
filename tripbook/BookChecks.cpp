#include "tripbook/BookChecks.h"

#include "safereplace/SafeReplace.h"
#include "words/SaveWords.h"
#include "tripbook/TripBook.h"
#include "tripbook/BookError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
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

// Where the book is saved, or the reason that cannot be known as a refusal.
std::filesystem::path BookTarget(const std::string& workbookPath)
{
    try {
        return FinalTarget(workbookPath);
    } catch (const SaveError& error) {
        Refuse(workbookPath, SaveFailureWords(error));
    }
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

// A lock file is anybody's text: its control characters (C0, DEL and, in
// UTF-8, C1) are shown escaped, so that none reaches a terminal as a command.
std::string ShownUserName(const std::string& user)
{
    std::string shown;
    for (std::size_t i = 0; i < user.size(); ++i) {
        const auto c = static_cast<unsigned char>(user[i]);
        const auto next = i + 1 < user.size() ? static_cast<unsigned char>(user[i + 1]) : 0u;
        char escaped[8];
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04X", next);
            shown += escaped;
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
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
        const std::string user = S_ISREG(info.st_mode) ? ShownUserName(c.user(Contents(c.lockFile))) : std::string();
        throw BookError("Kniha jízd \"" + book.string() + "\" je otevřena v programu " + c.program +
                        (user.empty() ? "" : " (uživatel " + user + ")") +
                        ". Zavřete ji tam a spusťte načtení znovu; "
                        "pokud " +
                        c.program + " neběží, smažte soubor zámku \"" + c.lockFile.string() + "\"." + kUnchanged);
    }
}

}  // namespace

BookPlace CheckTripBookPlace(const std::string& workbookPath)
{
    if (workbookPath.empty()) {
        throw BookError("Není zvolen sešit knihy jízd: vyberte sešit (.xls), do kterého se mají jízdy zapsat.");
    }
    if (const std::optional<NonFile> kind = NonFileKind(workbookPath))
        Refuse(workbookPath, "je to " + NonFileNoun(*kind) + ", ne sešit");
    BookPlace place{workbookPath, BookTarget(workbookPath)};
    const std::filesystem::path& book = place.target;
    const std::filesystem::path folder = book.parent_path();
    struct stat info { };
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        Refuse(book.string(), "složka \"" + folder.string() + "\" neexistuje");
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        Refuse(book.string(), "do složky \"" + folder.string() + "\" nemáte právo zápisu");
    return place;
}

OpenedTripBook CheckTripBook(const BookPlace& place, std::size_t tripCount)
{
    const std::filesystem::path& book = place.target;
    RefuseWhenOpenElsewhere(book, book.parent_path());
    std::error_code noFolder;
    const std::filesystem::path given = std::filesystem::absolute(place.path, noFolder).parent_path();
    if (!noFolder && given != book.parent_path())
        RefuseWhenOpenElsewhere(book, given);

    struct stat info { };
    if (lstat(book.c_str(), &info) == 0) {
        if (const std::optional<SaveError> why = WhyNotReplaceable(book, info))
            Refuse(book.string(), RefusalWords(*why));
    } else if (errno != ENOENT) {
        Refuse(book.string(), std::strerror(errno));
    }
    // The book's name may fit the folder while the save's new file beside it does not.
    try {
        TryNewFileBeside(book.string());
    } catch (const SaveError& error) {
        if (error.code().value() == ENAMETOOLONG)
            Refuse(book.string(), "název souboru je pro uložení příliš dlouhý; zvolte kratší");
        Refuse(book.string(), SaveFailureWords(error));
    }
    // Read before the lookups: a file that is no workbook, or a full first sheet, ends the run here.
    return OpenTripBook(place.path, tripCount);
}

CheckedTripBook LockCheckedTripBook(const BookPlace& place, std::size_t tripCount, const BookWait& wait)
{
    BookLock lock(place.target, wait);
    OpenedTripBook book = CheckTripBook(place, tripCount);
    return {std::move(lock), std::move(book)};
}

}  // namespace jizdomat

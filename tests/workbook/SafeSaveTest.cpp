// A trip book is never lost: an empty path, an unreadable file or a failed save
// end the run with a message and leave whatever was at the path as it was.
#include "BookReaders.h"
#include "tests/support/TempFolder.h"

#include "safereplace/SafeReplace.h"
#include "tripbook/BookLock.h"
#include "tripbook/TripBook.h"
#include "tripbook/BookError.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jizdomat::test {
namespace {

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string MessageOf(TripList trips, const std::string& path)
{
    try {
        WriteTripBook(trips, path);
    } catch (const BookError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no BookError for " << path;
    return {};
}

TEST(SafeSave, EmptyPathAsksToChooseAWorkbook)
{
    TripList trips{Trip(40, 30, 0, 0, 1)};
    EXPECT_EQ(MessageOf(trips, ""),
              "Není zvolen sešit knihy jízd: vyberte sešit (.xls), do kterého se mají jízdy zapsat.");
}

TEST(SafeSave, FileThatIsNoWorkbookIsNeverReplaced)
{
    TempFolder folder;
    TripList valid{Trip(40, 30, 100, 200, 1)};
    for (int i = 0; i < 200; ++i) {
        valid.push_back(Trip(40, 30, 100, 200, 1));
    }
    WriteTripBook(valid, folder / "valid.xls");
    const std::string workbook = Contents(folder / "valid.xls");
    std::filesystem::remove(folder / "valid.xls");

    std::mt19937 random(7);
    std::string noise(5000, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    const std::vector<std::pair<const char*, std::string>> cases{
        {"random bytes", noise},
        {"an .xlsx renamed", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "[Content_Types].xml" + noise},
        {"a truncated workbook", workbook.substr(0, workbook.size() / 2)},
        {"a cut compound file header", workbook.substr(0, 300)},
        {"an empty file", ""},
        {"a text file", "Datum;Čas;Místo\n15-12-2026;07:05;Brno\n"},
    };
    for (const auto& [name, bytes] : cases) {
        const std::filesystem::path path = folder / "kniha.xls";
        std::ofstream(path, std::ios::binary) << bytes;
        TripList trips{Trip(40, 30, 0, 0, 1)};
        const std::string message = MessageOf(trips, path.string());
        EXPECT_NE(message.find("\"" + path.string() + "\""), std::string::npos) << name << ": " << message;
        EXPECT_EQ(Contents(path), bytes) << name;
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"kniha.xls"}) << name;
    }
}

TEST(SafeSave, FailedSaveLeavesTheOldWorkbookWhole)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    TripList first{Trip(40, 30, 100, 200, 1)};
    WriteTripBook(first, path);
    const std::string old = Contents(path);

    // A file size limit below the new workbook's size makes the write fail
    // half way, as a full disk would.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TripList second(50, Trip(40, 30, 100, 200, 1));
    const std::string message = MessageOf(second, path.string());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message.rfind("Sešit \"" + path.string() + "\" nelze uložit: ", 0), 0u) << message;
    EXPECT_EQ(Contents(path), old);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"kniha.xls"}) << "the new file is cleaned up";
    EXPECT_EQ(ReadWithXlrd(path).Rows(0), 2);
}

TEST(SafeSave, SaveIntoAMissingFolderIsReported)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "chybí" / "kniha.xls";
    TripList trips{Trip(40, 30, 0, 0, 1)};
    const std::string message = MessageOf(trips, path.string());
    EXPECT_EQ(message.rfind("Sešit \"" + path.string() + "\" nelze uložit: ", 0), 0u) << message;
    EXPECT_FALSE(std::filesystem::exists(folder / "chybí"));
}

TEST(SafeSave, SaveKeepsTheFilePermissions)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    TripList trips{Trip(40, 30, 0, 0, 1)};
    WriteTripBook(trips, path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    WriteTripBook(trips, path);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    EXPECT_EQ(ReadWithXlrd(path).Rows(0), 3);
}

// A symbolic link stays a link: the book is saved at its target, and a link
// to a book that does not exist yet gets its target created.
TEST(SafeSave, SymbolicLinksAreFollowedAlsoWhenDangling)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "books");
    std::filesystem::create_symlink("books/kniha.xls", folder / "link.xls");
    TripList trips{Trip(40, 30, 0, 0, 1)};
    WriteTripBook(trips, folder / "link.xls");
    WriteTripBook(trips, folder / "link.xls");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.xls"));
    EXPECT_EQ(ReadWithXlrd(folder / "books" / "kniha.xls").Rows(0), 3);
    EXPECT_EQ(Names(folder / "books"), std::vector<std::string>{"kniha.xls"});
}

// A save given up before the rename (a stop asked for) removes its new file;
// a new file of a save whose process has gone is removed by the next save,
// one of a process still at work is left to it.
TEST(SafeSave, NoNewFileOutlivesItsSave)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    TripList trips{Trip(40, 30, 0, 0, 1)};
    WriteTripBook(trips, path);
    const std::string old = Contents(path);

    // Stopped at the first check after the new file appeared beside the book,
    // however many checks the save makes before it.
    struct Stop { };
    const auto stopOnceTheNewFileIsThere = [&folder] {
        for (const std::string& name : Names(folder.Path())) {
            if (name.starts_with(".kniha.xls.") && name.ends_with(".tmp"))
                throw Stop{};
        }
    };
    EXPECT_THROW(WriteTripBook(trips, path, stopOnceTheNewFileIsThere), Stop);
    EXPECT_EQ(Contents(path), old);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"kniha.xls"});

    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".kniha.xls." + std::to_string(gone) + ".1234.tmp";
    const std::string working = ".kniha.xls." + std::to_string(getpid()) + ".5678.tmp";
    // Names of another form are no save's: words, or a process id of a gone
    // process without the random part (read with no dot to end the id).
    const std::string foreign = ".kniha.xls.notes.tmp";
    const std::string noRandomPart = ".kniha.xls." + std::to_string(gone) + ".tmp";
    for (const std::string& name : {stale, working, foreign, noRandomPart})
        std::ofstream(folder / name) << "half a book";
    WriteTripBook(trips, path);
    std::vector<std::string> kept{noRandomPart, working, foreign, "kniha.xls"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(folder.Path()), kept);
}

// The caller's work beside the flush (the book's memory given back) comes once
// the new file holds every byte and before the rename, so the old file is
// still the one at the path; a save given up before the new file is written
// never calls it, one given up after it still leaves the old file whole.
TEST(SafeSave, WorkWhileFlushingSeesTheNewFileWholeAndTheOldOneInPlace)
{
    struct Case {
        const char* name;
        int stopAtCheck;  // which of the save's checkpoints gives up; 0: none
        bool worked;
        bool replaced;
    };
    const std::vector<Case> cases{
        {"a save that goes through", 0, true, true},
        {"given up before the write", 1, false, false},
        {"given up after the write", 2, false, false},
        {"given up right before the rename", 3, true, false},
    };
    const std::string contents(3 << 20, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::filesystem::path path = folder / "kniha.xls";
        std::ofstream(path) << "old book";
        struct Stop { };
        int checks = 0;
        const auto checkpoint = [&] {
            if (++checks == c.stopAtCheck)
                throw Stop{};
        };
        int calls = 0;
        const auto whileFlushing = [&] {
            ++calls;
            EXPECT_EQ(Contents(path), "old book");
            std::vector<std::string> newFiles;
            for (const std::string& name : Names(folder.Path())) {
                if (name != "kniha.xls")
                    newFiles.push_back(Contents(folder / name));
            }
            EXPECT_EQ(newFiles, std::vector<std::string>{contents});
        };
        const auto save = [&] {
            ReplaceFileSafely(
                path, [&](std::FILE* out) { std::fwrite(contents.data(), 1, contents.size(), out); }, checkpoint,
                whileFlushing);
        };
        if (c.stopAtCheck == 0) {
            save();
        } else {
            EXPECT_THROW(save(), Stop);
        }
        EXPECT_EQ(calls, c.worked ? 1 : 0);
        EXPECT_EQ(Contents(path), c.replaced ? contents : "old book");
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"kniha.xls"});
    }
}

// A run that cannot get the book's lock says once that it waits, gives up after
// its patience with nothing changed, and can be stopped while it waits.
TEST(BookLock, WaitsSaysSoOnceAndGivesUpWithoutTouchingTheBook)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    TripList trips{Trip(40, 30, 0, 0, 1)};
    WriteTripBook(trips, path);
    const std::string old = Contents(path);

    const BookLock held(path, {});
    std::vector<std::string> said;
    int waited = 0;
    const BookWait wait{[&said](const std::string& text) { said.push_back(text); }, [&waited] { ++waited; },
                        std::chrono::milliseconds(400)};
    try {
        const BookLock second(path, wait);
        ADD_FAILURE() << "a second lock on one book";
    } catch (const BookError& error) {
        EXPECT_NE(std::string(error.what()).find("je stále zapisována jiným během"), std::string::npos) << error.what();
    }
    EXPECT_EQ(said, std::vector<std::string>{"Kniha jízd je právě zapisována jiným během, čekám…"});
    EXPECT_GE(waited, 2);
    EXPECT_EQ(Contents(path), old);

    struct Stop { };
    EXPECT_THROW(BookLock(path, BookWait{{}, [] { throw Stop{}; }}), Stop);
}

// Runs in processes of their own take turns on one book: each holder reads a
// count, pauses and writes it back one higher, so two holders at once would
// lose a step. Each lets go by removing the lock file, and once the last one
// has let go nothing of theirs is left beside the book.
TEST(BookLock, ProcessesTakeTurnsAndLeaveNothingBesideTheBook)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "kniha.xls";
    const std::filesystem::path count = folder / "count";
    std::ofstream(count) << 0;
    constexpr int kRuns = 4;
    constexpr int kTurns = 15;
    std::vector<pid_t> runs;
    for (int run = 0; run < kRuns; ++run) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            try {
                for (int turn = 0; turn < kTurns; ++turn) {
                    const BookLock lock(path, {});
                    int n = 0;
                    std::ifstream(count) >> n;
                    usleep(2000);
                    std::ofstream(count) << n + 1;
                }
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        runs.push_back(pid);
    }
    for (const pid_t pid : runs) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int n = 0;
    std::ifstream(count) >> n;
    EXPECT_EQ(n, kRuns * kTurns);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"count"});
}

}  // namespace
}  // namespace jizdomat::test

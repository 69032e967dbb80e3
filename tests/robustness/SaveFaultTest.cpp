// Saving the trip book when the disk refuses part of the new file, and when the
// process dies during the save: the old workbook stays whole (or the new one
// is complete), and a refused write is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tripbook/TripBook.h"
#include "xls/Workbook.h"
#include "tripbook/BookError.h"
#include "xls/WorkbookError.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

using Clock = std::chrono::steady_clock;

TripList Trips(int count)
{
    TripList trips(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TripRecord& trip = trips[static_cast<std::size_t>(i)];
        trip.strDeparturePlace = "Náměstí Svobody " + std::to_string(i) + ", Brno";
        trip.strArrivalPlace = "Kounicova " + std::to_string(i) + ", Brno";
        trip.strRecordFile = "/data/records/2024051" + std::to_string(i) + ".clb";
        trip.strFolder = "/data/records";
        trip.dFuelDeparture = 30.5;
        trip.dFuelArrival = 29.0;
        trip.dDistanceGps = 12.25;
        trip.dMaxSpeed = 87.0;
        trip.strDepartureDate = "14-05-2024";
        trip.strDepartureTime = "08:20:00";
        trip.strArrivalDate = "14-05-2024";
        trip.strArrivalTime = "08:41:13";
    }
    return trips;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The rows of the first sheet; fails the test when the workbook does not load.
int RowsOf(const std::string& path)
{
    std::unique_ptr<Workbook> book = Workbook::Create();
    try {
        if (!book->Load(path) || book->GetSheet(0) == nullptr) {
            ADD_FAILURE() << path << " is gone or has no first sheet";
            return -1;
        }
        return book->GetSheet(0)->FirstFreeRow();
    } catch (const WorkbookError& error) {
        ADD_FAILURE() << error.what();
        return -1;
    }
}

// Files can grow to `limit` bytes while it lives; a write past it fails (EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lower{limit, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

class WriteRefused : public ::testing::TestWithParam<double> { };

TEST_P(WriteRefused, KeepsTheOldWorkbookAndReportsTheFailure)
{
    test::TempFolder folder(test::TempFolder::AsTmpdir);
    const std::string path = (folder / "kniha jízd.xls").string();
    TripList first = Trips(40);
    WriteTripBook(first, path);
    const std::string old = FileBytes(path);

    TripList more = Trips(40);
    try {
        FileSizeLimit limit(static_cast<rlim_t>(GetParam() * static_cast<double>(old.size())));
        WriteTripBook(more, path);
        ADD_FAILURE() << "the save was not refused";
    } catch (const BookError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"kniha jízd.xls"});
    EXPECT_EQ(RowsOf(path), 41);
}

// How much of the old workbook's size the disk takes before it refuses.
INSTANTIATE_TEST_SUITE_P(AtFractionOfTheOldSize, WriteRefused, ::testing::Values(0.0, 0.1, 0.5, 0.99),
                         [](const auto& info) { return std::to_string(std::lround(info.param * 100)) + "_percent"; });

// Appends trips in a child process and kills it with SIGKILL after `delay`;
// gives whether the child had already finished.
bool AppendAndKill(const std::string& path, int trips, Clock::duration delay)
{
    const pid_t child = fork();
    if (child == 0) {
        TripList list = Trips(trips);
        try {
            WriteTripBook(list, path);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status);
}

TEST(KilledSave, LeavesTheOldOrTheNewWorkbookNeverABrokenOne)
{
    test::TempFolder folder(test::TempFolder::AsTmpdir);
    const std::string path = (folder / "book.xls").string();
    constexpr int kAppended = 400;
    TripList base = Trips(6000);
    WriteTripBook(base, path);

    // One whole append, timed, to spread the kills over a save's length.
    int rows = RowsOf(path);
    const auto start = Clock::now();
    const pid_t timed = fork();
    if (timed == 0) {
        TripList list = Trips(kAppended);
        WriteTripBook(list, path);
        _exit(0);
    }
    waitpid(timed, nullptr, 0);
    const auto saveTime = Clock::now() - start;
    ASSERT_EQ(RowsOf(path), rows + kAppended);

    std::mt19937 random(20240514);
    // Kills spread over the whole save and a little past it, so that some land
    // around the rename and some after the save has finished.
    std::uniform_int_distribution<long long> delayNs(0, std::chrono::nanoseconds(saveTime).count() * 13 / 10);
    int killedBefore = 0;
    int finished = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        rows = RowsOf(path);
        const bool done = AppendAndKill(path, kAppended, std::chrono::nanoseconds(delayNs(random)));
        const int after = RowsOf(path);
        EXPECT_TRUE(after == rows || after == rows + kAppended) << "attempt " << attempt << ": " << after;
        if (done) {
            EXPECT_EQ(after, rows + kAppended);
        }
        (after == rows ? killedBefore : finished)++;
        // A killed save cannot remove its own half-written new file; it is hidden
        // beside the workbook, never read, and removed by the next save.
        for (const std::string& name : folder.Files()) {
            if (name != "book.xls") {
                EXPECT_EQ(name.rfind(".book.xls.", 0), 0u) << name;
            }
        }
    }
    TripList last = Trips(1);
    WriteTripBook(last, path);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"book.xls"});
    RecordProperty("KilledBeforeTheRename", killedBefore);
    RecordProperty("Finished", finished);
    std::printf("killed before the rename %d times, saved %d times\n", killedBefore, finished);
}

}  // namespace
}  // namespace jizdomat

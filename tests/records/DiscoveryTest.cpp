/*
 * Tests how record files are found and accepted, from the probe of one file up to the search of a
 * whole folder. Each test writes small files into a temporary folder, runs ProbeRecordFile or
 * FindRecordFiles on them, and compares the trips that come back by file name, fix count and sort
 * key. FindRecordFiles talks to its caller through a DiscoveryHost, which is replaced by one that
 * stores what it is told, so messages, reports and list resets can be checked afterwards. Expected
 * keys are worked out by KeyOf from the same date and second that the fixes were written with.
 */
#include "records/Discovery.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RecordLines.h"
#include "tests/support/TempFolder.h"
#include "records/CalendarTime.h"

namespace jizdomat {
namespace {

using test::Fix;
using test::Fixes;
using test::Head;
using test::TempFolder;

// Stands in for the user interface: each callback is only counted or appended to a list, in call
// order. Create a new one for each search, since nothing clears the lists.
class RecordingHost : public DiscoveryHost {
public:
    void ResetRecordList() override { ++nResets; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ReportWarning(const std::string& message) override { warnings.push_back(message); }
    void ReportUnreadable(const UnreadableRecords& what) override { unreadable.push_back(what); }
    int nResets = 0;
    std::vector<std::string> messages;
    std::vector<std::string> warnings;
    std::vector<UnreadableRecords> unreadable;
};

// Reduces trips to their file paths, keeping the order, so that one comparison checks both the
// selection and the sorting.
std::vector<std::string> Files(const TripList& trips)
{
    std::vector<std::string> files;
    for (const TripRecord& t : trips)
        files.push_back(t.strRecordFile);
    return files;
}

// Gives the sort key expected for a fix at `second` seconds after midnight of the date. The key
// counts seconds from 2007-01-01 00:00:00, so an earlier date comes out negative.
std::int64_t KeyOf(const std::string& ddmmyy, int second)
{
    CalendarTime t;
    char time[48];
    // 3609 becomes "010009": one hour, no minutes, nine seconds.
    std::snprintf(time, sizeof time, "%02d%02d%02d", second / 3600, second / 60 % 60, second % 60);
    // A date or time that is refused fails the test here, so a wrong key is not mistaken for an
    // expected one.
    EXPECT_EQ(FixCalendarTime(ddmmyy, time, t), FixTimeCheck::Valid);
    return SecondsSinceEpoch(t) - SecondsSinceEpoch({2007, 1, 1, 0, 0, 0});
}

// --- The probe of one file ---

struct ProbeCase {
    const char* name;
    std::string content;
    int fixes;         // nProbeFixes of an accepted file, 0 for a rejected one
    std::int64_t key;  // nSortKey of an accepted file
};

// Test names show the case, not its bytes.
void PrintTo(const ProbeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProbeRecordFileTest : public ::testing::TestWithParam<ProbeCase> { };

// Probes one file with RmcCutAtChecksum. A rejected file must give no trip at all; an accepted one
// must carry the fix count, the key of its last usable fix, its path and folder, and "?" as the
// departure date, which the probe leaves undetermined.
TEST_P(ProbeRecordFileTest, CountsFixesAndKeysTheLastOne)
{
    const ProbeCase& c = GetParam();
    TempFolder folder;
    const std::string file = folder.Write("a.clb", c.content);
    const std::optional<TripRecord> trip = ProbeRecordFile(file, folder.Path(), RmcCutAtChecksum);
    // The early return matters: the checks below dereference the trip.
    if (c.fixes == 0) {
        EXPECT_FALSE(trip) << c.name;
        return;
    }
    ASSERT_TRUE(trip) << c.name;
    EXPECT_EQ(trip->nProbeFixes, c.fixes) << c.name;
    EXPECT_EQ(trip->nSortKey, c.key) << c.name;
    EXPECT_EQ(trip->strRecordFile, file);
    EXPECT_EQ(trip->strFolder, folder.Path());
    EXPECT_EQ(trip->strDepartureDate, "?");
}

// Makes 2 * n entries that do not count as fixes: a sentence of status V and a "$PCAN" line for
// each step. Voids(500) therefore fills 1000 entries.
std::string Voids(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += Fix(i, "140524", 0, 0, 0, "V") + Head("$PCAN,C,GET,R1,*");
    return out;
}

// A file needs at least six fixes and a key above 0. The probe ends at the tenth fix or the 1000th
// entry, whichever comes first: Voids(496) takes 992 entries, so eight fixes just fit, while
// Voids(497) with five fixes and a "$PCAN" line takes 994 + 5 + 1 = 1000, and the five fixes after
// that go unseen. Fixes(20, 100, ...) stops counting at second 109, which gives the key.
INSTANTIATE_TEST_SUITE_P(
    Files, ProbeRecordFileTest,
    ::testing::Values(
        ProbeCase{"five fixes are not enough", Fixes(5, 100, "140524"), 0, 0},
        ProbeCase{"six fixes are", Fixes(6, 100, "140524"), 6, KeyOf("140524", 105)},
        ProbeCase{"eight fixes and nothing after", Fixes(8, 100, "140524"), 8, KeyOf("140524", 107)},
        ProbeCase{"the probe stops at the tenth fix", Voids(3) + Fixes(20, 100, "140524"), 10, KeyOf("140524", 109)},
        ProbeCase{"fixes past the 1000th entry are not seen", Voids(500) + Fixes(10, 100, "140524"), 0, 0},
        ProbeCase{"five fixes within 1000 entries",
                  Voids(497) + Fixes(5, 100, "140524") + Head("$PCAN,C,GET,R1,*") + Fixes(5, 200, "140524"), 0, 0},
        ProbeCase{"eight fixes ending at the 1000th entry", Voids(496) + Fixes(8, 100, "140524"), 8,
                  KeyOf("140524", 107)},
        ProbeCase{"key 0 at the reference instant", Fixes(5, 100, "140524") + Fix(0, "010107"), 0, 0},
        ProbeCase{"a fix from 2006 gives a negative key", Fixes(6, 100, "311206"), 0, 0},
        ProbeCase{"an invalid last date keeps the earlier key", Fixes(6, 100, "140524") + Fix(0, "000524"), 7,
                  KeyOf("140524", 105)},
        ProbeCase{"wrong checksums are not tested here",
                  [] {
                      // Ten o'clock plus five seconds is 10 * 3600 + 5 = 36005, the second in the
                      // expected key.
                      std::string s;
                      for (int i = 0; i < 6; ++i)
                          s += Head("$GPRMC,10000" + std::to_string(i) + ",A,4910.0,N,01636.0,E,0,0,140524,,*00");
                      return s;
                  }(),
                  6, KeyOf("140524", 36005)},
        ProbeCase{"sentences without a star repeat the last decoded fix",
                  Fix(100, "140524") + Head("$GPRMC,000000,V,,,,,,,010113") + Head("$GPRMC,000000,V,,,,,,,010113") +
                      Head("$GPRMC,000000,V,,,,,,,010113") + Head("$GPRMC,000000,V,,,,,,,010113") +
                      Head("$GPRMC,000000,V,,,,,,,010113"),
                  6, KeyOf("140524", 100)},
        ProbeCase{"six fixes of six other GNSS talkers",
                  [] {
                      // The times run from 00:01:40 to 00:01:45, so the last fix lies at second
                      // 105, as in the case of six "GP" fixes.
                      std::string s;
                      const char* const talkers[] = {"GN", "GL", "GA", "GB", "BD", "GQ"};
                      for (int i = 0; i < 6; ++i)
                          s += Head(test::TalkerRmc(talkers[i], "0001" + std::to_string(40 + i), "A", "4910.0", "N",
                                                    "01636.0", "E", "0", "140524"));
                      return s;
                  }(),
                  6, KeyOf("140524", 105)},
        ProbeCase{"an empty file", "", 0, 0},
        ProbeCase{"binary garbage", std::string("\x00\xff\x13I\n\x01\x02", 7), 0, 0}),
    test::NameFromTable());

// Failure to open the file shows as an empty optional, not as an exception.
TEST(ProbeRecordFile, AFileThatCannotBeOpenedGivesNothing)
{
    EXPECT_FALSE(ProbeRecordFile("/nonexistent/a.clb", "/nonexistent", RmcWholeRest));
}

// --- Finding the files of a folder ---

TEST(FindRecordFiles, ProbesTheChosenFolderAndSortsByTime)
{
    // The names sort a before b but the times b before a, so the expected order can only come from
    // the keys. The capital ".CLB" must be accepted like ".clb".
    TempFolder folder;
    folder.Write("b.CLB", Fixes(10, 3600, "140524"));
    folder.Write("a.clb", Fixes(10, 7200, "140524"));
    folder.Write("c.clb", Fixes(5, 100, "140524"));       // too few fixes
    folder.Write("d.txt", Fixes(10, 100, "140524"));      // not a record file
    folder.Write("Sub/e.clb", Fixes(10, 100, "140524"));  // not looked at
    RecordingHost host;
    const std::optional<TripList> trips = FindRecordFiles(folder.Path(), host);
    ASSERT_TRUE(trips);
    EXPECT_EQ(Files(*trips), (std::vector<std::string>{(folder / "b.CLB").string(), (folder / "a.clb").string()}));
    // Ten fixes from second 3600 on end at 3609.
    EXPECT_EQ((*trips)[0].nSortKey, KeyOf("140524", 3609));
    EXPECT_EQ((*trips)[0].strFolder, folder.Path());
    // The host's list is reset exactly once for a search that goes ahead.
    EXPECT_EQ(host.nResets, 1);
    EXPECT_TRUE(host.messages.empty());
}

// The files are written in the order c, A, b with the same fixes, so only a tie-break by name
// gives A, b, c.
TEST(FindRecordFiles, EqualKeysKeepTheOrderOfTheirNames)
{
    TempFolder folder;
    for (const char* name : {"c.clb", "A.clb", "b.clb"})
        folder.Write(name, Fixes(10, 100, "140524"));
    RecordingHost host;
    const std::optional<TripList> trips = FindRecordFiles(folder.Path(), host);
    ASSERT_TRUE(trips);
    EXPECT_EQ(Files(*trips), (std::vector<std::string>{(folder / "A.clb").string(), (folder / "b.clb").string(),
                                                       (folder / "c.clb").string()}));
}

// Subfolders are searched only if the folder itself holds no record file. A file with too few
// fixes still counts as one, so the good file in Sub stays unfound and only the message about
// missing GPS data appears.
TEST(FindRecordFiles, ARejectedFileInTheFolderKeepsSubfoldersUnsearched)
{
    TempFolder folder;
    folder.Write("a.clb", Fixes(5, 100, "140524"));
    folder.Write("Sub/b.clb", Fixes(10, 100, "140524"));
    RecordingHost host;
    const std::optional<TripList> trips = FindRecordFiles(folder.Path(), host);
    ASSERT_TRUE(trips);
    EXPECT_TRUE(trips->empty());
    EXPECT_EQ(host.messages, std::vector<std::string>{kNoGpsDataMessage});
}

// With no record file at the top, direct subfolders are searched. Deeper folders, folders whose
// name starts with a dot, and symbolic links are passed over; following Linked would list the
// files of A twice.
TEST(FindRecordFiles, SearchesRealSubfoldersOneLevelDeep)
{
    TempFolder folder;
    const std::string root = folder.Path();
    folder.Write("b/x.clb", Fixes(10, 300, "140524"));
    folder.Write("A/y.clb", Fixes(10, 200, "140524"));
    folder.Write("A/z.clb", Fixes(10, 200, "140524"));
    folder.Write("A/deeper/w.clb", Fixes(10, 100, "140524"));
    folder.Write(".data/v.clb", Fixes(10, 100, "140524"));
    folder.Write("notes.txt", "x");
    std::filesystem::create_directory_symlink(root + "/A", root + "/Linked");
    RecordingHost host;
    const std::optional<TripList> trips = FindRecordFiles(root, host);
    ASSERT_TRUE(trips);
    EXPECT_EQ(Files(*trips), (std::vector<std::string>{root + "/A/y.clb", root + "/A/z.clb", root + "/b/x.clb"}));
    // The trips name the chosen folder, not the subfolder in which the file lies.
    for (const TripRecord& t : *trips)
        EXPECT_EQ(t.strFolder, root);
    EXPECT_TRUE(host.messages.empty());
}

TEST(FindRecordFiles, SubfolderFilesHaveTheirChecksumsTestedWithADecoderOfTheirOwn)
{
    TempFolder folder;
    folder.Write("S/a.clb", Fixes(10, 100, "140524"));
    // ProbeRecordFile with RmcCutAtChecksum accepts such sentences, so leaving this file out shows
    // that the checksums are tested in subfolders.
    std::string bad;
    for (int i = 0; i < 10; ++i)
        bad += Head("$GPRMC,10000" + std::to_string(i) + ",A,4910.0,N,01636.0,E,0,0,140524,,*00");
    folder.Write("S/b.clb", bad);  // would repeat a.clb's last fix with a shared decoder
    RecordingHost host;
    const std::optional<TripList> trips = FindRecordFiles(folder.Path(), host);
    ASSERT_TRUE(trips);
    EXPECT_EQ(Files(*trips), std::vector<std::string>{(folder / "S/a.clb").string()});
}

// Nothing found is still a completed search: the list is empty but present, and the two messages
// come in this order.
TEST(FindRecordFiles, AnEmptyFolderGivesBothMessages)
{
    TempFolder folder;
    RecordingHost host;
    const std::optional<TripList> trips = FindRecordFiles(folder.Path(), host);
    ASSERT_TRUE(trips);
    EXPECT_TRUE(trips->empty());
    EXPECT_EQ(host.messages, (std::vector<std::string>{kNoRecordsMessage, kNoGpsDataMessage}));
}

// A record file that cannot be opened (a link to nothing) is handed to the
// host as a kind with its path and the system's errno, for the host to word.
TEST(FindRecordFiles, AnUnreadableRecordFileIsReportedAsAKind)
{
    TempFolder folder;
    const std::string gone = (folder / "gone.clb").string();
    // The link is listed in the folder like a file, but opening it fails with ENOENT because its
    // target does not exist.
    std::filesystem::create_symlink(folder / "nowhere.clb", gone);
    RecordingHost host;
    // One unreadable file does not end the search; a list is still returned.
    ASSERT_TRUE(FindRecordFiles(folder.Path(), host));
    ASSERT_EQ(host.unreadable.size(), 1u);
    EXPECT_EQ(host.unreadable[0].kind, UnreadableRecords::Kind::RecordFile);
    EXPECT_EQ(host.unreadable[0].path, gone);
    EXPECT_EQ(host.unreadable[0].error, ENOENT);
    EXPECT_TRUE(host.warnings.empty());
}

// An empty optional means that the folder could not be entered, unlike an empty list, which means
// that nothing was found. The host's list must not have been reset by then.
TEST(FindRecordFiles, AFolderThatCannotBeEnteredEndsTheRunSilently)
{
    TempFolder folder;
    const std::string file = folder.Write("a.clb", "");
    const std::string before = std::filesystem::current_path();
    // Tries a path that does not exist and one that names a regular file.
    for (const std::string& path : {(folder / "missing").string(), file}) {
        RecordingHost host;
        EXPECT_FALSE(FindRecordFiles(path, host)) << path;
        EXPECT_EQ(host.nResets, 0);
        EXPECT_TRUE(host.messages.empty());
    }
    // The working directory of the process must be the same after failed searches.
    EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
}  // namespace jizdomat

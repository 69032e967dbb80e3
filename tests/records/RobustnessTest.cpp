// Bad input of every kind: the outcome is a trip or no trip, with warnings
// naming the file, never a crash or a hang.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SkippedFixText.h"
#include "tests/support/RecordLines.h"
#include "tests/support/TempFolder.h"
#include "records/Discovery.h"
#include "records/TripAnalysis.h"

namespace jizdomat {
namespace {

using test::Fix;
using test::TempFolder;

// The warnings of probing and analysing one record file of `content`.
struct Analysed {
    std::string file;
    std::vector<std::string> warnings;
};

Analysed ProbeAndAnalyse(const std::string& content)
{
    TempFolder folder;
    Analysed analysed{folder.Write("a.clb", content), {}};
    for (const RmcMode mode : {RmcCutAtChecksum, RmcWholeRest})
        ProbeRecordFile(analysed.file, folder.Path(), mode);
    TripRecord trip;
    trip.strRecordFile = analysed.file;
    RunWorkingState run;
    AnalyseTrip(trip, run, true,
                [&analysed](const SkippedFix& skipped) { analysed.warnings.push_back(test::SkippedFixText(skipped)); });
    return analysed;
}

// Bad input never ends the run; what it reports names the file.
void ExpectWarningsNameTheFile(const Analysed& analysed)
{
    for (const std::string& warning : analysed.warnings)
        EXPECT_EQ(warning.rfind(analysed.file + ":", 0), 0u) << warning;
}

TEST(BadInput, NamedShapes)
{
    const std::string good = Fix(100, "140524") + test::Can("R1,S2,T3,L4");
    const struct {
        std::string content;
        std::size_t warnings;  // fixes skipped because their date or time is no date
    } shapes[] = {
        {"", 0},
        {"\n\n\n", 0},
        {std::string(100000, '\r'), 0},
        {"I" + std::string(100000, 'x') + "\n" + good, 0},
        {std::string(100000, 'I') + "$GPRMC," + std::string(100000, ',') + "\n", 0},
        {"I$GPRMC\nI$GPRMC,\nI$GPRMC,1*\nI$GPRMC,123456,A,4910.0\n$PCAN,C,GET,R\nI", 1},
        {"I\xC3\x28$GPRMC,\xFF\xFE,A,\xE2\x82,N\n" + good, 1},
        {"I$GPRMC,999999999,A,1e308,N,-1e308,E,1e308,,99999999,,,*\n" + good, 0},
        {"I$GPRMC,000000,A,nan,N,inf,E,-0,,010101\n", 0},
        {"I$PCAN,C,GET,R99999999999999999999,S-1e999,T1e999,L-0,*\n" + good, 0},
        {good.substr(0, good.size() / 2), 0},
    };
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        SCOPED_TRACE("shape " + std::to_string(i));
        const Analysed analysed = ProbeAndAnalyse(shapes[i].content);
        EXPECT_EQ(analysed.warnings.size(), shapes[i].warnings);
        ExpectWarningsNameTheFile(analysed);
    }
}

TEST(BadInput, RandomBytesAndMutatedRecords)
{
    std::mt19937 random(20240514);
    std::string good;
    for (int i = 0; i < 40; ++i)
        good += Fix(i, "140524", 4910 + i * 0.001, 1636, i) + test::Can("R800,S" + std::to_string(i) + ",T5,L40");
    std::size_t warned = 0;
    for (int round = 0; round < 60; ++round) {
        std::string bytes(2000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 7 == 0 ? '\n' : random() % 256);
        ExpectWarningsNameTheFile(ProbeAndAnalyse(bytes));
        std::string mutated = good;
        for (int k = 0; k < 20; ++k)
            mutated[random() % mutated.size()] = static_cast<char>(random() % 256);
        const Analysed analysed = ProbeAndAnalyse(mutated);
        ExpectWarningsNameTheFile(analysed);
        warned += analysed.warnings.empty() ? 0 : 1;
    }
    // Mutated dates and times are among the damage: some files must have been warned about.
    EXPECT_GT(warned, 0u);
}

}  // namespace
}  // namespace jizdomat

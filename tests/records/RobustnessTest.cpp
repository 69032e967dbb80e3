// Bad input of every kind: the outcome is a trip or no trip, with warnings
// naming the file, never a crash or a hang.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/RecordLines.h"
#include "tests/support/TempFolder.h"
#include "records/Discovery.h"
#include "records/TripAnalysis.h"

namespace jizdomat {
namespace {

using test::Fix;
using test::TempFolder;

void ProbeAndAnalyse(const std::string& content)
{
    TempFolder folder;
    const std::string file = folder.Write("a.clb", content);
    for (const RmcMode mode : {RmcCutAtChecksum, RmcWholeRest})
        ProbeRecordFile(file, folder.Path(), mode);
    TripRecord trip;
    trip.strRecordFile = file;
    RunWorkingState run;
    // Bad input never ends the run; what it reports names the file.
    AnalyseTrip(trip, run, true,
                [&file](const std::string& warning) { EXPECT_EQ(warning.rfind(file + ":", 0), 0u) << warning; });
}

TEST(BadInput, NamedShapes)
{
    const std::string good = Fix(100, "140524") + test::Can("R1,S2,T3,L4");
    const std::string shapes[] = {
        "",
        "\n\n\n",
        std::string(100000, '\r'),
        "I" + std::string(100000, 'x') + "\n" + good,
        std::string(100000, 'I') + "$GPRMC," + std::string(100000, ',') + "\n",
        "I$GPRMC\nI$GPRMC,\nI$GPRMC,1*\nI$GPRMC,123456,A,4910.0\n$PCAN,C,GET,R\nI",
        "I\xC3\x28$GPRMC,\xFF\xFE,A,\xE2\x82,N\n" + good,
        "I$GPRMC,999999999,A,1e308,N,-1e308,E,1e308,,99999999,,,*\n" + good,
        "I$GPRMC,000000,A,nan,N,inf,E,-0,,010101\n",
        "I$PCAN,C,GET,R99999999999999999999,S-1e999,T1e999,L-0,*\n" + good,
        good.substr(0, good.size() / 2),
    };
    for (const std::string& s : shapes)
        ProbeAndAnalyse(s);
}

TEST(BadInput, RandomBytesAndMutatedRecords)
{
    std::mt19937 random(20240514);
    std::string good;
    for (int i = 0; i < 40; ++i)
        good += Fix(i, "140524", 4910 + i * 0.001, 1636, i) + test::Can("R800,S" + std::to_string(i) + ",T5,L40");
    for (int round = 0; round < 60; ++round) {
        std::string bytes(2000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 7 == 0 ? '\n' : random() % 256);
        ProbeAndAnalyse(bytes);
        std::string mutated = good;
        for (int k = 0; k < 20; ++k)
            mutated[random() % mutated.size()] = static_cast<char>(random() % 256);
        ProbeAndAnalyse(mutated);
    }
}

}  // namespace
}  // namespace jizdomat

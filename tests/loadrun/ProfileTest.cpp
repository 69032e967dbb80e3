// The profile values of the classification, read from the profile file as a
// user writes it: WorkHours (a value with ";" in double quotes) and ReviewTrips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "profile/Profile.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

constexpr const char* kApplication = "JizdomatMini";

// A profile of the test's own: QSettings reads $XDG_CONFIG_HOME/KORDEX/JizdomatMini.conf.
class ProfileTest : public testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", m_home.Path().c_str(), 1); }
    void WriteProfile(const std::string& lines)
    {
        m_home.Write("KORDEX/JizdomatMini.conf", "[JizdomatMini]\n" + lines);
    }

    test::TempFolder m_home;
};

TEST_F(ProfileTest, WorkHoursAsTypedIntoTheProfile)
{
    std::string error;
    WriteProfile("");
    EXPECT_FALSE(ReadWorkHours(kApplication, error));
    EXPECT_EQ(error, "");

    WriteProfile("WorkHours=\"Po-Čt 7:00-15:30; Pá 7:00-12:00\"\n");
    const std::optional<WorkHours> hours = ReadWorkHours(kApplication, error);
    ASSERT_TRUE(hours);
    EXPECT_EQ(hours->parts.size(), 2u);
    EXPECT_EQ(error, "");

    WriteProfile("WorkHours=Po-Pá 7:00-12:00, 13:00-17:00\n");
    EXPECT_FALSE(ReadWorkHours(kApplication, error));
    EXPECT_NE(error.find("WorkHours \"Po-Pá 7:00-12:00, 13:00-17:00\""), std::string::npos) << error;
}

TEST_F(ProfileTest, ReviewTripsIsOnUntilTurnedOff)
{
    WriteProfile("");
    EXPECT_TRUE(ReadReviewTrips(kApplication));
    WriteReviewTrips(kApplication, false);
    EXPECT_FALSE(ReadReviewTrips(kApplication));
    WriteReviewTrips(kApplication, true);
    EXPECT_TRUE(ReadReviewTrips(kApplication));
}

}  // namespace
}  // namespace jizdomat

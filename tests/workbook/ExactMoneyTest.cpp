// Km and money as an accountant checks them: decimals as written, km rounded
// half up to 0,1 once, amounts in whole haléře rounded half up once, and the
// rates of each year with the profile's in front.
#include "tests/support/CaseName.h"

#include "tripbook/ExactMoney.h"
#include "tripbook/TravelRates.h"

#include <gtest/gtest.h>

namespace jizdomat::test {
namespace {

// A text that is no decimal fails the test here, and the caller goes on with a default value
// instead of reading an empty optional.
Decimal D(const char* text)
{
    const std::optional<Decimal> value = DecimalFromText(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Decimal());
}

// A Decimal is written as its digits and the number of decimal places: 5,90 is 590 with 2 places,
// 5.9 is 59 with 1.
struct DecimalCase {
    const char* name;
    const char* text;
    std::optional<Decimal> value;
    const char* shown;  // DecimalText with two places at least
};

class DecimalFromTextTest : public ::testing::TestWithParam<DecimalCase> { };

TEST_P(DecimalFromTextTest, ReadsAsWritten)
{
    const DecimalCase& c = GetParam();
    EXPECT_EQ(DecimalFromText(c.text), c.value);
    // A refused text has nothing to show, so its `shown` is left empty and not compared.
    if (c.value) {
        EXPECT_EQ(DecimalText(*c.value, 2), c.shown);
    }
}

// The two places are a minimum: 5.9 is filled up to "5,90", while 0,005 keeps its third place.
// Seven places are refused; six still pass, as the rates of the largest amount case further down
// show.
INSTANTIATE_TEST_SUITE_P(Rates, DecimalFromTextTest,
                         ::testing::Values(DecimalCase{"comma", "5,90", Decimal{590, 2}, "5,90"},
                                           DecimalCase{"point", "5.9", Decimal{59, 1}, "5,90"},
                                           DecimalCase{"whole with spaces", " 38 ", Decimal{38, 0}, "38,00"},
                                           DecimalCase{"small", "0,005", Decimal{5, 3}, "0,005"},
                                           DecimalCase{"leading comma", ",5", Decimal{5, 1}, "0,50"},
                                           DecimalCase{"empty", "", std::nullopt, ""},
                                           DecimalCase{"negative", "-1", std::nullopt, ""},
                                           DecimalCase{"exponent", "1e3", std::nullopt, ""},
                                           DecimalCase{"two commas", "5,9,0", std::nullopt, ""},
                                           DecimalCase{"seven places", "0,1234567", std::nullopt, ""},
                                           DecimalCase{"word", "pět", std::nullopt, ""}),
                         NameFromTable());

struct KmCase {
    const char* name;
    double km;
    KmTenths tenths;
};

class RoundedKmTest : public ::testing::TestWithParam<KmCase> { };

// The rounding has to start from the decimal a person reads, not from the double's exact value.
// The double nearest to 12.35 lies slightly below it, so rounding the binary value would give 123
// tenths where 124 is right.
TEST_P(RoundedKmTest, HalfUpFromTheShownDecimal)
{
    EXPECT_EQ(RoundedKmTenths(GetParam().km), GetParam().tenths);
}

// A negative distance rounds by its size: -8.45 becomes -85 tenths, not -84. The sum 0.1 + 0.2 is
// slightly more than 0.3 as a double and must still give 3.
INSTANTIATE_TEST_SUITE_P(Trips, RoundedKmTest,
                         ::testing::Values(KmCase{"half up although binary is below", 12.35, 124},
                                           KmCase{"just below half", 12.349, 123}, KmCase{"tiny half", 0.05, 1},
                                           KmCase{"whole", 30, 300}, KmCase{"six digits", 188888.85, 1888889},
                                           KmCase{"backward half away from zero", -8.45, -85},
                                           KmCase{"sum of binary tenths", 0.1 + 0.2, 3}),
                         NameFromTable());

// Distances are in tenths of a km and results in haléře, both whole numbers. With a price, `rate`
// is the consumption per 100 km.
struct AmountCase {
    const char* name;
    KmTenths km;
    const char* rate;   // Kč/km, or the consumption with `price`
    const char* price;  // empty: a km amount
    Halere halere;
};

class AmountTest : public ::testing::TestWithParam<AmountCase> { };

TEST_P(AmountTest, WholeHalereHalfUp)
{
    const AmountCase& c = GetParam();
    // An empty price picks the km amount; otherwise the fuel amount is taken.
    const Halere amount = *c.price ? FuelAmount(c.km, D(c.rate), D(c.price)) : KmAmount(c.km, D(c.rate));
    EXPECT_EQ(amount, c.halere);
}

// Rounding comes once, at the end. For 30 km at 6,5 l the fuel is 1,95 l, times 38,90 is 75,855
// Kč, or 7585,5 haléře, which goes up to 7586. Rounding the litres or the price on the way could
// move the result by a haléř. In the last case the three whole numbers multiply to about 10^24,
// while a signed 64-bit integer ends near 9,2 * 10^18, so the product needs a wider type although
// the result fits.
INSTANTIATE_TEST_SUITE_P(HalfAHaler, AmountTest,
                         ::testing::Values(AmountCase{"fuel 30 km 6,5 l at 38,90 is 75,855", 300, "6,5", "38,90", 7586},
                                           AmountCase{"km 0,1 km at 5,85 is 0,585", 1, "5,85", "", 59},
                                           AmountCase{"km 0,3 km at 4,15 is 1,245", 3, "4,15", "", 125},
                                           AmountCase{"km 54,1 km at 5,90", 541, "5,90", "", 31919},
                                           AmountCase{"km below half 0,1 km at 4,04", 1, "4,04", "", 40},
                                           AmountCase{"fuel electricity 100 km 15,3 kWh at 7,70", 1000, "15,3", "7,70",
                                                      11781},
                                           AmountCase{"fuel a year beyond 64 bits before the division", 99999999,
                                                      "99,999999", "99,999999", 99999997000}),
                         NameFromTable());

// Amounts below a crown keep the leading zeros: 5 haléře are "0,05". The other two checks go from
// whole units to crowns or km and back, and must end at the same count. Neither 84530,09 nor
// 188888,9 has an exact binary form, so a way back from a double has to round to the nearest
// instead of cutting off.
TEST(ExactMoney, MoneyTextAndCrowns)
{
    EXPECT_EQ(MoneyText(7586), "75,86");
    EXPECT_EQ(MoneyText(5), "0,05");
    EXPECT_EQ(HalereOf(CrownsOf(8453009)), 8453009);
    EXPECT_EQ(KmTenthsOf(KmOf(1888889)), 1888889);
}

// The km rate and the fuel price are looked up apart from each other, so a case may expect one and
// not the other.
struct YearCase {
    const char* name;
    int year;
    ReimbursementRates profile;
    const char* kmRate;  // empty: none known
    const char* kmSource;
    const char* price;  // empty: none known
    const char* priceSource;
};

class RatesForYearTest : public ::testing::TestWithParam<YearCase> { };

TEST_P(RatesForYearTest, DecreeUnlessTheProfileSays)
{
    const YearCase& c = GetParam();
    const YearRates rates = RatesForYear(c.year, c.profile);
    EXPECT_EQ(rates.nYear, c.year);
    // ASSERT ends the test when a rate is there against expectation or missing, so the texts below
    // are compared only when both sides have one.
    ASSERT_EQ(rates.kmRate.has_value(), *c.kmRate != '\0');
    if (rates.kmRate) {
        EXPECT_EQ(DecimalText(rates.kmRate->value, 2), c.kmRate);
        // The source is checked along with the figure because figures repeat: 34,70 is the diesel
        // price of 2025 and the petrol 95 price of 2026.
        EXPECT_EQ(rates.kmRate->strSource, c.kmSource);
    }
    ASSERT_EQ(rates.fuelPrice.has_value(), *c.price != '\0');
    if (rates.fuelPrice) {
        EXPECT_EQ(DecimalText(rates.fuelPrice->value, 2), c.price);
        EXPECT_EQ(rates.fuelPrice->strSource, c.priceSource);
    }
}

// An empty optional means that the profile sets no figure of its own, which leaves the decree of
// the year to apply.
ReimbursementRates Profile(std::optional<double> kmRate, std::optional<double> price, Fuel fuel)
{
    ReimbursementRates rates;
    rates.kmRate = kmRate;
    rates.fuelPrice = price;
    rates.fuel = fuel;
    return rates;
}

// A figure in the profile wins over the decree and names the setting as its source; it also fills
// in for a year that has no decree, as in 2030. LPG and an unnamed fuel still get the km rate of
// 2025 but no price. Without a decree or a profile figure, as in 2023, both stay empty: no rate is
// borrowed from a neighbouring year.
INSTANTIATE_TEST_SUITE_P(
    AcrossYears, RatesForYearTest,
    ::testing::Values(
        YearCase{"2024 petrol 95", 2024, Profile({}, {}, Fuel::Benzin95), "5,60", "vyhláška 398/2023 Sb.", "38,20",
                 "vyhláška 398/2023 Sb."},
        YearCase{"2025 diesel", 2025, Profile({}, {}, Fuel::Nafta), "5,80", "vyhláška 475/2024 Sb.", "34,70",
                 "vyhláška 475/2024 Sb."},
        YearCase{"2026 petrol 95", 2026, Profile({}, {}, Fuel::Benzin95), "5,90", "vyhláška 573/2025 Sb.", "34,70",
                 "vyhláška 573/2025 Sb."},
        YearCase{"2026 diesel", 2026, Profile({}, {}, Fuel::Nafta), "5,90", "vyhláška 573/2025 Sb.", "34,10",
                 "vyhláška 573/2025 Sb."},
        YearCase{"2026 petrol 98", 2026, Profile({}, {}, Fuel::Benzin98), "5,90", "vyhláška 573/2025 Sb.", "39,00",
                 "vyhláška 573/2025 Sb."},
        YearCase{"2025 electricity", 2025, Profile({}, {}, Fuel::Elektrina), "5,80", "vyhláška 475/2024 Sb.", "7,70",
                 "vyhláška 475/2024 Sb."},
        YearCase{"2026 electricity", 2026, Profile({}, {}, Fuel::Elektrina), "5,90", "vyhláška 573/2025 Sb.", "7,20",
                 "vyhláška 573/2025 Sb."},
        YearCase{"2026 overridden", 2026, Profile(6.5, 41.9, Fuel::Benzin95), "6,50", "nastavení KmRate", "41,90",
                 "nastavení FuelPrice"},
        YearCase{"LPG has no decree price", 2025, Profile({}, {}, Fuel::Lpg), "5,80", "vyhláška 475/2024 Sb.", "", ""},
        YearCase{"no fuel named", 2025, Profile({}, {}, Fuel::Unset), "5,80", "vyhláška 475/2024 Sb.", "", ""},
        YearCase{"a year without a decree", 2023, Profile({}, {}, Fuel::Nafta), "", "", "", ""},
        YearCase{"a year without a decree, the profile's", 2030, Profile(5.9, 36, Fuel::Nafta), "5,90",
                 "nastavení KmRate", "36,00", "nastavení FuelPrice"}),
    NameFromTable());

// The return value tells whether the name is known, and the fuel itself comes back through the
// second argument.
TEST(Fuel, Names)
{
    Fuel fuel = Fuel::Unset;
    EXPECT_TRUE(FuelFromName("elektrina", fuel));
    EXPECT_EQ(fuel, Fuel::Elektrina);
    EXPECT_STREQ(FuelUnit(fuel), "kWh");
    // The empty name is a valid one meaning that no fuel is named. The variable still holds
    // Elektrina here, so the next check proves that Unset was written and not just left in place.
    EXPECT_TRUE(FuelFromName("", fuel));
    EXPECT_EQ(fuel, Fuel::Unset);
    // The names are the Czech ones, so the English word for Nafta is refused.
    EXPECT_FALSE(FuelFromName("diesel", fuel));
}

}  // namespace
}  // namespace jizdomat::test

// The offline places: the shipped file (GeoNames' cities500) answering a table
// of positions with the texts a trip book shows, and files that are missing,
// cut short, random or hostile, which are refused whole and never read past.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <glib.h>

#include "places/OfflineGazetteer.h"
#include "places/OfflinePlaceText.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

// Tests the lookup of places in a binary file, both in the shipped file and in small ones built
// here byte by byte. Position tables go through PlaceAt and OfflinePlaceText and are compared with
// the final text. PlacesFile and BordersOf write the same layout as the shipped file, so that
// single rules of distance, circle, border and damage can be tried with known numbers. The damage
// tests cut, alter or invent bytes and expect one status, given either by opening or by the first
// lookup that reads the bad part. A failed status stays with the gazetteer and ends its later
// lookups.
const HRESULT kDamaged = HResultFromError(ERROR_FILE_CORRUPT);

// A file that cannot be read gives an empty string, so callers check the size or the opening
// before they rely on it.
std::string ShippedBytes()
{
    std::ifstream in(JM_GAZETTEER_FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text "?" stands for a position that no place names.
struct PositionCase {
    const char* name;
    double lat;
    double lon;
    const char* text;
};

class ShippedPlaces : public testing::TestWithParam<PositionCase> {
protected:
    // Runs once for the whole table, so the large file is opened a single time and the cases share
    // it.
    static void SetUpTestSuite() { ASSERT_EQ(s_gazetteer.Open(JM_GAZETTEER_FILE), S_OK) << JM_GAZETTEER_FILE; }
    static OfflineGazetteer s_gazetteer;
};
OfflineGazetteer ShippedPlaces::s_gazetteer;

TEST_P(ShippedPlaces, GiveTheTripBookText)
{
    const PositionCase& c = GetParam();
    // PlaceAt may find nothing; OfflinePlaceText turns that into "?".
    EXPECT_EQ(OfflinePlaceText(s_gazetteer.PlaceAt(c.lat, c.lon)), c.text);
}

// Czech places stand without a country, others end in its code. The letters are Czech compass
// points: S north, J south, V east, Z west, seen from the place towards the position. West of Věž
// the position is 0.0335 degrees of longitude away, about 2.4 km at that latitude, hence "2 km Z".
const PositionCase kPositions[] = {
    // Centres
    {"Prague Old Town Square", 50.08753, 14.42133, "Praha"},
    {"Brno Freedom Square", 49.19425, 16.60842, "Brno"},
    {"Ostrava centre", 49.8353, 18.2924, "Ostrava"},
    {"Plzen centre", 49.7475, 13.3776, "Plzeň"},
    // Inside a city, far from its point, near a village's
    {"Brno Bystrc", 49.2238, 16.5201, "Brno"},
    {"Prague Karlin section", 50.0927, 14.4500, "Praha – Karlín"},
    {"Prague Modrany section", 50.0066, 14.4090, "Praha – Modřany"},
    {"Bohumin old town section", 49.9130, 18.3420, "Bohumín – Starý Bohumín"},
    // Villages and the country between towns
    {"village Vez", 49.5639, 15.4591, "Věž"},
    {"west of the village Vez", 49.5633, 15.4256, "Věž (2 km Z)"},
    {"field between Kolin and Kutna Hora", 49.9827, 15.2255, "Červené Pečky (1 km V)"},
    // Sea
    {"North Sea", 55.0, 3.0, "?"},
    {"Baltic off Rugen", 54.9, 14.2, "?"},
    // Poles and the antimeridian
    {"north pole", 90.0, 0.0, "?"},
    {"south pole", -90.0, 45.0, "?"},
    {"Longyearbyen", 78.2233, 15.6469, "Longyearbyen, SJ"},
    {"McMurdo", -77.84, 166.7, "McMurdo Station, AQ (1 km SV)"},
    {"Labasa on Vanua Levu", -16.4332, 179.3645, "Labasa, FJ"},
    {"Pacific on the antimeridian", 0.0, 180.0, "?"},
    {"Pacific west of the antimeridian", 0.0, -180.0, "?"},
    // Abroad
    {"Vienna centre", 48.2085, 16.3721, "Vienna – Innere Stadt, AT"},
    {"Bratislava old town", 48.1440, 17.1100, "Bratislava – Staré Mesto, SK"},
    {"Dresden centre", 51.0504, 13.7373, "Dresden, DE"},
};
INSTANTIATE_TEST_SUITE_P(Positions, ShippedPlaces, testing::ValuesIn(kPositions), test::NameFromTable());

// Villages and towns within 3 km of the borders, on both sides: each named by
// a place of its own country. The places' points are GeoNames'; Boží Dar, Hora
// Svaté Kateřiny and Strážný (too small for it) and the two positions 1 km
// across the border are OpenStreetMap's.
struct BorderCase {
    const char* name;
    double lat;
    double lon;
    // Compared apart from the text, which carries no code for Czech places.
    const char* country;
    const char* text;
};

class BorderVillages : public testing::TestWithParam<BorderCase> {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(s_gazetteer.Open(JM_GAZETTEER_FILE), S_OK) << JM_GAZETTEER_FILE; }
    static OfflineGazetteer s_gazetteer;
};
OfflineGazetteer BorderVillages::s_gazetteer;

TEST_P(BorderVillages, AreNamedByAPlaceOfTheirCountry)
{
    const BorderCase& c = GetParam();
    const std::optional<GazetteerMatch> match = s_gazetteer.PlaceAt(c.lat, c.lon);
    // Ends the case before the match is read when nothing was found.
    ASSERT_TRUE(match);
    // The code is taken as exactly two characters, without relying on a terminator.
    EXPECT_EQ(std::string(match->countryCode, 2), c.country);
    EXPECT_EQ(OfflinePlaceText(match), c.text);
}

// clang-format off
const BorderCase kBorderCases[] = {
    // Czech, by Germany
    {"Bozi Dar", 50.4110, 12.9242, "CZ", "Jáchymov (6 km S)"},
    {"Hora Svate Kateriny", 50.6063, 13.4376, "CZ", "Horní Jiřetín (9 km SZ)"},
    {"Strazny", 48.9060, 13.7223, "CZ", "Lenora (5 km Z)"},
    {"Zelezna Ruda", 49.13743, 13.2352, "CZ", "Železná Ruda"},
    {"Dolni Poustevna", 50.98251, 14.28684, "CZ", "Dolní Poustevna"},
    {"Ceska Kubice", 49.36938, 12.8588, "CZ", "Česká Kubice"},
    {"Rozvadov", 49.66817, 12.55188, "CZ", "Rozvadov"},
    {"Hradek nad Nisou", 50.85279, 14.84455, "CZ", "Hrádek nad Nisou"},
    // Czech, by Austria and Slovakia
    {"Dolni Dvoriste", 48.65642, 14.45221, "CZ", "Dolní Dvořiště"},
    {"Ceske Velenice", 48.76851, 14.96368, "CZ", "České Velenice"},
    {"Hevlin", 48.75209, 16.38131, "CZ", "Hevlín"},
    {"Valtice", 48.74069, 16.75499, "CZ", "Valtice"},
    {"Lanzhot", 48.72443, 16.96695, "CZ", "Lanžhot"},
    {"Stary Hrozenkov", 48.96587, 17.86301, "CZ", "Starý Hrozenkov"},
    // Czech, by Poland
    {"Cesky Tesin", 49.74613, 18.62613, "CZ", "Český Těšín"},
    {"Petrovice u Karvine", 49.89587, 18.54779, "CZ", "Petrovice u Karviné"},
    {"Sudice", 50.03154, 18.0684, "CZ", "Sudice"},
    {"Harrachov", 50.77209, 15.43141, "CZ", "Harrachov"},
    {"Bukovec", 49.55114, 18.82683, "CZ", "Bukovec"},
    // Germany
    {"Kurort Oberwiesenthal", 50.41943, 12.96836, "DE", "Kurort Oberwiesenthal, DE"},
    {"Deutschneudorf", 50.61667, 13.46667, "DE", "Deutschneudorf, DE"},
    {"Philippsreut", 48.86667, 13.68333, "DE", "Philippsreut, DE"},
    {"Bayerisch Eisenstein", 49.11667, 13.2, "DE", "Bayerisch Eisenstein, DE"},
    {"Furth im Wald", 49.30955, 12.84156, "DE", "Furth im Wald, DE"},
    {"Zittau", 50.89772, 14.80764, "DE", "Zittau, DE"},
    // Austria
    {"Gmund", 48.7683, 14.9808, "AT", "Gmünd, AT"},
    {"Hohenau an der March", 48.6042, 16.9047, "AT", "Hohenau, AT"},
    {"1 km into Austria south of Mikulov", 48.7700, 16.6420, "AT", "Drasenhofen, AT (2 km S)"},
    // Slovakia
    {"Holic", 48.81105, 17.16238, "SK", "Holíč, SK"},
    {"Skalica", 48.8449, 17.22635, "SK", "Skalica, SK"},
    // Poland
    {"Cieszyn", 49.75133, 18.63213, "PL", "Cieszyn, PL"},
    {"1 km inside Poland at Cieszyn", 49.7480, 18.6420, "PL", "Cieszyn, PL"},
    {"Chalupki", 49.92559, 18.3173, "PL", "Chałupki, PL"},
    {"Jaworzynka", 49.54019, 18.86996, "PL", "Jaworzynka, PL"},
    {"Kudowa Zdroj", 50.44297, 16.24397, "PL", "Kudowa-Zdrój, PL"},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Positions, BorderVillages, testing::ValuesIn(kBorderCases), test::NameFromTable());

// A small places file written by the test: each place's latitude, longitude,
// radius in metres, country and name; and cells of a quarter degree that
// borders cross, each with its centre's country and the pieces of borders in it.
struct TestPlace {
    double lat, lon;
    // Sixteen bits, so a circle can reach at most 65535 m.
    std::uint16_t radius;
    const char* country;
    // Written behind a single length byte, so at most 255 bytes of UTF-8. A foreign place's
    // suffix, such as ", FJ", is part of the stored name.
    std::string name;
};

// One straight piece of a country's border. A line between two countries is given twice, once for
// each of them.
struct TestPiece {
    // A cell is 25000 units wide and high, which fits in 16 bits.
    std::uint16_t lat1, lon1, lat2, lon2;  // 1e-5 degrees from the cell's south-west corner
    const char* country;
};

struct TestCell {
    // The cell with its corner at 50 N 15 E has band (50 + 90) * 4 = 560 and column (15 + 180) * 4
    // = 780.
    std::uint32_t band, column;  // a quarter degree each, from 90 S and 180 W
    const char* centre;          // the country of its centre, "??" at sea
    std::vector<TestPiece> pieces;
};

// Low byte first, whatever the byte order of the machine.
void Put16(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// Negative coordinates arrive here cast to unsigned and so are stored in two's complement.
void Put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t BandOf(double lat)
{
    // 90 N would give band 720, one past the last, so it is put into 719. 50 N gives 560.
    return std::min<std::uint32_t>(719, static_cast<std::uint32_t>(std::floor((lat + 90) * 4)));
}

// The border section of a file: every band is sea ("??") but for the cells given.
struct Borders {
    // Both counts go into the file's header; the bytes hold the band index, the records and the
    // pieces, in that order.
    std::uint32_t records = 0;
    std::uint32_t pieces = 0;
    std::string bytes;
};

Borders BordersOf(std::vector<TestCell> cells)
{
    // The single pass below takes the cells in this order and would miss one that came too early.
    std::sort(cells.begin(), cells.end(), [](const TestCell& a, const TestCell& b) {
        return std::pair(a.band, a.column) < std::pair(b.band, b.column);
    });
    Borders borders;
    std::string records, pieces;
    // One entry more than there are bands: the records of band b run from starts[b] up to, not
    // including, starts[b + 1].
    std::vector<std::uint32_t> starts(721, 0);
    // A record takes 8 bytes: column, country and the number of its first piece. It has no length,
    // as it holds from its column up to the next record's.
    auto record = [&](std::uint32_t column, const char* country, const std::vector<TestPiece>& in) {
        Put16(records, static_cast<std::uint16_t>(column));
        records += country;
        // Taken before the pieces are added, so it is the index of this record's first piece. An
        // empty record gets the same number as the one after it.
        Put32(records, borders.pieces);
        for (const TestPiece& p : in) {
            for (std::uint16_t v : {p.lat1, p.lon1, p.lat2, p.lon2})
                Put16(pieces, v);
            // Four 16-bit numbers and two letters make 10 bytes a piece.
            pieces += p.country;
        }
        borders.pieces += static_cast<std::uint32_t>(in.size());
        ++borders.records;
    };
    auto cell = cells.begin();
    for (std::uint32_t band = 0; band < 720; ++band) {
        std::uint32_t next = 0;  // the first column without a record yet
        for (; cell != cells.end() && cell->band == band; ++cell) {
            // Fills the gap with sea. A lone cell at column 780 makes three records: sea from 0,
            // the cell, sea from 781. A band without cells gets one, sea from 0.
            if (cell->column > next)
                record(next, "??", {});
            record(cell->column, cell->centre, cell->pieces);
            next = cell->column + 1;
        }
        // A cell in the last column, 1439, needs no closing record.
        if (next < 1440)
            record(next, "??", {});
        // The end of this band is also the start of the next.
        starts[band + 1] = borders.records;
    }
    for (std::uint32_t s : starts)
        Put32(borders.bytes, s);
    borders.bytes += records + pieces;
    return borders;
}

// Layout: 32 bytes of header (8 letters and six numbers), the index of 721 band starts, 16 bytes
// for each place, the names, then the border section. The offsets in the damage tests are counted
// from this.
std::string PlacesFile(std::vector<TestPlace> places, const std::vector<TestCell>& cells = {})
{
    // Ordered by band and, within it, by longitude. Longitudes are compared rounded as they are
    // written, so the order in the file holds for the stored numbers too.
    std::sort(places.begin(), places.end(), [](const TestPlace& a, const TestPlace& b) {
        return std::pair(BandOf(a.lat), std::lround(a.lon * 1e5)) < std::pair(BandOf(b.lat), std::lround(b.lon * 1e5));
    });
    std::string names, body;
    std::vector<std::uint32_t> starts(721, 0);
    for (const TestPlace& p : places) {
        // Counted one entry further on, so that the sum below turns counts into starts. Two places
        // in band 560 give 2 at entry 561, and after the sum 0 up to entry 560 and 2 from there
        // on.
        ++starts[BandOf(p.lat) + 1];
        Put32(body, static_cast<std::uint32_t>(std::lround(p.lat * 1e5)));
        Put32(body, static_cast<std::uint32_t>(std::lround(p.lon * 1e5)));
        // The offset of the length byte, not of the first letter; it must be taken before the name
        // is added.
        Put32(body, static_cast<std::uint32_t>(names.size()));
        Put16(body, p.radius);
        body += p.country;
        names += static_cast<char>(p.name.size());
        names += p.name;
    }
    for (int i = 0; i < 720; ++i)
        starts[i + 1] += starts[i];
    const Borders borders = BordersOf(cells);
    std::string file = "JMPLACES";
    // The version of the layout with borders.
    Put32(file, 2);
    Put32(file, static_cast<std::uint32_t>(places.size()));
    Put32(file, 720);
    Put32(file, static_cast<std::uint32_t>(names.size()));
    Put32(file, borders.records);
    Put32(file, borders.pieces);
    for (std::uint32_t s : starts)
        Put32(file, s);
    return file + body + names + borders.bytes;
}

// The name in a match points into the bytes it was opened from, so the text is made while
// gazetteer and bytes are both alive.
std::string OfflineText(const std::string& bytes, double lat, double lon)
{
    OfflineGazetteer gazetteer;
    EXPECT_EQ(gazetteer.OpenBytes(bytes.data(), bytes.size()), S_OK);
    return OfflinePlaceText(gazetteer.PlaceAt(lat, lon));
}

// One village of 500 m radius at 50 N 15 E, and positions by kilometres north and east of it.
struct CompassCase {
    const char* name;
    double kmNorth;
    double kmEast;
    const char* text;
};

class CompassPoints : public testing::TestWithParam<CompassCase> { };

TEST_P(CompassPoints, DistanceInWholeKilometresAndTheCompassPointFromThePlace)
{
    const CompassCase& c = GetParam();
    const std::string file = PlacesFile({{50.0, 15.0, 500, "CZ", "Obec"}});
    // Kilometres to degrees, with 111.195 km to one degree of latitude.
    const double kmLat = 1 / 111.195;
    // Degrees of longitude shrink with the cosine of the latitude: at 50 N one kilometre east is
    // about 0.0140 degrees, against 0.0090 to the north.
    const double kmLon = kmLat / std::cos(50.0 * M_PI / 180);
    EXPECT_EQ(OfflineText(file, 50.0 + c.kmNorth * kmLat, 15.0 + c.kmEast * kmLon), c.text);
}

const CompassCase kCompassCases[] = {
    {"inside the circle", 0.4, 0, "Obec"},      {"just outside rounds up to 1 km", 0.6, 0, "Obec (1 km S)"},
    {"north-east", 2.1, 2.1, "Obec (3 km SV)"}, {"east", 0, 5, "Obec (5 km V)"},
    {"south-east", -3, 3, "Obec (4 km JV)"},    {"south", -12, 0, "Obec (12 km J)"},
    {"south-west", -2, -2, "Obec (3 km JZ)"},   {"west at 29 km", 0, -29, "Obec (29 km Z)"},
    {"north-west", 7, -7, "Obec (10 km SZ)"},   {"beyond 30 km", 0, -31, "?"},
};
INSTANTIATE_TEST_SUITE_P(OfflinePlaces, CompassPoints, testing::ValuesIn(kCompassCases), test::NameFromTable());

TEST(OfflinePlaces, ABigPlaceCoversItsGroundAndTheSmallestCircleWins)
{
    // At 49 N, 0.01 degrees of longitude is about 0.73 km. The last position is therefore some 0.8
    // km outside the circle of Ves and 1.5 km outside that of Město.
    const std::string file = PlacesFile({{49.0, 16.0, 8000, "CZ", "Město"},
                                         {49.0, 16.115, 300, "CZ", "Ves"},
                                         {49.05, 16.0, 300, "CZ", "Samota"},
                                         {49.0, 15.98, 1000, "CZ", "Město – Čtvrť"}});
    EXPECT_EQ(OfflineText(file, 49.0, 16.105), "Město");          // 0.7 km from Ves, 7.7 km from Město
    EXPECT_EQ(OfflineText(file, 49.05, 16.0), "Samota");          // within both: the smaller
    EXPECT_EQ(OfflineText(file, 49.0, 15.981), "Město – Čtvrť");  // the section before its city
    EXPECT_EQ(OfflineText(file, 49.0, 16.13), "Ves (1 km V)");    // nearer Ves's circle than Město's
}

TEST(OfflinePlaces, AcrossTheAntimeridianAndAroundAPole)
{
    // The first two places are 0.1 degrees apart across the 180th meridian, though their
    // longitudes differ by almost 360.
    const std::string file = PlacesFile({{-16.8, 179.95, 1000, "FJ", "West, FJ"},
                                         {-16.8, -179.95, 1000, "FJ", "East, FJ"},
                                         {89.9, 100.0, 1000, "??", "Pól"}});
    // 0.04 degrees from East, about 4.3 km; West, on the other side of the meridian, is 0.06 away.
    EXPECT_EQ(OfflineText(file, -16.8, -179.99), "East, FJ (4 km Z)");
    EXPECT_EQ(OfflineText(file, -16.8, 179.99), "West, FJ (4 km V)");
    EXPECT_EQ(OfflineText(file, -16.8, 180.0), "West, FJ (5 km V)");
    // Longitude -80 lies opposite 100, so the way leads over the pole: 0.1 degrees up and 0.05
    // down, 16.7 km in all. It sets out northwards, hence S.
    EXPECT_EQ(OfflineText(file, 89.95, -80.0), "Pól (17 km S)");  // over the pole
    EXPECT_EQ(OfflineText(file, 90.0, 0.0), "Pól (11 km S)");
}

TEST(OfflinePlaces, APositionIsNamedByAPlaceOfTheCountryWhoseBorderHoldsIt)
{
    // A border along 15.1 E (Czechia west of it) and one along 50.15 N (Poland north of it).
    const std::string file =
        PlacesFile({{50.1, 15.09, 300, "CZ", "Ves"},
                    {50.1, 15.104, 2000, "DE", "Dorf, DE"},
                    {50.16, 17.6, 3000, "PL", "Miasto, PL"},
                    {50.14, 17.6, 300, "SK", "Dedina, SK"}},
                   {{560, 780, "DE", {{0, 10000, 25000, 10000, "CZ"}, {0, 10000, 25000, 10000, "DE"}}},
                    {560, 790, "SK", {{15000, 0, 15000, 25000, "SK"}, {15000, 0, 15000, 25000, "PL"}}}});
    // Dorf is 0.4 km away with a circle of 2 km, Ves 0.6 km away with one of only 300 m. The
    // country decides before the circles do.
    EXPECT_EQ(OfflineText(file, 50.1, 15.098), "Ves (1 km V)");  // within the German town's circle, in Czechia
    EXPECT_EQ(OfflineText(file, 50.1, 15.102), "Dorf, DE");
    EXPECT_EQ(OfflineText(file, 50.148, 17.6), "Dedina, SK (1 km S)");  // within the Polish town's circle
    EXPECT_EQ(OfflineText(file, 50.152, 17.6), "Miasto, PL");
    // Column 779 is sea, so places of each country may answer. The centre of Ves is nearer, 7.1
    // against 8.1 km, but the edge of its circle is farther, 6.8 against 6.1 km.
    EXPECT_EQ(OfflineText(file, 50.1, 14.99), "Dorf, DE (8 km Z)");  // no border holds it: the nearest circle
    OfflineGazetteer gazetteer;
    ASSERT_EQ(gazetteer.OpenBytes(file.data(), file.size()), S_OK);
    const std::optional<GazetteerMatch> match = gazetteer.PlaceAt(50.1, 15.098);
    ASSERT_TRUE(match);
    EXPECT_EQ(std::string(match->countryCode, 2), "CZ");
}

// Header faults: each file is refused when it is opened, with the one status of a damaged file.
struct HeaderCase {
    const char* name;
    std::size_t at;  // the byte changed, or the file's new size
    // For a change of size, 0 takes one byte off and another value adds one.
    std::uint32_t value;
    bool bResize;
};

class DamagedHeaders : public testing::TestWithParam<HeaderCase> { };

TEST_P(DamagedHeaders, AreRefusedAtOpen)
{
    const HeaderCase& c = GetParam();
    // One place and one cell with a piece, so no section is empty. True values: 1 place, 5 name
    // bytes (length and "Obec"), 1 piece and 722 border records, three in band 560 and one in each
    // of the other 719.
    std::string file = PlacesFile({{50.0, 15.0, 500, "CZ", "Obec"}}, {{560, 780, "CZ", {{0, 0, 25000, 25000, "CZ"}}}});
    if (c.bResize)
        file.resize(c.value == 0 ? file.size() - 1 : file.size() + 1, '\0');
    else
        std::memcpy(file.data() + c.at, &c.value, sizeof c.value);
    OfflineGazetteer gazetteer;
    EXPECT_EQ(gazetteer.OpenBytes(file.data(), file.size()), kDamaged);
    test::TempFolder temp;
    // The same bytes from disk must give the same status as from memory.
    EXPECT_EQ(gazetteer.Open(temp.Write("bad.jmplaces", file)), kDamaged);
    EXPECT_FALSE(gazetteer.IsOpen());
}

// Offsets follow the layout of PlacesFile. Entry 300 of the place index becomes 7 while entry 301
// is still 0, so the index falls. The border index begins after the 16 bytes of the one place and
// its 5 name bytes, and its last entry is 720 further on.
const HeaderCase kHeaderCases[] = {
    {"version 1 the layout before the borders", 8, 1, false},
    {"version 3", 8, 3, false},
    {"719 bands", 16, 719, false},
    {"one place more than the file holds", 12, 2, false},
    {"one name byte more", 20, 6, false},
    {"one border record more", 24, 0, false},
    {"one border piece more", 28, 2, false},
    {"a place band index falling", 32 + 4 * 300, 7, false},
    {"a border band index beyond its records", 32 + 4 * 721 + 16 + 5 + 4 * 720, 9999, false},
    {"a byte short", 0, 0, true},
    {"a byte too long", 0, 1, true},
};
INSTANTIATE_TEST_SUITE_P(OfflinePlaces, DamagedHeaders, testing::ValuesIn(kHeaderCases), test::NameFromTable());

TEST(OfflinePlaces, ADamagedBandIsFoundByTheFirstLookupThatReadsItAndEndsTheLookups)
{
    std::string file = PlacesFile({{49.19, 16.6, 8000, "CZ", "Brno"}, {48.2, 16.37, 8000, "AT", "Wien, AT"}});
    // Found by its letters, which keeps the test independent of the layout before the names.
    const std::size_t name = file.find("Brno");
    ASSERT_NE(name, std::string::npos);
    file[name + 2] = '\xFF';  // not UTF-8
    OfflineGazetteer gazetteer;
    // Opening does not read the names, so the damage is not yet known.
    ASSERT_EQ(gazetteer.OpenBytes(file.data(), file.size()), S_OK);
    // Vienna is in band 552 and Brno in 556, so this lookup does not touch the bad name.
    EXPECT_EQ(OfflinePlaceText(gazetteer.PlaceAt(48.2, 16.37)), "Wien, AT");
    EXPECT_EQ(gazetteer.Status(), S_OK);
    EXPECT_EQ(OfflinePlaceText(gazetteer.PlaceAt(49.19, 16.6)), "?");
    EXPECT_EQ(gazetteer.Status(), kDamaged);
    EXPECT_EQ(DescribeGazetteerStatus(gazetteer.Status()), "not a whole places file of this program");
    // The same lookup succeeded above; once damage is found, good bands give nothing either.
    EXPECT_EQ(OfflinePlaceText(gazetteer.PlaceAt(48.2, 16.37)), "?");
}

// Linux only: reads the resident memory from /proc, in kilobytes, and gives -1 where the line is
// not found.
long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST(OfflinePlaces, AHugeFileCostsItsHeaderAndIndexesNotItsSize)
{
    constexpr std::uint64_t kSize = 2ull << 30;
    test::TempFolder temp;
    const std::string path = (temp / "huge.jmplaces").string();
    // Sparse: a header whose sizes add up to 2 GB (all of it names but the
    // indexes), and one whose sizes do not.
    for (const std::uint32_t nameBytes : {std::uint32_t(kSize - 32 - 2 * 4 * 721), std::uint32_t(1000)}) {
        // The first size of names fills the file exactly: a header of 32 bytes, two indexes of 721
        // numbers, and names for the rest of the 2 GB. The second, 1000, leaves the sizes
        // contradicting the file.
        std::string header = "JMPLACES";
        for (const std::uint32_t v : {2u, 0u, 720u, nameBytes, 0u, 0u})
            Put32(header, v);
        {
            // Closed at the end of this block, before the file is resized by its path.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << header;
        }
        // Lengthening leaves a hole that reads as zeros, so 2 GB of disk are not needed.
        std::filesystem::resize_file(path, kSize);
        const long before = ResidentKb();
        OfflineGazetteer gazetteer;
        const HRESULT hr = gazetteer.Open(path);
        EXPECT_FALSE(gazetteer.PlaceAt(50, 15));
        // Either the opening or the lookup after it may report the damage; the test accepts both.
        EXPECT_EQ(Failed(hr) ? hr : gazetteer.Status(), kDamaged) << nameBytes;
        // Allows 64 MB of growth, far below the 2 GB that reading the whole file would take.
        EXPECT_LT(ResidentKb() - before, 64 * 1024) << nameBytes;
    }
}

TEST(OfflinePlaces, AMissingFileIsNamedByItsStatus)
{
    test::TempFolder temp;
    OfflineGazetteer gazetteer;
    const HRESULT hr = gazetteer.Open((temp / "missing.jmplaces").string());
    EXPECT_EQ(hr, HResultFromError(ENOENT));
    EXPECT_EQ(DescribeGazetteerStatus(hr), "no such file");
    EXPECT_FALSE(gazetteer.IsOpen());
    EXPECT_EQ(OfflinePlaceText(gazetteer.PlaceAt(50, 14)), "?");
    // A path that exists but is no regular file counts as damaged, not as missing.
    EXPECT_EQ(gazetteer.Open(temp.Path().string()), kDamaged);  // a folder
}

TEST(OfflinePlaces, EveryShortenedShippedFileIsRefused)
{
    const std::string whole = ShippedBytes();
    // Stops here if the shipped file was not read; with an empty string, size() - 1 below would
    // wrap round to a huge number.
    ASSERT_GT(whole.size(), 1000000u);
    test::TempFolder temp;
    // The cuts fall in different parts: 7 within the first 8 letters, 24 within the header, 2908
    // within the place index, which ends at 2916, then half the file and a single byte less.
    for (const std::size_t size :
         {std::size_t(0), std::size_t(7), std::size_t(24), std::size_t(2908), whole.size() / 2, whole.size() - 1}) {
        const std::string path = temp.Write("cut.jmplaces", whole.substr(0, size));
        OfflineGazetteer gazetteer;
        EXPECT_EQ(gazetteer.Open(path), kDamaged) << size;
        EXPECT_FALSE(gazetteer.PlaceAt(50, 14)) << size;
    }
}

std::uint32_t Get32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v;
    // Copied rather than read through a cast pointer, as the offset need not be aligned.
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// What a lookup in a file with one altered byte may give: the text of the
// whole file; or nothing, with the damage reported from then on; or another
// answer from inside the file, with a clean name and a country code, when the
// byte was not in the names or was in the answer's own name.
void ExpectWholeOrDamaged(const OfflineGazetteer& gazetteer, const std::string& bytes, std::size_t altered, double lat,
                          double lon, const std::string& wholeText)
{
    // Comes before the status is read, because this lookup may be the one that finds the damage.
    const std::optional<GazetteerMatch> match = gazetteer.PlaceAt(lat, lon);
    if (Failed(gazetteer.Status())) {
        EXPECT_EQ(gazetteer.Status(), kDamaged);
        EXPECT_FALSE(match);
        return;
    }
    const std::string text = OfflinePlaceText(match);
    if (text == wholeText || !match)
        return;
    // The counts are read from the altered file. That works because the caller skips rounds that
    // changed the header.
    const std::size_t namesBegin = 32 + 4 * 721 + 16 * std::size_t(Get32(bytes, 12));
    const std::size_t namesEnd = namesBegin + Get32(bytes, 20);
    // Strictly greater, as at least the length byte stands before the name's first letter.
    ASSERT_GT(match->name.data(), bytes.data() + namesBegin);
    ASSERT_LE(match->name.data() + match->name.size(), bytes.data() + namesEnd);
    const auto nameAt = static_cast<std::size_t>(match->name.data() - bytes.data()) - 1;  // its length byte
    // An altered byte in some other place's name must not change this answer. Only bytes outside
    // the names, or this name with its length byte, can explain a different text.
    EXPECT_TRUE(altered < namesBegin || altered >= namesEnd ||
                (altered >= nameAt && altered <= nameAt + match->name.size()))
        << "byte " << altered << ": " << wholeText << " became " << text;
    EXPECT_TRUE(g_utf8_validate_len(match->name.data(), match->name.size(), nullptr)) << text;
    // Where char is signed, the bytes of accented letters are negative; the first condition keeps
    // them from counting as control characters.
    EXPECT_TRUE(std::none_of(match->name.begin(), match->name.end(), [](char c) { return c >= 0 && c < 0x20; }))
        << text;
    EXPECT_TRUE((std::isupper(static_cast<unsigned char>(match->countryCode[0])) &&
                 std::isupper(static_cast<unsigned char>(match->countryCode[1]))) ||
                (match->countryCode[0] == '?' && match->countryCode[1] == '?'))
        << text;
}

TEST(OfflinePlaces, RandomBytesAreRefused)
{
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(19);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(random() % 5000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        // Every other round starts with the right letters, so that the checks behind them meet
        // random numbers as well.
        if (round % 2 == 0 && bytes.size() >= 8)
            std::memcpy(bytes.data(), "JMPLACES", 8);
        OfflineGazetteer gazetteer;
        EXPECT_EQ(gazetteer.OpenBytes(bytes.data(), bytes.size()), kDamaged) << round;
    }
}

TEST(OfflinePlaces, AByteAlteredAnywhereIsRefusedOrReadSafely)
{
    const std::string whole = ShippedBytes();
    std::mt19937 random(19);
    std::vector<std::pair<double, double>> positions;
    for (int i = 0; i < 20; ++i)
        positions.emplace_back(35 + (random() % 3000) / 100.0, -10 + (random() % 5000) / 100.0);
    // The unaltered file gives the texts that the altered copies are measured against.
    OfflineGazetteer reference;
    ASSERT_EQ(reference.OpenBytes(whole.data(), whole.size()), S_OK);
    std::vector<std::string> wholeTexts;
    for (const auto& [lat, lon] : positions)
        wholeTexts.push_back(OfflinePlaceText(reference.PlaceAt(lat, lon)));

    for (int round = 0; round < 180; ++round) {
        // A fresh copy each round, so that exactly one byte differs from the whole file.
        std::string bytes = whole;
        // The header in every fifth round, anywhere in the file otherwise.
        const std::size_t altered = round % 5 == 0 ? random() % 32 : random() % bytes.size();
        // The XOR value is between 1 and 255, never 0, so the byte really changes.
        bytes[altered] = static_cast<char>(bytes[altered] ^ static_cast<char>(1 + random() % 255));
        OfflineGazetteer gazetteer;
        const HRESULT opened = gazetteer.OpenBytes(bytes.data(), bytes.size());
        // A change to any header byte must be caught at opening, without a lookup.
        if (altered < 32) {
            EXPECT_EQ(opened, kDamaged) << "header byte " << altered;
            continue;
        }
        if (opened == kDamaged)
            continue;  // an index no longer adds up
        ASSERT_EQ(opened, S_OK);
        // One gazetteer answers all the positions, so damage found at one of them must also
        // silence those after it.
        for (std::size_t i = 0; i < positions.size(); ++i)
            ExpectWholeOrDamaged(gazetteer, bytes, altered, positions[i].first, positions[i].second, wholeTexts[i]);
    }
}

// A place's name and country are checked when a lookup first reads its band.
TEST(OfflinePlaces, NamesThatAreNotCleanUtf8AreDamage)
{
    // In turn: a lead byte without its follower, a line break, an encoded surrogate, an overlong
    // form, the DEL character and an empty name.
    for (const std::string& name : {std::string("\xC3"), std::string("a\nb"), std::string("\xED\xA0\x80"),
                                    std::string("\xC0\xAF"), std::string("a\x7F"), std::string()}) {
        const std::string file = PlacesFile({{50.0, 15.0, 500, "CZ", name}});
        OfflineGazetteer gazetteer;
        ASSERT_EQ(gazetteer.OpenBytes(file.data(), file.size()), S_OK) << name;
        EXPECT_FALSE(gazetteer.PlaceAt(50.0, 15.0)) << name;
        EXPECT_EQ(gazetteer.Status(), kDamaged) << name;
    }
    // Still two bytes long, so the place keeps its 16 bytes and only the content of the country
    // code is wrong.
    const std::string bad = PlacesFile({{50.0, 15.0, 500, "c\x01", "Obec"}});
    OfflineGazetteer gazetteer;
    ASSERT_EQ(gazetteer.OpenBytes(bad.data(), bad.size()), S_OK);
    EXPECT_FALSE(gazetteer.PlaceAt(50.0, 15.0));
    EXPECT_EQ(gazetteer.Status(), kDamaged);
}

}  // namespace
}  // namespace jizdomat

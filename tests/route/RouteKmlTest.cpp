// WriteRouteKml: which lines of a record file become points, the exact text of
// the file, and that independent readers (pugixml, GPSBabel) take it as KML.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <pugixml.hpp>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ReceiverSentences.h"
#include "route/RouteKml.h"
#include "route/RouteError.h"
#include "viewer/DefaultRoutePath.h"

#include <sys/stat.h>
#include <unistd.h>

namespace jizdomat {
namespace {

// The golden file: what the writer must write for two-fixes.clb, byte for byte.
std::string GoldenFile(const char* name)
{
    // JM_ROUTE_GOLDEN_DIR is joined to "/" by the preprocessor, so it has to expand to a string
    // literal. A failed open is reported by EXPECT_TRUE, and the test then goes on with empty
    // text.
    QFile file(QString(JM_ROUTE_GOLDEN_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// A route of these points: the golden file's text around its coordinates.
std::string Kml(const std::vector<std::string>& points)
{
    // Only the text around the coordinates comes from the golden file, so a change of the KML
    // header needs a new golden file but no change here. With no points the two tags enclose just
    // the one CR LF.
    const std::string golden = GoldenFile("two-fixes.kml");
    // The end of the opening tag's line: the sum puts the index just behind its CR LF, where the
    // first point belongs.
    const std::size_t open = golden.find("<coordinates>\r\n") + std::strlen("<coordinates>\r\n");
    std::string text = golden.substr(0, open);
    for (const std::string& p : points)
        text += p + "\r\n";
    return text + golden.substr(golden.find("</coordinates>"));
}

// The textbook RMC sentence and its point: 4807.038 times 10000 lies just below
// 48070380 in a double, so the minutes are truncated to .0379.
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
// Longitude comes first, as KML wants it: 11 + 31.000/60 = 11.516667. The latitude is 48 +
// 7.0379/60 = 48.117298, while untruncated minutes of 7.038 would give 48.117300.
const std::string kPoint = "11.516667,48.117298,0";
// A second fix, somewhere in Brno.
const std::string kRmcBrno = "$GPRMC,123520,A,4911.5,N,01636.25,E,010.0,090.0,230394,,,A*4D";
// 16 + 36.25/60 = 16.604167 and 49 + 11.5/60 = 49.191667.
const std::string kPointBrno = "16.604167,49.191667,0";
// The textbook sentence under the other GNSS talkers, checksums adjusted.
const std::string kRmcTalkers = "$GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*74\n"
                                "$GLRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*76\n"
                                "$GARMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7B\n"
                                "$GBRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*78\n"
                                "$BDRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7B\n"
                                "$GQRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B\n"
                                "$GIRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*73\n";

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder of its
// own, which goes away with m_dir.
class RouteKmlTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const { return QDir(m_dir.path()).filePath(name).toStdString(); }

    // Every call overwrites the same trip.clb, so a path returned earlier then leads to the newer
    // text. The expected warnings begin with this file name. The QFile closes on return, which
    // puts the bytes on disk before the writer opens the record.
    std::string WriteRecord(const std::string& text) const
    {
        const std::string path = PathOf("trip.clb");
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    // The marker text keeps an absent file apart from an empty one and shows up in the failure
    // message.
    static std::string ReadAll(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return "(missing)";
        return file.readAll().toStdString();
    }

    QTemporaryDir m_dir;
};

// One row of the table: the record's text, the points in the order of its lines, and the warnings
// without their folder. A row that leaves out the warnings asserts that none is given.
struct RouteCase {
    const char* name;
    std::string record;
    std::vector<std::string> points;
    std::vector<std::string> warnings = {};  // "trip.clb:LINE: ..."
};

// Longer than the 1022 characters that are searched. In the over-long case the first long line
// starts with its sentence, so that is read whole. The other has 1000 characters before it, which
// leaves only the 22 characters "$GPRMC,123520,A,4911.5"; without its * this repeats the last
// point, hence kPointBrno twice.
const std::string kPadding(2000, 'x');

// Line order matters within a record, because a sentence without * repeats the point before it:
// after a fix it adds a second kPoint, as the first line it adds nothing. The line numbers in the
// warnings count from 1.
const RouteCase kRouteCases[] = {
    {"one fix", "I/CanLogger( 1234): " + kRmc + "\n", {kPoint}},
    {"south and west are negative",
     "$GPRMC,123519,A,4807.038,S,01131.000,W,022.4,084.4,230394,003.1,W*65\n",
     {"-11.516667,-48.117298,0"}},
    {"every GNSS talker", kRmcTalkers, {kPoint, kPoint, kPoint, kPoint, kPoint, kPoint, kPoint}},
    {"a talker that is no GNSS is no fix",
     "$INRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7A\n",
     {}},
    {"a fix whose date is empty gives no point and a warning",
     kRmc + "\n$GNRMC,123520,A,4911.5,N,01636.25,E,010.0,090.0,,,,A*5C\n" + kRmcBrno + "\n",
     {kPoint, kPointBrno},
     {R"(trip.clb:2: poloha GPS přeskočena: datum "" a čas "123520" musí mít po šesti znacích.)"}},
    {"a fix of day 0 gives no point and a warning",
     "$GNRMC,123520,A,4911.5,N,01636.25,E,010.0,090.0,000394,,,A*52\n" + kRmc + "\n",
     {kPoint},
     {R"(trip.clb:1: poloha GPS přeskočena: datum "000394" a čas "123520" nejsou platné datum a čas.)"}},
    {"status V gives no point", "$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7D\n", {}},
    {"status V after a fix ends the repeats",
     kRmc + "\n$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7D\n",
     {kPoint}},
    {"a wrong checksum is not tested",
     "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*00\n",
     {kPoint}},
    {"text before the sentence", "12-15 06:30:01.123 " + kRmc + "\n", {kPoint}},
    {"UTF-8 text before the sentence", "I/CanLogger: jízda č. 1 " + kRmc + "\n", {kPoint}},
    {"a sentence without * repeats the last point",
     kRmc + "\n$GPRMC,123520,A,4911.5,N,01636.25,E,010.0,090.0,230394,,,A\n" + kRmcBrno + "\n",
     {kPoint, kPoint, kPointBrno}},
    {"a first sentence without * gives nothing",
     "$GPRMC,123520,A,4911.5,N,01636.25,E,010.0,090.0,230394,,,A\n" + kRmc + "\n",
     {kPoint}},
    // The decoder keeps the new time and the fix before it, which the analysis skips too.
    {"hour 25 after a point is skipped with a warning",
     kRmc + "\n$GPRMC,253519,A,4911.5,N,01636.25,E,010.0,090.0,230394,,,A*43\n",
     {kPoint},
     {R"(trip.clb:2: poloha GPS přeskočena: datum "230394" a čas "253519" nejsou platné datum a čas.)"}},
    {"lines without $GPRMC add nothing",
     "I/CanLogger( 1234): $PCAN,C,GET,R800,S40,T1,L2,*\n" + kRmc + "\nI/CanLogger( 1234): $PCAN,C,GET,R0,*\n",
     {kPoint}},
    {"an over-long line is searched in its first 1022 characters and reading goes on",
     kRmc + "\n" + kRmcBrno + kPadding + "\n" + std::string(1000, 'x') + kRmcBrno + "\n" + kRmc + "\n",
     {kPoint, kPointBrno, kPointBrno, kPoint}},
    {"CR LF line ends and no line feed at the end", kRmc + "\r\n" + kRmcBrno, {kPoint, kPointBrno}},
    {"no $GPRMC at all", "--------- beginning of main\nI/CanLogger( 1234): hello\n\n", {}},
    {"an empty file", "", {}},
};

// All cases write to one output path, so each but the first also replaces the KML file of the case
// before. Records without a fix must still give a complete file with empty coordinates.
TEST_F(RouteKmlTest, PointsFollowTheLinesOfTheRecordFile)
{
    const std::string output = PathOf("route.kml");
    // The temporary folder has another name on each run, so it is cut from the warnings; the slash
    // at the end leaves "trip.clb:2: ..." as in the table.
    const std::string folder = m_dir.path().toStdString() + "/";
    for (const RouteCase& c : kRouteCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        WriteRouteKml(output, WriteRecord(c.record), [&](const std::string& warning) {
            // rfind with position 0 matches only at the very start. A warning that does not begin
            // with the folder is kept whole and so fails the comparison visibly.
            warnings.push_back(warning.rfind(folder, 0) == 0 ? warning.substr(folder.size()) : warning);
        });
        EXPECT_EQ(ReadAll(output), Kml(c.points));
        EXPECT_EQ(warnings, c.warnings);
    }
}

// Real receivers' sentences, read back by GPSBabel: south and west negative,
// every talker taken.
TEST_F(RouteKmlTest, TwoFixesGiveTheGoldenFile)
{
    const std::string output = PathOf("route.kml");
    // Here the point lines come from the golden file too, not from constants of this test, so the
    // whole output is compared byte for byte.
    WriteRouteKml(output, WriteRecord(GoldenFile("two-fixes.clb")));
    EXPECT_EQ(ReadAll(output), GoldenFile("two-fixes.kml"));
}

TEST_F(RouteKmlTest, GpsBabelReadsSignedPositionsOfRealReceivers)
{
    const std::string output = PathOf("route.kml");
    // Seven sentences, one a line, of which six become points. Their order is the order of the
    // expected pairs below.
    const std::string record = std::string(test::kBu353Glonass) + "\n" + test::kModemGalileo + "\n" +
                               test::kModemBeiDou + "\n" + test::kTrimbleWestGn + "\n" + test::kMelbourneSouth + "\n" +
                               test::kQuectelColdStart + "\n" + test::kLoggerLine + "\n";
    WriteRouteKml(output, WriteRecord(record));
    QProcess gpsbabel;
    // The output name "-" makes GPSBabel write its CSV to standard output, where the test reads
    // it.
    gpsbabel.start("gpsbabel", {"-i", "kml", "-f", QString::fromStdString(output), "-o", "csv", "-F", "-"});
    // A program that is not there fails to start; the test is then skipped, not failed.
    if (!gpsbabel.waitForStarted())
        GTEST_SKIP() << "gpsbabel is not installed";
    ASSERT_TRUE(gpsbabel.waitForFinished(60000));
    ASSERT_EQ(gpsbabel.exitCode(), 0) << gpsbabel.readAllStandardError().toStdString();
    std::vector<std::pair<double, double>> points;  // latitude, longitude as GPSBabel reads them
    for (const QByteArray& row : gpsbabel.readAllStandardOutput().trimmed().split('\n')) {
        // Latitude and longitude are the first two cells; further cells may follow, so only a
        // minimum is asked for.
        const QList<QByteArray> cells = row.split(',');
        ASSERT_GE(cells.size(), 2) << row.toStdString();
        points.emplace_back(cells[0].trimmed().toDouble(), cells[1].trimmed().toDouble());
    }
    // The cold start's status V gives no point.
    const std::pair<double, double> expected[] = {{55.686563, 37.621458},   {22.656200, 114.044217},
                                                  {22.656200, 114.044217},  {41.574990, -93.750582},
                                                  {-37.860833, 145.122667}, {49.173368, 16.533208}};
    // This has to be an ASSERT: the loop below runs to points.size() and would read past the end
    // of `expected` if there were more points.
    ASSERT_EQ(points.size(), std::size(expected));
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].first, expected[i].first, 1e-5) << i;  // it writes five decimals
        EXPECT_NEAR(points[i].second, expected[i].second, 1e-5) << i;
    }
}

// The message of the RouteError that WriteRouteKml throws; empty when it throws none.
std::string Refusal(const std::string& output, const std::string& record)
{
    // Only RouteError is caught; an exception of another type leaves this function and fails the
    // test. No callback for warnings is passed here.
    try {
        WriteRouteKml(output, record);
    } catch (const RouteError& e) {
        return e.what();
    }
    return {};
}

TEST_F(RouteKmlTest, RecordFileThatCannotBeOpenedIsAnErrorAndWritesNothing)
{
    const std::string output = PathOf("route.kml");
    // The second path is the temporary folder itself: it exists, yet it is no file that can be
    // read as a record.
    for (const std::string& record : {PathOf("no such file.clb"), m_dir.path().toStdString()}) {
        SCOPED_TRACE(record);
        EXPECT_NE(Refusal(output, record).find("\"" + record + "\" nelze otevřít"), std::string::npos);
        // The output did not exist before, so finding it here would mean that it was created
        // before the record had been opened.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(output)));
    }
}

TEST_F(RouteKmlTest, SecondRunReplacesTheFirst)
{
    const std::string output = PathOf("TEST.KML");
    // Three points first, then one: the second file is shorter, so a tail left over from the first
    // would show in the comparison.
    WriteRouteKml(output, WriteRecord(kRmc + "\n" + kRmc + "\n" + kRmcBrno + "\n"));
    WriteRouteKml(output, WriteRecord(kRmcBrno + "\n"));
    EXPECT_EQ(ReadAll(output), Kml({kPointBrno}));
    // Nothing else is left beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files, QDir::Name), QStringList({"TEST.KML", "trip.clb"}));
}

// Only a KML file or no file is written; anything else at the output path stays as it was.
TEST_F(RouteKmlTest, OutputThatIsNoKmlFileIsRefusedAndKept)
{
    // One record serves all cases and is itself the output in the third, so its text is checked
    // once more at the end.
    const std::string record = WriteRecord(kRmc + "\n");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken"));
    {
        // The block ends the life of the QFile, so the text is on disk before the loop reads it.
        QFile notes(QString::fromStdString(PathOf("notes.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("Nákup: chléb, mléko\n");
    }
    const struct {
        const char* name;
        std::string output;
        const char* said;
    } cases[] = {
        {"a missing folder", PathOf("missing/route.kml"), "nelze vytvořit"},
        {"a folder", PathOf("taken"), "je to složka"},
        {"the record file itself", record, "je to sám soubor záznamu"},
        {"a document of another kind", PathOf("notes.txt"), "není to dokument KML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a regular file has bytes to compare. For the missing folder and for "taken" this
        // stays empty and the comparison below is left out; that "taken" is still a folder is
        // checked after the loop.
        const std::string before = QFileInfo(QString::fromStdString(c.output)).isFile() ? ReadAll(c.output) : "";
        const std::string refusal = Refusal(c.output, record);
        EXPECT_NE(refusal.find(c.said), std::string::npos) << refusal;
        if (!before.empty()) {
            EXPECT_EQ(ReadAll(c.output), before);
        }
    }
    EXPECT_TRUE(QFileInfo(QString::fromStdString(PathOf("taken"))).isDir());
    EXPECT_EQ(ReadAll(record), kRmc + "\n");
}

// A route written over an older one keeps the older file's mode (and owner,
// which only root can give away, so that case runs as root only).
TEST_F(RouteKmlTest, ReplacedKmlKeepsItsOwnerAndMode)
{
    const std::string output = PathOf("route.kml");
    WriteRouteKml(output, WriteRecord(kRmc + "\n"));
    // With the usual umask of 022 a newly created file would have 0644, so 0640 shows that the
    // mode was carried over from the old file.
    ASSERT_EQ(chmod(output.c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(output.c_str(), 65534, 65534), 0);
    }
    WriteRouteKml(output, WriteRecord(kRmcBrno + "\n"));
    // The word struct is needed, because stat is also the name of the function called below.
    struct stat info { };
    ASSERT_EQ(stat(output.c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves the permission bits with setuid, setgid
    // and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 65534u);
    }
    EXPECT_EQ(ReadAll(output), Kml({kPointBrno}));
}

// The path consists of the data home, the organisation, the application and TEST.KML. The variable
// and both names have to be set before the call, since the path is built from them. The variable
// belongs to the whole process and is put back before the checks.
TEST(DefaultRouteKmlPath, IsTestKmlInTheUsersApplicationFolder)
{
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication::setOrganizationName("KORDEX");
    QCoreApplication::setApplicationName("JizdomatMini");
    const std::string path = DefaultRouteKmlPath();
    qputenv("XDG_DATA_HOME", saved);

    EXPECT_EQ(path, (home.path() + "/KORDEX/JizdomatMini/TEST.KML").toStdString());
    // Nothing has been written yet, so it is DefaultRouteKmlPath itself that must create the
    // folder.
    EXPECT_TRUE(QFileInfo(home.path() + "/KORDEX/JizdomatMini").isDir());
    WriteRouteKml(path, JM_EXAMPLE_RECORD);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isFile());
}

// A real drive from the examples, read back by independent KML readers.
class ExampleRouteTest : public RouteKmlTest {
protected:
    // Runs before each test of this fixture: it writes the example's route anew and counts its
    // point lines, which the tests compare with what the other readers find.
    void SetUp() override
    {
        m_strOutput = PathOf("route.kml");
        WriteRouteKml(m_strOutput, JM_EXAMPLE_RECORD);
        const std::string text = ReadAll(m_strOutput);
        // 15 is the length of the searched text: 13 characters of the tag and the CR LF.
        const std::size_t begin = text.find("<coordinates>\r\n") + 15;
        const std::size_t end = text.find("</coordinates>");
        // Each step goes to the character after the next line feed. With two points it stops at
        // both line starts, then reaches the closing tag, which starts its own line, and ends with
        // a count of 2.
        for (std::size_t at = begin; at < end; at = text.find('\n', at) + 1)
            ++m_nPoints;
    }

    std::string m_strOutput;
    int m_nPoints = 0;
};

TEST_F(ExampleRouteTest, IsWellFormedKml)
{
    // Guards the checks below against an almost empty route, for which they could hold as well.
    ASSERT_GT(m_nPoints, 100);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(m_strOutput.c_str()));
    const pugi::xml_node kml = doc.child("kml");
    EXPECT_STREQ(kml.attribute("xmlns").value(), "http://www.opengis.net/kml/2.2");
    // pugixml answers a missing element with a null node and its text with an empty string, so a
    // wrong structure fails the comparisons below and does not crash.
    const pugi::xml_node placemark = kml.child("Document").child("Placemark");
    EXPECT_STREQ(placemark.child_value("name"), "Trasa");
    // KML orders a colour as alpha, blue, green, red, so this is an opaque red line.
    EXPECT_STREQ(kml.child("Document").child("Style").child("LineStyle").child_value("color"), "ff0000ff");
    const std::string coordinates = placemark.child("LineString").child_value("coordinates");
    // One more than the points, because the element's text begins with the line end after the
    // opening tag: three points make four line feeds.
    EXPECT_EQ(std::count(coordinates.begin(), coordinates.end(), '\n'), m_nPoints + 1);
}

TEST_F(ExampleRouteTest, GpsBabelReadsBackEveryPoint)
{
    QProcess gpsbabel;
    gpsbabel.start("gpsbabel", {"-i", "kml", "-f", QString::fromStdString(m_strOutput), "-o", "csv", "-F", "-"});
    if (!gpsbabel.waitForStarted())
        GTEST_SKIP() << "gpsbabel is not installed";
    ASSERT_TRUE(gpsbabel.waitForFinished(60000));
    ASSERT_EQ(gpsbabel.exitCode(), 0) << gpsbabel.readAllStandardError().toStdString();
    // Without trimmed() the line feed at the end would add an empty row and the count would be one
    // too high.
    const QList<QByteArray> rows = gpsbabel.readAllStandardOutput().trimmed().split('\n');
    EXPECT_EQ(rows.size(), m_nPoints);
    // The first point as GPSBabel sees it: latitude first, longitude second.
    const QList<QByteArray> first = rows.front().split(',');
    ASSERT_GE(first.size(), 2);
    // The tolerance only places the drive around Brno; swapped axes would give about 16.6 here and
    // fail.
    EXPECT_NEAR(first[0].trimmed().toDouble(), 49.15, 0.2);
    EXPECT_NEAR(first[1].trimmed().toDouble(), 16.6, 0.2);
}

}  // namespace
}  // namespace jizdomat

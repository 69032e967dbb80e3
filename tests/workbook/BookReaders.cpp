/*
 * Reads workbooks with programs outside the code under test and turns their printed output into
 * values a test can compare. Both readers build a shell command from quoted paths and pass it to
 * RunCommand, which records a failed command as a test failure and does not throw. The test
 * therefore goes on with whatever output there was, and a missing cell may be the result of an
 * earlier failure. The module also builds the trip record that tests write into a book.
 */
#include "BookReaders.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace jizdomat::test {

namespace {

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    // getline reports no empty part after a final separator. Without this, "a\tb\t" would give two
    // parts instead of three, and a fact line with an empty last field could fall short of the
    // counts ReadWithXlrd asks for.
    if (!line.empty() && line.back() == separator) {
        parts.emplace_back();
    }
    return parts;
}

// Commas part fields only outside quotes: "Brno, Údolní 53",5 gives two fields. An empty line
// gives one empty field.
std::vector<std::string> ParseCsvLine(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A doubled quote stands for one quote character. It has to be tested before the
            // closing quote, and the second of the pair is skipped.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

// The pointer leads into the map, so it holds only as long as these facts do.
const CellFact* BookFacts::Cell(int sheet, int row, int column) const
{
    const auto found = cells.find({sheet, row, column});
    return found != cells.end() ? &found->second : nullptr;
}

// NaN equals nothing, so a comparison with an expected number fails when the cell is missing or
// holds text.
double BookFacts::Number(int sheet, int row, int column) const
{
    const CellFact* cell = Cell(sheet, row, column);
    return cell != nullptr && cell->kind == "number" ? std::strtod(cell->value.c_str(), nullptr) : std::nan("");
}

// Counts up to the highest row, gaps included: cells in rows 0 and 4 give 5. A sheet without cells
// gives 0.
int BookFacts::Rows(int sheet) const
{
    int rows = 0;
    for (const auto& [key, cell] : cells) {
        if (std::get<0>(key) == sheet) {
            rows = std::max(rows, std::get<1>(key) + 1);
        }
    }
    return rows;
}

std::string RunCommand(const std::string& command)
{
    // The deleter closes the pipe should the reading below throw.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string output;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        output.append(buffer.data(), n);
    }
    // release() takes the pipe from the deleter, so it is closed once and the exit status can be
    // read. The status is 0 only for a normal exit with code 0.
    const int status = pclose(pipe.release());
    EXPECT_EQ(status, 0) << command;
    return output;
}

std::string Quote(const std::filesystem::path& path)
{
    std::string quoted = "'";
    for (const char c : path.string()) {
        // Nothing can be escaped inside single quotes, so a quote ends the string, adds an escaped
        // quote and starts anew: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string RunPython(const std::string& script, const std::vector<std::string>& args)
{
    TempFolder folder;
    const std::filesystem::path file = folder / "script.py";
    // The unnamed stream is closed at the end of this statement, so the script is on disk before
    // Python starts.
    std::ofstream(file) << script;
    std::string command = Quote(JM_PYTHON) + " " + Quote(file);
    for (const std::string& arg : args) {
        command += " " + Quote(arg);
    }
    return RunCommand(command);
}

BookFacts ReadWithXlrd(const std::filesystem::path& book)
{
    BookFacts facts;
    std::istringstream out(RunCommand(Quote(JM_PYTHON) + " " + Quote(JM_XLS_FACTS) + " " + Quote(book)));
    std::string line;
    while (std::getline(out, line)) {
        facts.lines.push_back(line);
        const std::vector<std::string> parts = Split(line, '\t');
        if (parts[0] == "sheet" && parts.size() >= 3) {
            facts.sheetNames.push_back(parts[2]);
        } else if (parts[0] == "cell" && parts.size() >= 12) {
            CellFact cell{parts[4], parts[5], std::stoi(parts[9]), std::stoi(parts[10]), line};
            // Fields 1 to 3 are sheet, row and column. A second line for the same cell would
            // replace the first.
            facts.cells[{std::stoi(parts[1]), std::stoi(parts[2]), std::stoi(parts[3])}] = cell;
        }
    }
    return facts;
}

std::vector<std::vector<std::vector<std::string>>> ReadWithSsconvert(const std::filesystem::path& book)
{
    TempFolder folder;
    // ssconvert puts the sheet's number, from 0, in place of %n; the loop below stops at the first
    // number without a file. Its error output is dropped, but its exit status still counts.
    RunCommand("ssconvert -S -T Gnumeric_stf:stf_csv " + Quote(book) + " " + Quote(folder / "sheet%n.csv") +
               " 2>/dev/null");
    std::vector<std::vector<std::vector<std::string>>> sheets;
    for (int n = 0; std::filesystem::exists(folder / ("sheet" + std::to_string(n) + ".csv")); ++n) {
        std::ifstream in(folder / ("sheet" + std::to_string(n) + ".csv"));
        std::vector<std::vector<std::string>> rows;
        std::string line;
        while (std::getline(in, line)) {
            rows.push_back(ParseCsvLine(line));
        }
        sheets.push_back(std::move(rows));
    }
    return sheets;
}

// The places hold commas and accented letters, which puts the CSV quoting and the text encoding to
// the test.
TripRecord Trip(double fuelDeparture, double fuelArrival, double odometerDeparture, double odometerArrival,
                double distanceGps)
{
    TripRecord trip;
    trip.strDepartureDate = "15-12-2026";
    trip.strDepartureTime = "07:05:00";
    trip.strDeparturePlace = "Brno, Údolní 53";
    trip.strArrivalDate = "15-12-2026";
    trip.strArrivalTime = "08:10:30";
    trip.strArrivalPlace = "Praha, Žitná 7";
    trip.strRecordFile = "/data/jízdy/2026-12-15.clb";
    trip.strFolder = "/data/jízdy";
    trip.dFuelDeparture = fuelDeparture;
    trip.dFuelArrival = fuelArrival;
    trip.dOdometerDeparture = odometerDeparture;
    trip.dOdometerArrival = odometerArrival;
    trip.dDistanceGps = distanceGps;
    trip.dDistanceOdometer = odometerArrival - odometerDeparture;
    trip.dMaxSpeed = 131.5;
    return trip;
}

}  // namespace jizdomat::test

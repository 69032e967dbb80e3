// Independent readers of the workbooks the tests write: xlrd (through
// xls_facts.py, with formatting) and Gnumeric's ssconvert (values as CSV).
#pragma once

#include "records/TripRecord.h"

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace jizdomat::test {

struct CellFact {
    std::string kind;   // xlrd's cell kind: "text", "number", "blank", ...
    std::string value;  // the value as xlrd gives it (repr for numbers)
    int fillPattern = 0;
    int patternColour = 0;
    std::string line;  // the whole fact line, format included
};

using CellKey = std::tuple<int, int, int>;  // sheet, row, column

struct BookFacts {
    std::vector<std::string> lines;  // every fact, as xls_facts.py prints it
    std::vector<std::string> sheetNames;
    std::map<CellKey, CellFact> cells;

    const CellFact* Cell(int sheet, int row, int column) const;
    double Number(int sheet, int row, int column) const;  // NaN when the cell is no number
    int Rows(int sheet) const;                            // one past the last row holding a cell
};

// Runs a shell command; gives its standard output and fails the test on a non-zero exit.
std::string RunCommand(const std::string& command);

// Runs an inline Python script with the python3 CMake found (the Debian one has xlrd and xlwt).
std::string RunPython(const std::string& script, const std::vector<std::string>& args);

BookFacts ReadWithXlrd(const std::filesystem::path& book);

// Every sheet through ssconvert, as rows of CSV fields.
std::vector<std::vector<std::vector<std::string>>> ReadWithSsconvert(const std::filesystem::path& book);

std::string Quote(const std::filesystem::path& path);

// A trip with the texts and readings the tests look for.
TripRecord Trip(double fuelDeparture, double fuelArrival, double odometerDeparture, double odometerArrival,
                double distanceGps);

}  // namespace jizdomat::test

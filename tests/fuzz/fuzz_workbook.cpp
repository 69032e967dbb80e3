// One workbook file, any bytes: appending two trips either fails with a
// BookError and leaves the file byte for byte as it was, or saves a workbook
// that loads again with the two new rows on its first sheet.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tripbook/TripBook.h"
#include "xls/Workbook.h"
#include "tripbook/BookError.h"
#include "xls/WorkbookError.h"
#include "ScratchFolder.h"

using namespace jizdomat;

namespace {

// SIGABRT is what libFuzzer reports as a crash, and it saves the input that led there.
[[noreturn]] void Finding(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// The braces take the vector's range constructor, since stream iterators cannot become the bytes
// of an initializer list. A file that cannot be opened reads as empty.
std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TripList TwoTrips(const std::string& folder)
{
    TripList trips(2);
    for (std::size_t i = 0; i < trips.size(); ++i) {
        TripRecord& trip = trips[i];
        trip.strDeparturePlace = "Náměstí Svobody, Brno";
        trip.strArrivalPlace = "?";
        trip.strRecordFile = folder + "/trip" + std::to_string(i) + ".clb";
        trip.strFolder = folder;
        // 30 litres for trip 0 and 40 for trip 1, so the two rows differ and both leave with more
        // than the 28.5 they arrive with.
        trip.dFuelDeparture = 30.0 + 10.0 * static_cast<double>(i);
        trip.dFuelArrival = 28.5;
        trip.dOdometerDeparture = i == 0 ? 0.0 : 1200.0;  // the first continues the row above
        trip.dOdometerArrival = i == 0 ? 0.0 : 1212.5;
        trip.dDistanceGps = 12.25;
        trip.dMaxSpeed = 87.0;
        trip.strDepartureDate = "14-05-2024";
        trip.strDepartureTime = "08:20:00";
        trip.strArrivalDate = "14-05-2024";
        trip.strArrivalTime = "08:41:13";
    }
    return trips;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::WriteScratchFile("book.xls", data, size);
    TripList trips = TwoTrips(fuzz::ScratchFolder().Path().string());
    try {
        // Just BookError counts as a refusal. An exception of another type leaves the function
        // uncaught and so ends the run as a finding.
        WriteTripBook(trips, path);
    } catch (const BookError&) {
        if (FileBytes(path) != std::vector<std::uint8_t>(data, data + size)) {
            Finding("a failed append changed the workbook");
        }
        return 0;
    }

    // A new object loads the path, so the checks see what reached the disk and not what the append
    // held in memory.
    std::unique_ptr<Workbook> saved = Workbook::Create();
    try {
        if (!saved->Load(path)) {
            Finding("the saved workbook is gone");
        }
        const Sheet* sheet = saved->GetSheet(0);
        // This can only be a lower bound, because the input may bring rows of its own. Two
        // appended rows fill at least rows 0 and 1, which puts the first free row at 2 or later.
        if (sheet == nullptr || sheet->FirstFreeRow() < 2) {
            Finding("the saved workbook lost its trip rows");
        }
    } catch (const WorkbookError& error) {
        Finding(std::string("the saved workbook does not load: ") + error.what());
    }
    return 0;
}

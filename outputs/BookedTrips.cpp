/*
 * Reads the first sheet into a map from record file, date and time to the rows that hold them,
 * then erases each trip whose key is found there. While erasing, it appends booked trips with an
 * unknown place to the caller's list, which it does not clear first.
 */
#include "outputs/BookedTrips.h"

#include "outputs/TripBookColumns.h"
#include "outputs/Workbook.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace jizdomat {

namespace {

using TripKey = std::tuple<std::string, std::string, std::string>;

// The mark of a place whose lookup failed.
constexpr const char* kUnknownPlace = "?";

struct BookedRow {
    int row;
    bool bDepartureUnknown;
    bool bArrivalUnknown;
};

// Both separators count: a book begun on Windows names its files with "\".
std::string LastPathComponent(const std::string& path)
{
    // Both "D:\data\r1.txt" and "/data/r1.txt" give "r1.txt", so a record file that was moved
    // still matches its row.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

TripKey KeyOf(const TripRecord& trip)
{
    return {LastPathComponent(trip.strRecordFile), trip.strDepartureDate, trip.strDepartureTime};
}

}  // namespace

std::size_t LeaveOutBookedTrips(TripList& trips, const std::string& workbookPath,
                                std::vector<BookedTripWithUnknownPlace>* unknownPlaces)
{
    if (trips.empty() || workbookPath.empty()) {
        return 0;
    }
    std::unique_ptr<Workbook> book = Workbook::Create();
    if (!book->Load(workbookPath)) {
        return 0;
    }
    const Sheet* sheet = book->GetSheet(0);
    if (sheet == nullptr) {
        return 0;
    }
    std::multimap<TripKey, BookedRow> booked;
    for (int row = 0; row < sheet->FirstFreeRow(); ++row) {
        const std::string file = sheet->ReadText(row, kRecordFile);
        // A row without a record file has no key to match, so it is left out of the map.
        if (!file.empty()) {
            booked.emplace(TripKey(LastPathComponent(file), sheet->ReadText(row, kDepartureDate),
                                   sheet->ReadText(row, kDepartureTime)),
                           BookedRow{row, sheet->ReadText(row, kDeparturePlace) == kUnknownPlace,
                                     sheet->ReadText(row, kArrivalPlace) == kUnknownPlace});
        }
    }
    return std::erase_if(trips, [&booked, unknownPlaces](const TripRecord& trip) {
        const auto [first, last] = booked.equal_range(KeyOf(trip));
        // Several rows may share a key, and each of them with a "?" gives its own entry: two such
        // rows for one trip give two entries but one removal. The trip is copied before it is
        // erased.
        for (auto it = first; unknownPlaces != nullptr && it != last; ++it) {
            const BookedRow& row = it->second;
            if (row.bDepartureUnknown || row.bArrivalUnknown)
                unknownPlaces->push_back({trip, row.row, row.bDepartureUnknown, row.bArrivalUnknown});
        }
        return first != last;
    });
}

}  // namespace jizdomat

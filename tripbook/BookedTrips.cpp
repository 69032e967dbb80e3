#include "tripbook/BookedTrips.h"

#include "tripbook/TripBookColumns.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace jizdomat {

namespace {

using TripKey = std::tuple<std::string, std::string, std::string>;

// Both separators count: a book begun on Windows names its files with "\".
std::string LastPathComponent(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

TripKey KeyOf(const TripRecord& trip)
{
    return {LastPathComponent(trip.strRecordFile), trip.strDepartureDate, trip.strDepartureTime};
}

}  // namespace

std::size_t LeaveOutBookedTrips(TripList& trips, const Sheet& firstSheet)
{
    std::set<TripKey> booked;
    for (int row = 0; row < firstSheet.FirstFreeRow(); ++row) {
        const std::string file = firstSheet.ReadText(row, kRecordFile);
        if (!file.empty()) {
            booked.emplace(LastPathComponent(file), firstSheet.ReadText(row, kDepartureDate),
                           firstSheet.ReadText(row, kDepartureTime));
        }
    }
    return std::erase_if(trips, [&booked](const TripRecord& trip) { return booked.contains(KeyOf(trip)); });
}

}  // namespace jizdomat

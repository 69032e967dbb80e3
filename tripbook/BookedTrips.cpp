#include "tripbook/BookedTrips.h"

#include "tripbook/BookError.h"
#include "tripbook/TripBookColumns.h"
#include "xls/Workbook.h"

#include <algorithm>
#include <memory>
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

std::size_t LeaveOutBookedTrips(TripList& trips, const std::string& workbookPath)
{
    if (trips.empty() || workbookPath.empty()) {
        return 0;
    }
    std::unique_ptr<Workbook> book = Workbook::Create();
    const Sheet* sheet = nullptr;
    try {
        if (!book->Load(workbookPath)) {
            return 0;
        }
        sheet = book->GetSheet(0);
    } catch (const WorkbookError& error) {
        throw BookErrorFor(error);
    }
    if (sheet == nullptr) {
        return 0;
    }
    std::set<TripKey> booked;
    for (int row = 0; row < sheet->FirstFreeRow(); ++row) {
        const std::string file = sheet->ReadText(row, kRecordFile);
        if (!file.empty()) {
            booked.emplace(LastPathComponent(file), sheet->ReadText(row, kDepartureDate),
                           sheet->ReadText(row, kDepartureTime));
        }
    }
    return std::erase_if(trips, [&booked](const TripRecord& trip) { return booked.contains(KeyOf(trip)); });
}

}  // namespace jizdomat

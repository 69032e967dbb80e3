#include "tripbook/BookedTrips.h"

#include "records/OtherTimeForm.h"
#include "tripbook/TripBookColumns.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace jizdomat {

namespace {

using TripKey = std::tuple<std::string, std::string, std::string>;

// The mark of a place whose lookup failed.
constexpr const char* kUnknownPlace = "?";

struct BookedRow {
    int nRow;
    ShownTime arrival;
    bool bDepartureUnknown;
    bool bArrivalUnknown;
};

// Both separators count: a book begun on Windows names its files with "\".
std::string LastPathComponent(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class BookedRows {
public:
    BookedRows(const Sheet& sheet, const std::string& workbookPath, bool bAdjustTime, const WarningSink& warn)
        : m_strWorkbookPath(workbookPath), m_bAdjustTime(bAdjustTime), m_warn(warn)
    {
        // One walk over each row's records for all its cells; a row without
        // cells has no record file and is no trip row.
        sheet.ForEachRow([this](int row, const Sheet::RowCells& cells) {
            const std::string file = cells.ReadText(kRecordFile);
            if (!file.empty()) {
                m_rows.emplace(
                    TripKey{LastPathComponent(file), cells.ReadText(kDepartureDate), cells.ReadText(kDepartureTime)},
                    BookedRow{row,
                              {cells.ReadText(kArrivalDate), cells.ReadText(kArrivalTime)},
                              cells.TextIs(kDeparturePlace, kUnknownPlace),
                              cells.TextIs(kArrivalPlace, kUnknownPlace)});
            }
        });
    }

    // The trip's rows (one, or more when its record file was loaded from two
    // folders) in its own form, else in the other, or none; a row whose
    // arrival is not the trip's in that same form is told.
    std::vector<const BookedRow*> RowsOf(const TripRecord& trip) const
    {
        const std::string file = LastPathComponent(trip.strRecordFile);
        const ShownTime arrival{trip.strArrivalDate, trip.strArrivalTime};
        std::vector<const BookedRow*> rows = Find(file, {trip.strDepartureDate, trip.strDepartureTime});
        for (const BookedRow* row : rows) {
            if (row->arrival != arrival)
                TellShorter(trip, *row, arrival);
        }
        if (!rows.empty())
            return rows;
        for (const ShownTime& departure : OtherTimeForm(trip.strDepartureDate, trip.strDepartureTime, m_bAdjustTime)) {
            rows = Find(file, departure);
            if (rows.empty())
                continue;
            const std::vector<ShownTime> arrivals =
                OtherTimeForm(trip.strArrivalDate, trip.strArrivalTime, m_bAdjustTime);
            for (const BookedRow* row : rows) {
                if (std::find(arrivals.begin(), arrivals.end(), row->arrival) == arrivals.end())
                    TellShorter(trip, *row, arrivals.empty() ? arrival : arrivals.front());
            }
            return rows;
        }
        return {};
    }

private:
    std::vector<const BookedRow*> Find(const std::string& file, const ShownTime& departure) const
    {
        std::vector<const BookedRow*> rows;
        const auto [first, last] = m_rows.equal_range({file, departure.strDate, departure.strTime});
        for (auto found = first; found != last; ++found)
            rows.push_back(&found->second);
        return rows;
    }

    void TellShorter(const TripRecord& trip, const BookedRow& row, const ShownTime& recorded) const
    {
        if (m_warn)
            m_warn(trip.strRecordFile + ": jízda v knize je kratší než záznam (kniha jízd " + m_strWorkbookPath +
                   ", řádek " + std::to_string(row.nRow + 1) + ": příjezd " + row.arrival.strDate + " " +
                   row.arrival.strTime + ", v záznamu " + recorded.strDate + " " + recorded.strTime +
                   "); řádek zůstává, jak je.");
    }

    const std::string& m_strWorkbookPath;
    bool m_bAdjustTime;
    const WarningSink& m_warn;
    std::multimap<TripKey, BookedRow> m_rows;  // rows of one key in sheet order
};

// The "?" cells of `row`, at the positions `trip` gives them.
void AddUnknownPlaces(const BookedRow& row, const TripRecord& trip, std::vector<UnknownPlaceCell>& unknownPlaces)
{
    if (row.bDepartureUnknown)
        unknownPlaces.push_back({row.nRow, kDeparturePlace, trip.dDepartureLat, trip.dDepartureLon});
    if (row.bArrivalUnknown)
        unknownPlaces.push_back({row.nRow, kArrivalPlace, trip.dArrivalLat, trip.dArrivalLon});
}

}  // namespace

std::size_t LeaveOutBookedTrips(TripList& trips, const Sheet& firstSheet, const std::string& workbookPath,
                                bool bAdjustTime, const WarningSink& warn, std::vector<UnknownPlaceCell>* unknownPlaces)
{
    if (trips.empty()) {
        return 0;
    }
    const BookedRows booked(firstSheet, workbookPath, bAdjustTime, warn);
    std::set<int> rowsTaken;  // a trip found twice in one run gives its rows' cells once
    return std::erase_if(trips, [&](const TripRecord& trip) {
        const std::vector<const BookedRow*> rows = booked.RowsOf(trip);
        for (const BookedRow* row : rows) {
            if (unknownPlaces != nullptr && rowsTaken.insert(row->nRow).second)
                AddUnknownPlaces(*row, trip, *unknownPlaces);
        }
        return !rows.empty();
    });
}

}  // namespace jizdomat

#include "tripbook/BookedTrips.h"

#include "records/OtherTimeForm.h"
#include "tripbook/TripBookColumns.h"

#include <algorithm>
#include <map>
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

    // The trip's row in its own form, else in the other, or nothing; a row
    // whose arrival is not the trip's in that same form is told.
    const BookedRow* RowOf(const TripRecord& trip) const
    {
        const std::string file = LastPathComponent(trip.strRecordFile);
        const ShownTime arrival{trip.strArrivalDate, trip.strArrivalTime};
        if (const BookedRow* row = Find(file, {trip.strDepartureDate, trip.strDepartureTime})) {
            if (row->arrival != arrival)
                TellShorter(trip, *row, arrival);
            return row;
        }
        for (const ShownTime& departure : OtherTimeForm(trip.strDepartureDate, trip.strDepartureTime, m_bAdjustTime)) {
            if (const BookedRow* row = Find(file, departure)) {
                const std::vector<ShownTime> arrivals =
                    OtherTimeForm(trip.strArrivalDate, trip.strArrivalTime, m_bAdjustTime);
                if (std::find(arrivals.begin(), arrivals.end(), row->arrival) == arrivals.end())
                    TellShorter(trip, *row, arrivals.empty() ? arrival : arrivals.front());
                return row;
            }
        }
        return nullptr;
    }

private:
    const BookedRow* Find(const std::string& file, const ShownTime& departure) const
    {
        const auto found = m_rows.find({file, departure.strDate, departure.strTime});
        return found == m_rows.end() ? nullptr : &found->second;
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
    std::map<TripKey, BookedRow> m_rows;
};

}  // namespace

std::size_t LeaveOutBookedTrips(TripList& trips, const Sheet& firstSheet, const std::string& workbookPath,
                                bool bAdjustTime, const WarningSink& warn,
                                std::vector<BookedTripWithUnknownPlace>* unknownPlaces)
{
    if (trips.empty()) {
        return 0;
    }
    const BookedRows booked(firstSheet, workbookPath, bAdjustTime, warn);
    return std::erase_if(trips, [&booked, unknownPlaces](const TripRecord& trip) {
        const BookedRow* row = booked.RowOf(trip);
        if (row != nullptr && unknownPlaces != nullptr && (row->bDepartureUnknown || row->bArrivalUnknown))
            unknownPlaces->push_back({trip, row->nRow, row->bDepartureUnknown, row->bArrivalUnknown});
        return row != nullptr;
    });
}

}  // namespace jizdomat

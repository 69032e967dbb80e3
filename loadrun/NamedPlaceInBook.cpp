#include "loadrun/NamedPlaceInBook.h"

#include <tuple>
#include <unistd.h>

#include "records/Discovery.h"
#include "records/RunAnalysis.h"
#include "tripbook/TripBookColumns.h"

namespace jizdomat {

namespace {

struct RowTrip {
    int row = 0;
    TripRecord trip;
};

// The trips of the rows whose record files are still there, analysed as a Load would.
std::vector<RowTrip> RowTrips(const Sheet& sheet)
{
    std::vector<RowTrip> rows;
    TripList trips;
    sheet.ForEachRow([&](int row, const Sheet::RowCells& cells) {
        const std::string recordFile = cells.ReadText(kRecordFile);
        if (row == 0 || recordFile.empty() || ::access(recordFile.c_str(), R_OK) != 0)
            return;
        // The probe of a file found in a subfolder reads the whole rest of its sentences.
        const std::string folder = cells.ReadText(kFolder);
        const bool inFolder =
            recordFile.rfind(folder + "/", 0) == 0 && recordFile.find('/', folder.size() + 1) == std::string::npos;
        if (std::optional<TripRecord> trip =
                ProbeRecordFile(recordFile, folder, inFolder ? RmcCutAtChecksum : RmcWholeRest)) {
            rows.push_back({row, {}});
            trips.push_back(std::move(*trip));
        }
    });
    // The run's warnings were told when the rows were written; only the
    // positions count here, which no time shift changes.
    AnalyseRun(trips, true, {[](const TripRecord&) {}, [](const SkippedFix&) {}, [](const TripRecord&) {}});
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].trip = std::move(trips[i]);
    return rows;
}

}  // namespace

std::vector<CellChange> ApplyNamedPlaceToBook(const std::string& workbookPath, const NamedPlace& place,
                                              const KnownPlaceSources& sources)
{
    KnownPlaceTexts known(sources);
    const std::vector<NamedPlace> named{place};
    const auto changes = [&](const Sheet& sheet) {
        std::vector<CellChange> all;
        for (const RowTrip& r : RowTrips(sheet)) {
            if (!r.trip.bHasFix)
                continue;
            for (const auto& [column, lat, lon] :
                 {std::tuple{kDeparturePlace, r.trip.dDepartureLat, r.trip.dDepartureLon},
                  std::tuple{kArrivalPlace, r.trip.dArrivalLat, r.trip.dArrivalLon}}) {
                if (NamedPlaceAt(named, lat, lon) == nullptr)
                    continue;
                std::vector<std::string> replaceable = known.At(lat, lon);
                replaceable.push_back("?");
                for (CellChange& change : NamePlaceInRow(sheet, r.row, column, replaceable, place))
                    all.push_back(std::move(change));
            }
        }
        return all;
    };
    return ChangeBookCells(workbookPath, changes, BookWait{});
}

}  // namespace jizdomat

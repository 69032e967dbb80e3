#include "loadrun/LoadRun.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "loadrun/BookHistory.h"
#include "loadrun/OdometerChain.h"
#include "loadrun/TripClassification.h"
#include "places/NamedPlaces.h"
#include "places/PlaceLookup.h"
#include "tripbook/BookedTrips.h"
#include "tripbook/BookChecks.h"
#include "tripbook/BookError.h"
#include "tripbook/TripBook.h"
#include "records/Discovery.h"
#include "records/Refuelling.h"
#include "records/RunAnalysis.h"

namespace jizdomat {

namespace {

constexpr const char* kBookedTripsMessage = "Jízdy, které kniha jízd už obsahuje, se znovu nezapisují: ";
constexpr const char* kCompletedPlacesMessage = "Doplněna místa dříve zapsaných jízd: ";

// Thrown where the run notices that the user asked it to stop.
struct RunStopped { };

void StopIfRequested(LoadHost& host)
{
    if (host.StopRequested())
        throw RunStopped{};
}

// Each trip's line is shown before its file is opened, so a file that
// vanished since the probe still gets its line.
void AnalyseTrips(LoadHost& host, const LoadSettings& settings, TripList& trips)
{
    const int total = static_cast<int>(trips.size());
    int done = 0;
    AnalyseRun(trips, settings.bAdjustTime,
               {[&host](const TripRecord& trip) {
                    StopIfRequested(host);
                    host.InsertRecordLine(trip.strRecordFile);
                },
                [&host](const SkippedFix& skipped) { host.ReportSkippedFix(skipped); },
                [&](const TripRecord& trip) {
                    host.ReportAnalysedTrip(trip);
                    host.ReportProgress(LoadHost::Stage::Analysis, ++done, total);
                }});
}

// Trips the book already holds (the phone still keeps last week's files) are
// neither looked up nor written again; the analysis has run in the folder's
// order all the same, so its working state does not depend on them. Gives the
// cells of their rows that hold "?" for a place.
std::vector<UnknownPlaceCell> LeaveOutTripsInTheBook(LoadHost& host, const LoadSettings& settings, TripList& trips,
                                                     const Sheet& firstSheet)
{
    std::vector<UnknownPlaceCell> unknownPlaces;
    if (settings.appendBookedTrips || trips.empty())
        return unknownPlaces;
    const auto warn = [&host](const std::string& warning) { host.ReportWarning(warning); };
    if (const std::size_t booked =
            LeaveOutBookedTrips(trips, firstSheet, settings.strXlsPath, settings.bAdjustTime, warn, &unknownPlaces);
        booked > 0)
        host.ShowMessage(kBookedTripsMessage + std::to_string(booked));
    return unknownPlaces;
}

// The new trips' places and the "?" places of booked rows, asked together:
// named places first, then the place cache, then the server (or the offline
// places alone). Gives the booked cells whose place was found this time; a
// lookup that failed again leaves its cell as it is.
std::vector<CellChange> LookUpTripPlaces(LoadHost& host, const LoadSettings& settings, TripList& trips,
                                         const std::vector<UnknownPlaceCell>& unknownPlaces,
                                         const std::vector<NamedPlace>& namedPlaces)
{
    std::vector<PlaceAskedAgain> askedAgain;
    for (const UnknownPlaceCell& cell : unknownPlaces)
        askedAgain.push_back({cell.dLat, cell.dLon});
    PlaceLookupOptions places;
    places.strCachePath = settings.strPlaceCachePath;
    places.namedPlaces = namedPlaces;
    places.strOfflinePlacesPath = settings.strOfflinePlacesPath;
    places.dReuseMeters = settings.dPlaceReuseMeters;
    places.bCacheReadOnly = settings.bDryRun;
    places.progress = [&host](int n, int of) { host.ReportProgress(LoadHost::Stage::Lookup, n, of); };
    places.stopRequested = [&host] { return host.StopRequested(); };
    places.warn = [&host](const std::string& message) { host.ReportWarning(message); };
    host.ReportPlaceCounts(LookUpPlaces(trips, askedAgain, settings.server, settings.servers, places));

    std::vector<CellChange> completed;
    for (std::size_t i = 0; i < unknownPlaces.size(); ++i) {
        if (askedAgain[i].strPlace != "?")
            completed.push_back({unknownPlaces[i].row, unknownPlaces[i].column, askedAgain[i].strPlace});
    }
    return completed;
}

// Purpose and kind by the rules of TripClassification.h, the driver from the
// profile (or the command line); then the odometer's chain is checked and the
// host reviews the rows (throws RunStopped when it declines them), or with a
// dry run is shown them. False: nothing is to be written.
bool ClassifyAndReview(LoadHost& host, const LoadSettings& settings, TripList& trips, const OpenedTripBook& book,
                       std::vector<NamedPlace> namedPlaces)
{
    ClassificationRules rules{std::move(namedPlaces), settings.workHours, settings.defaultTripKind};
    BookHistory history(*book.sheet, book.book->Dates());
    const std::vector<TripClassSources> sources = ClassifyTrips(trips, rules, history);
    for (TripRecord& trip : trips)
        trip.strDriver = settings.strDriver;
    for (const std::string& gap : OdometerGaps(trips, *book.sheet, book.row))
        host.ReportWarning(gap);
    if (settings.bDryRun) {
        host.ReportRowsNotWritten(trips, sources);
        return false;
    }
    if (trips.empty())
        return true;
    // The purposes offered: the book's and the named places'.
    std::set<std::string> known = history.Purposes();
    for (const NamedPlace& place : rules.namedPlaces)
        if (!place.strPurpose.empty())
            known.insert(place.strPurpose);
    if (!host.ReviewNewTrips(trips, std::vector<std::string>(known.begin(), known.end())))
        throw RunStopped{};
    return true;
}

// The stages after discovery, on the book whose place the run has checked.
void AnalyseLookUpAndWrite(LoadHost& host, const LoadSettings& settings, const BookPlace& place, TripList& trips)
{
    // Locked before the book is read until the new book is in place, and checked before any request.
    CheckedTripBook checked = LockCheckedTripBook(
        place, trips.size(),
        BookWait{[&host](const std::string& text) { host.ShowMessage(text); }, [&host] { StopIfRequested(host); }});
    AnalyseTrips(host, settings, trips);
    MarkRefuelling(trips);
    const bool hadTrips = !trips.empty();
    const std::vector<UnknownPlaceCell> unknownPlaces =
        LeaveOutTripsInTheBook(host, settings, trips, *checked.book.sheet);
    if (hadTrips && trips.empty() && unknownPlaces.empty())
        return;  // nothing new: the book stays as it is
    // Read once: the lookup names places by them, the classification takes their purposes and kinds.
    std::vector<NamedPlace> namedPlaces;
    if (!settings.strNamedPlacesPath.empty())
        namedPlaces = ReadNamedPlacesFile(settings.strNamedPlacesPath,
                                          [&host](const std::string& message) { host.ReportWarning(message); });
    const std::vector<CellChange> completed = LookUpTripPlaces(host, settings, trips, unknownPlaces, namedPlaces);
    StopIfRequested(host);
    // The new trips' places only: a booked row asked again is no line the user names.
    for (const TripRecord& trip : trips)
        host.ReportTripPlaces(trip);
    if (hadTrips && trips.empty() && completed.empty())
        return;  // nothing new and nothing found again
    if (!ClassifyAndReview(host, settings, trips, checked.book, std::move(namedPlaces)))
        return;
    WriteTripBook(
        trips, std::move(checked.book), place, [&host] { StopIfRequested(host); }, completed);
    if (!completed.empty())
        host.ShowMessage(kCompletedPlacesMessage + std::to_string(completed.size()));
}

}  // namespace

LoadOutcome RunLoad(LoadHost& host, const LoadSettings& settings)
{
    // Whole seconds of the system clock: a run from 10:00:00.900 to 10:00:01.100 took 1.
    const std::time_t started = std::time(nullptr);

    const std::optional<std::string> folder = host.ChooseRecordFolder();
    if (!folder)
        return LoadOutcome::Cancelled;

    try {
        // Checked once, before discovery: a book the run could not save (a
        // folder, a FIFO that would block, a folder without write permission)
        // ends it before the first file is read.
        const BookPlace place = CheckTripBookPlace(settings.strXlsPath);
        std::optional<TripList> trips = FindRecordFiles(*folder, host);
        if (!trips)
            return LoadOutcome::FolderNotEntered;
        AnalyseLookUpAndWrite(host, settings, place, *trips);
    } catch (const RunStopped&) {
        return LoadOutcome::Stopped;
    } catch (const BookError& e) {
        host.ReportRunError(e.what());
        return LoadOutcome::Failed;
    } catch (const std::bad_alloc&) {
        host.ReportRunError("Na dokončení běhu není dost paměti. Kniha jízd zůstala beze změny.");
        return LoadOutcome::Failed;
    } catch (const std::exception& e) {
        // What the stages do not word themselves (a file system that fails
        // them) still ends the run with its reason, never the program.
        host.ReportRunError(std::string(e.what()) + ". Kniha jízd zůstala beze změny.");
        return LoadOutcome::Failed;
    }

    const auto seconds = static_cast<std::int32_t>(std::time(nullptr) - started);
    host.ShowMessage("Doba zpracování " + std::to_string(seconds));
    return LoadOutcome::Finished;
}

}  // namespace jizdomat

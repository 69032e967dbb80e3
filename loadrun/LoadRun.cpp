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

#include "places/NamedPlaces.h"
#include "places/PlaceLookup.h"
#include "tripbook/BookedTrips.h"
#include "tripbook/BookChecks.h"
#include "tripbook/BookError.h"
#include "tripbook/TripBook.h"
#include "tripbook/TripBookColumns.h"
#include "records/Discovery.h"
#include "records/Refuelling.h"
#include "records/RunAnalysis.h"

namespace jizdomat {

namespace {

constexpr const char* kBookedTripsMessage = "Jízdy, které kniha jízd už obsahuje, se znovu nezapisují: ";
constexpr const char* kCompletedPlacesMessage = "Doplněna místa dříve zapsaných jízd: ";
// Stands for the known place of a booked trip whose other place is asked again; never written.
constexpr const char* kPlaceNotAsked = "-";

// Thrown where the run notices that the user asked it to stop.
struct RunStopped { };

void StopIfRequested(LoadHost& host)
{
    if (host.StopRequested())
        throw RunStopped{};
}

// Trips the book already holds (the phone still keeps last week's files) are
// neither looked up nor written again; the analysis has run in the folder's
// order all the same, so its working state does not depend on them. Those of
// them whose row holds "?" for a place go to `unknownPlaces`.
void LeaveOutTripsInTheBook(LoadHost& host, const LoadSettings& settings, TripList& trips, const Sheet& firstSheet,
                            std::vector<BookedTripWithUnknownPlace>& unknownPlaces)
{
    if (settings.appendBookedTrips || trips.empty())
        return;
    const auto warn = [&host](const std::string& warning) { host.ReportWarning(warning); };
    if (const std::size_t booked =
            LeaveOutBookedTrips(trips, firstSheet, settings.strXlsPath, settings.bAdjustTime, warn, &unknownPlaces);
        booked > 0)
        host.ShowMessage(kBookedTripsMessage + std::to_string(booked));
}

// The "?" places of booked trips, looked up with the new trips' places: each
// booked trip follows the new ones in `trips`, its place that is known marked
// as set, so that only the "?" one is asked.
void AddUnknownPlaces(TripList& trips, const std::vector<BookedTripWithUnknownPlace>& unknownPlaces)
{
    for (const BookedTripWithUnknownPlace& booked : unknownPlaces) {
        TripRecord trip = booked.trip;
        trip.strDeparturePlace = booked.bDeparture ? "" : kPlaceNotAsked;
        trip.strArrivalPlace = booked.bArrival ? "" : kPlaceNotAsked;
        trips.push_back(std::move(trip));
    }
}

// The places found again, taken off the end of `trips`; a lookup that failed
// again ("?") leaves its cell as it is.
std::vector<CompletedPlace> TakeCompletedPlaces(TripList& trips,
                                                const std::vector<BookedTripWithUnknownPlace>& unknownPlaces)
{
    std::vector<CompletedPlace> completed;
    const std::size_t first = trips.size() - unknownPlaces.size();
    for (std::size_t i = 0; i < unknownPlaces.size(); ++i) {
        const BookedTripWithUnknownPlace& booked = unknownPlaces[i];
        const TripRecord& trip = trips[first + i];
        if (booked.bDeparture && trip.strDeparturePlace != "?")
            completed.push_back({booked.row, kDeparturePlace, trip.strDeparturePlace});
        if (booked.bArrival && trip.strArrivalPlace != "?")
            completed.push_back({booked.row, kArrivalPlace, trip.strArrivalPlace});
    }
    trips.resize(first);
    return completed;
}

// Named places first, then the place cache, then the server (or the offline places alone).
void LookUpTripPlaces(LoadHost& host, const LoadSettings& settings, TripList& trips)
{
    PlaceLookupOptions places;
    places.strCachePath = settings.strPlaceCachePath;
    places.strNamedPlacesPath = settings.strNamedPlacesPath;
    places.strOfflinePlacesPath = settings.strOfflinePlacesPath;
    places.bKeepPlacesSet = true;  // the known place of a booked trip with a "?"
    places.dReuseMeters = settings.dPlaceReuseMeters;
    places.progress = [&host](int n, int of) { host.ReportProgress(LoadHost::Stage::Lookup, n, of); };
    places.stopRequested = [&host] { return host.StopRequested(); };
    places.warn = [&host](const std::string& message) { host.ReportWarning(message); };
    host.ReportPlaceCounts(LookUpPlaces(trips, settings.server, settings.servers, places));
}

// What the named places left open comes from the profile (or the command line).
void TakeProfileKindAndDriver(const LoadSettings& settings, TripList& trips)
{
    for (TripRecord& trip : trips) {
        if (trip.kind == TripKind::None)
            trip.kind = settings.defaultTripKind;
        trip.strDriver = settings.strDriver;
    }
}

// The purposes offered while the new trips are reviewed: the named places'
// and those of the book's rows above the run's, each once, sorted. A named-places
// file that cannot be read offers none of its own; the lookups have said why.
std::vector<std::string> KnownPurposes(const LoadSettings& settings, const OpenedTripBook& book)
{
    std::set<std::string> purposes;
    NamedPlaces store;
    std::vector<NamedPlace> places;
    if (!settings.strNamedPlacesPath.empty() && Succeeded(store.Open(settings.strNamedPlacesPath, false)) &&
        Succeeded(store.List(places)))
        for (const NamedPlace& place : places)
            purposes.insert(place.strPurpose);
    for (int row = 1; row < book.row; ++row)
        purposes.insert(book.sheet->ReadText(row, kPurpose));
    purposes.erase("");
    return {purposes.begin(), purposes.end()};
}

// The stages after discovery. Each trip's line is shown before its file is
// opened, so a file that vanished since the probe still gets its line.
void AnalyseLookUpAndWrite(LoadHost& host, const LoadSettings& settings, TripList& trips)
{
    // Locked before the book is read until the new book is in place, and checked before any request.
    CheckedTripBook checked = LockCheckedTripBook(
        settings.strXlsPath, trips.size(),
        BookWait{[&host](const std::string& text) { host.ShowMessage(text); }, [&host] { StopIfRequested(host); }});
    const int total = static_cast<int>(trips.size());
    int done = 0;
    AnalyseRun(trips, settings.bAdjustTime,
               {[&host](const TripRecord& trip) {
                    StopIfRequested(host);
                    host.InsertRecordLine(trip.strRecordFile);
                },
                [&host](const std::string& warning) { host.ReportWarning(warning); },
                [&](const TripRecord& trip) {
                    host.ReportAnalysedTrip(trip);
                    host.ReportProgress(LoadHost::Stage::Analysis, ++done, total);
                }});
    MarkRefuelling(trips);
    const bool hadTrips = !trips.empty();
    std::vector<BookedTripWithUnknownPlace> unknownPlaces;
    LeaveOutTripsInTheBook(host, settings, trips, *checked.book.sheet, unknownPlaces);
    if (hadTrips && trips.empty() && unknownPlaces.empty())
        return;  // nothing new: the book stays as it is
    AddUnknownPlaces(trips, unknownPlaces);
    LookUpTripPlaces(host, settings, trips);
    TakeProfileKindAndDriver(settings, trips);
    StopIfRequested(host);
    const std::vector<CompletedPlace> completed = TakeCompletedPlaces(trips, unknownPlaces);
    if (!trips.empty() && !host.ReviewNewTrips(trips, KnownPurposes(settings, checked.book)))
        throw RunStopped{};
    // The new trips' places only: a booked trip asked again is no line the user names.
    for (const TripRecord& trip : trips)
        host.ReportTripPlaces(trip);
    if (hadTrips && trips.empty() && completed.empty())
        return;  // nothing new and nothing found again
    WriteTripBook(
        trips, std::move(checked.book), settings.strXlsPath, [&host] { StopIfRequested(host); }, completed);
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
    std::optional<TripList> trips = FindRecordFiles(*folder, host);
    if (!trips)
        return LoadOutcome::FolderNotEntered;

    try {
        AnalyseLookUpAndWrite(host, settings, *trips);
    } catch (const RunStopped&) {
        return LoadOutcome::Stopped;
    } catch (const BookError& e) {
        host.ReportRunError(e.what());
        return LoadOutcome::Failed;
    } catch (const std::bad_alloc&) {
        host.ReportRunError("Not enough memory to finish the run; the trip book was not changed.");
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

#include "loadrun/LoadRun.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "places/PlaceLookup.h"
#include "tripbook/BookedTrips.h"
#include "tripbook/BookChecks.h"
#include "tripbook/BookError.h"
#include "tripbook/TripBook.h"
#include "records/Discovery.h"
#include "records/Refuelling.h"
#include "records/TripAnalysis.h"

namespace jizdomat {

namespace {

constexpr const char* kBookedTripsMessage = "Jízdy, které kniha jízd už obsahuje, se znovu nezapisují: ";

// Thrown where the run notices that the user asked it to stop.
struct RunStopped { };

void StopIfRequested(LoadHost& host)
{
    if (host.StopRequested())
        throw RunStopped{};
}

// Trips the book already holds (the phone still keeps last week's files) are
// neither looked up nor written again; the analysis has run in the folder's
// order all the same, so its working state does not depend on them. True when
// the folder had trips and all of them are in the book already.
bool LeaveOutTripsInTheBook(LoadHost& host, const LoadSettings& settings, TripList& trips, const Sheet& firstSheet)
{
    if (settings.appendBookedTrips || trips.empty())
        return false;
    const auto warn = [&host](const std::string& warning) { host.ReportWarning(warning); };
    if (const std::size_t booked = LeaveOutBookedTrips(trips, firstSheet, settings.strXlsPath, settings.bAdjustTime, warn);
        booked > 0)
        host.ShowMessage(kBookedTripsMessage + std::to_string(booked));
    return trips.empty();
}

// Named places first, then the place cache, then the server.
void LookUpTripPlaces(LoadHost& host, const LoadSettings& settings, TripList& trips)
{
    PlaceLookupOptions places;
    places.strCachePath = settings.strPlaceCachePath;
    places.strNamedPlacesPath = settings.strNamedPlacesPath;
    places.dReuseMeters = settings.dPlaceReuseMeters;
    places.progress = [&host](int n, int of) { host.ReportProgress(LoadHost::Stage::Lookup, n, of); };
    places.stopRequested = [&host] { return host.StopRequested(); };
    places.warn = [&host](const std::string& message) { host.ReportWarning(message); };
    host.ReportPlaceCounts(LookUpPlaces(trips, settings.server, settings.servers, places));
    for (const TripRecord& trip : trips)
        host.ReportTripPlaces(trip);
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

// The stages after discovery. Each trip's line is shown before its file is
// opened, so a file that vanished since the probe still gets its line.
void AnalyseLookUpAndWrite(LoadHost& host, const LoadSettings& settings, TripList& trips)
{
    // Locked before the book is read until the new book is in place, and checked before any request.
    CheckedTripBook checked = LockCheckedTripBook(
        settings.strXlsPath, trips.size(),
        BookWait{[&host](const std::string& text) { host.ShowMessage(text); }, [&host] { StopIfRequested(host); }});
    RunWorkingState state;  // last R and last positive fuel, carried from trip to trip
    const int total = static_cast<int>(trips.size());
    int done = 0;
    for (TripRecord& trip : trips) {
        StopIfRequested(host);
        host.InsertRecordLine(trip.strRecordFile);
        AnalyseTrip(trip, state, settings.bAdjustTime,
                    [&host](const std::string& warning) { host.ReportWarning(warning); });
        host.ReportAnalysedTrip(trip);
        host.ReportProgress(LoadHost::Stage::Analysis, ++done, total);
    }
    MarkRefuelling(trips);
    if (LeaveOutTripsInTheBook(host, settings, trips, *checked.book.sheet))
        return;  // nothing new: the book stays as it is
    LookUpTripPlaces(host, settings, trips);
    TakeProfileKindAndDriver(settings, trips);
    StopIfRequested(host);
    WriteTripBook(trips, std::move(checked.book), settings.strXlsPath, [&host] { StopIfRequested(host); });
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

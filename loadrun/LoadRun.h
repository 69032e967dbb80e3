// The Load command from the chosen folder to the saved trip book: discovery,
// the analysis of every trip, the place lookups and the workbook, in that order,
// talking to its front end only through LoadHost.
#pragma once

#include <optional>
#include <string>

#include "nominatim/NominatimServers.h"
#include "places/PlaceLookup.h"
#include "loadrun/LoadHost.h"
#include "loadrun/WorkHours.h"

namespace jizdomat {

struct LoadSettings {
    std::string strXlsPath;  // the trip-book workbook
    NominatimServer server = NominatimServer::OpenStreetMap;
    bool bAdjustTime = true;         // GPS time shifted to Central European time
    bool appendBookedTrips = false;  // also the trips whose rows the book already has
    NominatimServers servers;
    std::string strPlaceCachePath;     // the place cache; empty: not used
    std::string strNamedPlacesPath;    // the named places; empty: none
    std::string strOfflinePlacesPath;  // the offline places answer instead of the server; empty: the server
    double dPlaceReuseMeters = kDefaultPlaceReuseMeters;
    TripKind defaultTripKind = TripKind::None;  // of a trip no other rule gives a kind (TripClassification.h)
    std::optional<WorkHours> workHours;         // the profile's WorkHours; none: not set
    std::string strDriver;                      // column S of every trip; empty: none
    // The new trips go to the host's ReportRowsNotWritten instead of the book;
    // neither the book nor the place cache is written.
    bool bDryRun = false;
};

enum class LoadOutcome {
    Cancelled,         // the chooser was cancelled: nothing changed
    FolderNotEntered,  // the chosen folder could not be entered: nothing changed
    Finished,          // the trip book was saved (with a dry run: the rows were shown, nothing written)
    Stopped,           // the user stopped the run or gave up the review: the trip book was not changed
    Failed,            // an error ended the run; it has been reported to the host
};

LoadOutcome RunLoad(LoadHost& host, const LoadSettings& settings);

}  // namespace jizdomat

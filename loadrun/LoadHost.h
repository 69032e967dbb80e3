// What the Load run asks of the front end that started it (the dialog or the
// command line). The run calls these in the order the user is meant to see them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "places/PlaceLookup.h"
#include "records/DiscoveryHost.h"
#include "records/TripRecord.h"

namespace jizdomat {

class LoadHost : public DiscoveryHost {
public:
    // The folder chooser: the chosen absolute folder, or nothing on cancel.
    virtual std::optional<std::string> ChooseRecordFolder() = 0;
    // A record file about to be analysed: a new first line of the list, shown at once.
    virtual void InsertRecordLine(const std::string& recordFile) = 0;
    // The error that ends a run (a workbook that cannot be read or saved); the
    // message names the file and place.
    virtual void ReportRunError(const std::string& message) = 0;
    // Progress of the long stages; front ends that show none ignore it.
    enum class Stage { Analysis, Lookup };
    virtual void ReportProgress(Stage, int done, int total)
    {
        (void)done;
        (void)total;
    }
    // Asked between the steps of a run (each file, each lookup, before the
    // save): true stops the run, and the trip book stays as it was.
    virtual bool StopRequested() { return false; }
    // A trip just analysed, with its positions (the dialog offers to name them).
    virtual void ReportAnalysedTrip(const TripRecord& trip) { (void)trip; }
    // The same trip once its places are looked up (the dialog shows them beside a position to name).
    virtual void ReportTripPlaces(const TripRecord& trip) { (void)trip; }
    // Where the run's addresses came from, once the lookups are over.
    virtual void ReportPlaceCounts(const PlaceCounts& counts) { (void)counts; }
    // The run's new trips, classified, before the book is written. The host may
    // change each trip's strPurpose, kind and strDriver; `purposes` are those the
    // named places and the book already know (for completion). False: write
    // nothing, the book stays byte for byte (the run ends as Stopped).
    virtual bool ReviewNewTrips(TripList& trips, const std::vector<std::string>& purposes)
    {
        (void)trips;
        (void)purposes;
        return true;
    }
};

}  // namespace jizdomat

// One trip: what one accepted record file says about a drive.
//
// Discovery creates the record (file, folder, probe results), the analysis fills
// the times, positions and readings, the place lookup adds the two addresses and
// the trip book sets the refuelling fields. A record is a plain value; texts are
// UTF-8 and paths use the platform's separator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/TripKind.h"

namespace jizdomat {

struct TripRecord {
    std::string strDeparturePlace;
    std::string strArrivalPlace;
    std::int64_t nSortKey = 0;
    std::string strRecordFile;
    std::string strFolder;
    double dFuelDeparture = 0.0;
    double dFuelArrival = 0.0;
    double dOdometerDeparture = 0.0;
    double dOdometerArrival = 0.0;
    double dDistanceGps = 0.0;
    double dDistanceOdometer = 0.0;
    double dMaxSpeed = 0.0;
    std::int32_t nProbeFixes = 0;
    double dDepartureLat = 0.0;
    double dDepartureLon = 0.0;
    double dArrivalLat = 0.0;
    double dArrivalLon = 0.0;
    bool bHasFix = false;
    std::string strDepartureTime = "?";
    std::string strDepartureDate = "?";
    std::string strArrivalTime = "?";
    std::string strArrivalDate = "?";
    bool bRefuelled = false;
    double dRefuelledAmount = 0.0;
    // From the named places of arrival or departure, the kind else from the
    // profile; the driver from the profile or the command line.
    std::string strPurpose;
    TripKind kind = TripKind::None;
    std::string strDriver;
};

// The km a trip counts in the book: the odometer's distance, else the GPS's.
inline double BookKm(const TripRecord& trip)
{
    return trip.dDistanceOdometer > 0 ? trip.dDistanceOdometer : trip.dDistanceGps;
}

// The trips of one Load run, ascending by nSortKey.
using TripList = std::vector<TripRecord>;

}  // namespace jizdomat

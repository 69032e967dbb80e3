// One car driving along the road at 1 Hz: it waits for a GPS fix, pulls away,
// keeps to the speed limits, stops at junctions and lights, parks now and then
// on long drives (engine off, refuelling when the tank runs low) and comes to
// a halt at the end. Each call of Next gives the following second.
#pragma once

#include <cstdint>

#include "Random.h"
#include "Road.h"

namespace jizdomat::generator {

struct DriveSettings {
    std::int64_t nStartUtc = 0;  // seconds since 1970-01-01
    int nSeconds = 0;
    double dOdometerKm = 0.0;
    double dFuelLitres = 0.0;
};

struct Moment {
    std::int64_t nUtc = 0;
    int nElapsed = 0;   // seconds since the recording began
    bool bFix = false;  // the receiver has a fix
    double dLat = 0.0;
    double dLon = 0.0;
    double dSpeedKmh = 0.0;  // over ground, as the receiver measures it
    double dCourse = 0.0;
    double dWheelKmh = 0.0;  // as the car's CAN bus reports it
    int nEngine = 0;         // engine revolutions per minute, 0 when off
    double dOdometerKm = 0.0;
    double dFuelLitres = 0.0;
};

class Drive {
public:
    Drive(const Road& road, const DriveSettings& settings, Random& random);

    Moment Next();
    double OdometerKm() const { return m_dOdometer; }
    double FuelLitres() const { return m_dFuel; }

private:
    void PlanNextStop();
    void BeginStop();
    double AllowedSpeed(int remaining) const;

    const Road& m_road;
    Random& m_random;
    DriveSettings m_settings;
    int m_nElapsed = 0;
    int m_nWarmUp = 0;         // seconds without a fix at the start
    double m_dDistance = 0.0;  // metres along the road
    double m_dSpeed = 0.0;     // m/s
    double m_dStyle = 1.0;     // the driver's share of the speed limit
    double m_dNextStop = 0.0;  // metres along the road
    int m_nStopLeft = 0;       // seconds still to stand
    bool m_bEngineOn = true;
    bool m_bRefuelAfterStop = false;
    double m_dOdometer = 0.0;
    double m_dFuel = 0.0;
    double m_dCourse = 0.0;
    double m_dJitterX = 0.0;  // metres of receiver noise
    double m_dJitterY = 0.0;
};

}  // namespace jizdomat::generator

/*
 * Simulates one car second by second along a road. Next either counts down a standstill or moves
 * the car at a speed bounded by AllowedSpeed; on reaching the planned stop it calls BeginStop, and
 * when the standstill runs out PlanNextStop chooses another. Position, odometer and fuel carry
 * over from call to call, so the moments must be taken in order. The road and the random source
 * are held by reference and must outlive the drive, and an added or moved random draw alters what
 * follows it.
 */
#include "Drive.h"

#include <algorithm>
#include <cmath>

namespace jizdomat::generator {
namespace {

constexpr double kBraking = 2.5;           // m/s², planned braking
constexpr double kMaxSpeed = 130.0 / 3.6;  // m/s
constexpr double kMetresPerDegreeLat = 111200.0;
constexpr int kLongDrive = 7200;  // seconds; shorter drives never park

// Pull weakens with speed: 2.6 m/s² from rest, 1.3 at 20 m/s, and never less than 0.6, so that the
// car can still reach a high limit.
double Acceleration(double speed)
{
    return std::max(0.6, 2.6 * (1.0 - speed / 40.0));
}

double MeanStopSpacing(RoadKind kind)
{
    switch (kind) {
    case RoadKind::City:
        return 600.0;
    case RoadKind::Suburban:
        return 2500.0;
    case RoadKind::Country:
        return 7000.0;
    case RoadKind::Motorway:
        break;
    }
    return 1000.0;
}

// Engine speed from road speed through a six-speed gearbox.
int EngineSpeed(double kmh, double acceleration, Random& random)
{
    if (kmh < 1.0)
        return 750 + random.Between(-15, 25);
    static const double kUpshift[] = {20.0, 35.0, 55.0, 80.0, 105.0};
    static const double kRpmPerKmh[] = {110.0, 70.0, 50.0, 36.0, 29.0, 23.0};
    int gear = 0;
    // At 50 km/h the loop passes 20 and 35 and stops at index 2, giving 50 * 50 = 2500 rpm, or
    // 2750 under acceleration. The bound of 5 keeps the index within kRpmPerKmh.
    while (gear < 5 && kmh > kUpshift[gear])
        ++gear;
    const double rpm = kmh * kRpmPerKmh[gear] + (acceleration > 0.5 ? 250.0 : 0.0);
    return std::max(900, static_cast<int>(rpm)) + random.Between(-10, 10);
}

}  // namespace

Drive::Drive(const Road& road, const DriveSettings& settings, Random& random)
    : m_road(road), m_random(random), m_settings(settings)
{
    m_dOdometer = settings.dOdometerKm;
    m_dFuel = settings.dFuelLitres;
    // The car stands where its odometer says it left the loop last time, so
    // that drives made one after another continue each other.
    m_dDistance = std::fmod(settings.dOdometerKm * 1000.0, road.Length());
    m_nWarmUp = random.Chance(0.2) ? 0 : random.Between(3, 25);
    // The standstill outlasts the warm-up by a few seconds, so the car has its fix before it moves
    // off.
    m_nStopLeft = m_nWarmUp + random.Between(4, 15);
    m_dCourse = road.At(m_dDistance).dCourse;
    PlanNextStop();
}

void Drive::PlanNextStop()
{
    // Stops come at random along a stretch, more often in town; a junction
    // between stretches is a stop now and then. Nobody stops on the motorway.
    double next = m_dDistance + 30.0;
    // The count is limited so that the search ends even on a road that is all motorway.
    for (int i = 0; i < 50; ++i) {
        const RoadKind kind = m_road.KindAt(next);
        const double junction = m_road.NextJunction(next);
        if (kind != RoadKind::Motorway) {
            // Exponentially distributed gap with the stretch's mean: a draw of 0.5 in town gives
            // about 416 m. A gap that would cross the junction is dropped, because another kind of
            // road may begin there.
            const double step = -MeanStopSpacing(kind) * std::log(1.0 - m_random.Unit());
            if (next + step < junction) {
                next += step;
                break;
            }
        }
        // One metre past the junction, so that KindAt looks at the stretch beyond it.
        next = junction + 1.0;
        if (m_road.KindAt(next) != RoadKind::Motorway && m_random.Chance(0.35))
            break;
    }
    m_dNextStop = next;
}

void Drive::BeginStop()
{
    m_dSpeed = 0.0;
    const int remaining = m_settings.nSeconds - m_nElapsed;
    const bool longDrive = m_settings.nSeconds >= kLongDrive;
    // Parking needs more than an hour left in a long drive. Fuel below 8 litres forces it;
    // otherwise it is a rare chance, and then the tank is filled only if it holds less than 12.
    // The filling itself happens in Next, when the stop ends.
    if (longDrive && remaining > 3600 && (m_dFuel < 8.0 || m_random.Chance(1.0 / 80.0))) {
        m_nStopLeft = m_random.Between(300, 2700);  // parked, engine off
        m_bEngineOn = false;
        m_bRefuelAfterStop = m_dFuel < 12.0;
        return;
    }
    switch (m_road.KindAt(m_dDistance)) {
    case RoadKind::City:
        m_nStopLeft = m_random.Between(5, 45);
        break;
    case RoadKind::Suburban:
        m_nStopLeft = m_random.Between(5, 40);
        break;
    default:
        m_nStopLeft = m_random.Between(5, 30);
        break;
    }
}

// Gives the lowest of the speeds that the limit here, the limit ahead, the next stop and the end
// permit. The last falls by 2 m/s each second and is zero for the final three seconds.
double Drive::AllowedSpeed(int remaining) const
{
    const RoadPoint here = m_road.At(m_dDistance);
    double allowed = std::min(kMaxSpeed, SpeedLimitKmh(here.kind) / 3.6 * m_dStyle);
    // Slow down in time for a lower limit after the next junction,
    const double junction = m_road.NextJunction(m_dDistance);
    const double nextLimit = SpeedLimitKmh(m_road.KindAt(junction + 1.0)) / 3.6 * m_dStyle;
    // Speed from which planned braking just reaches the next limit at the junction: 100 m before a
    // 50 km/h limit, with a style of 1, that is about 26.3 m/s or 95 km/h. A higher limit ahead
    // changes nothing, as the minimum is taken.
    allowed = std::min(allowed, std::sqrt(nextLimit * nextLimit + 2.0 * kBraking * (junction - m_dDistance)));
    // for the next stop,
    allowed = std::min(allowed, std::sqrt(2.0 * kBraking * std::max(0.0, m_dNextStop - m_dDistance)));
    // and for the end of the recording.
    return std::min(allowed, 2.0 * std::max(0, remaining - 3));
}

Moment Drive::Next()
{
    const int remaining = m_settings.nSeconds - m_nElapsed;
    double acceleration = 0.0;
    double advance = 0.0;
    if (m_nStopLeft > 0) {
        m_dSpeed = 0.0;
        // The last second of standing already has the engine running again, and the next stop is
        // planned from where the car stands.
        if (--m_nStopLeft == 0) {
            if (!m_bEngineOn && m_bRefuelAfterStop)
                m_dFuel = m_random.Between(45.0, 52.0);
            m_bEngineOn = true;
            m_bRefuelAfterStop = false;
            PlanNextStop();
        }
    } else {
        const double allowed = AllowedSpeed(remaining);
        // Gains are held to what Acceleration allows; losses may reach 4.5 m/s in a second, more
        // than the planned braking, to make up for the one-second steps.
        const double speed = m_dSpeed < allowed ? m_dSpeed + std::min(Acceleration(m_dSpeed), allowed - m_dSpeed)
                                                : std::max(allowed, m_dSpeed - 4.5);
        acceleration = speed - m_dSpeed;
        m_dSpeed = speed;
        const double toStop = m_dNextStop - m_dDistance;
        // A step lasts one second, so the speed is also the metres covered. A stop within this
        // step is reached exactly; advance is worked out before BeginStop, which sets the speed to
        // zero.
        if (toStop <= m_dSpeed) {
            advance = std::max(0.0, toStop);
            BeginStop();
        } else {
            advance = m_dSpeed;
        }
        m_dDistance += advance;
        m_dOdometer += advance / 1000.0;
    }
    // Idling, distance and speeding up are added together: at a steady 25 m/s a second costs about
    // 0.0018 litres. A parked car with its engine off uses nothing.
    if (m_bEngineOn)
        m_dFuel -= 0.8 / 3600.0 + advance / 1000.0 * 0.062 + std::max(0.0, acceleration) * 0.00008;
    // A short drive never meets a filling station; the reserve is enough.
    m_dFuel = std::max(m_dFuel, 3.0);
    m_dStyle = std::clamp(m_dStyle + m_random.Between(-0.01, 0.01), 0.88, 1.02);
    // Keeping 85 % of the last offset makes the noise drift instead of jump, and holds it below
    // about 5.4 m on either axis.
    m_dJitterX = 0.85 * m_dJitterX + m_random.Between(-0.8, 0.8);
    m_dJitterY = 0.85 * m_dJitterY + m_random.Between(-0.8, 0.8);

    const RoadPoint here = m_road.At(m_dDistance);
    // A standing car keeps its last course.
    if (m_dSpeed > 0.5)
        m_dCourse = here.dCourse;
    Moment m;
    m.nUtc = m_settings.nStartUtc + m_nElapsed;
    m.nElapsed = m_nElapsed;
    m.bFix = m_nElapsed >= m_nWarmUp;
    m.dLat = here.dLat + m_dJitterY / kMetresPerDegreeLat;
    // A degree of longitude shrinks with the cosine of the latitude, to about 71.5 km at 50
    // degrees.
    m.dLon = here.dLon + m_dJitterX / (kMetresPerDegreeLat * std::cos(here.dLat * 3.14159265358979 / 180.0));
    const double kmh = m_dSpeed * 3.6;
    m.dSpeedKmh = std::max(0.0, kmh + m_random.Between(-0.3, 0.3));
    m.dCourse = m_dCourse;
    m.dWheelKmh = kmh;
    m.nEngine = m_bEngineOn ? EngineSpeed(kmh, acceleration, m_random) : 0;
    m.dOdometerKm = m_dOdometer;
    m.dFuelLitres = m_dFuel;
    // Advanced last, so that the time, the fix and the seconds remaining above all refer to the
    // same second.
    ++m_nElapsed;
    return m;
}

}  // namespace jizdomat::generator

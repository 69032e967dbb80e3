/*
 * Turns a day and a second of that day into one number, so that departures compare as plain
 * integers.
 */
#include "loadrun/DepartureMoment.h"

#include "tripbook/BookCalendar.h"

namespace jizdomat {

using namespace std::chrono;

std::int64_t DepartureMoment::Seconds() const
{
    // Widened before multiplying, as 32 bits would overflow in 2038. 1970-01-02 at second 60 gives
    // 86460.
    return static_cast<std::int64_t>(sys_days(day).time_since_epoch().count()) * 86400 + second;
}

std::optional<DepartureMoment> DepartureFromTexts(std::string_view date, std::string_view time)
{
    const std::optional<year_month_day> day = DateFromText(date);
    const std::optional<seconds> at = TimeOfDayFromText(time);
    if (!day || !at)
        return std::nullopt;
    return DepartureMoment{*day, static_cast<int>(at->count())};
}

}  // namespace jizdomat

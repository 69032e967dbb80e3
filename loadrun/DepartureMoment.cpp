#include "loadrun/DepartureMoment.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace jizdomat {

namespace {

using namespace std::chrono;

// Digits up to `separator` (or the end), as a number; advances `text`.
std::optional<int> Number(std::string_view& text, char separator)
{
    const std::size_t end = std::min(text.find(separator), text.size());
    int value = 0;
    const auto [past, error] = std::from_chars(text.data(), text.data() + end, value);
    if (end == 0 || error != std::errc() || past != text.data() + end)
        return std::nullopt;
    text.remove_prefix(end == text.size() ? end : end + 1);
    return value;
}

}  // namespace

std::int64_t DepartureMoment::Seconds() const
{
    return static_cast<std::int64_t>(sys_days(day).time_since_epoch().count()) * 86400 + second;
}

std::optional<DepartureMoment> DepartureFromTexts(std::string_view date, std::string_view time)
{
    const std::optional<int> dayOfMonth = Number(date, '-');
    const std::optional<int> month = Number(date, '-');
    const std::optional<int> yearNumber = Number(date, '-');
    const std::optional<int> hour = Number(time, ':');
    const std::optional<int> minute = Number(time, ':');
    const std::optional<int> second = time.empty() ? std::optional<int>(0) : Number(time, ':');
    if (!dayOfMonth || !month || !yearNumber || !hour || !minute || !second || !date.empty() || !time.empty() ||
        *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    const year_month_day day{year(*yearNumber), std::chrono::month(static_cast<unsigned>(*month)),
                             std::chrono::day(static_cast<unsigned>(*dayOfMonth))};
    if (!day.ok())
        return std::nullopt;
    return DepartureMoment{day, (*hour * 60 + *minute) * 60 + *second};
}

std::optional<DepartureMoment> DepartureFromNumbers(double date, double time)
{
    if (!std::isfinite(date) || !std::isfinite(time) || date < 1 || date > 2958465 || time < 0 || time >= 1)
        return std::nullopt;
    const sys_days epoch = sys_days(year(1899) / December / 30);
    const year_month_day day{epoch + days(static_cast<int>(std::floor(date)))};
    const int second = std::min(86399, static_cast<int>(std::lround(time * 86400)));
    return DepartureMoment{day, second};
}

}  // namespace jizdomat

/*
 * Converts a shown date and time between Central European time and UTC. The texts are parsed into
 * a calendar time, shifted, and written back in the same layout. Towards UTC there may be two
 * answers or none, so each possible offset is tried and kept only if shifting forward again
 * returns the starting time.
 */
#include "records/OtherTimeForm.h"

#include <charconv>

#include "records/CalendarTime.h"
#include "records/CentralEuropeanTime.h"
#include "records/MinuteTexts.h"

namespace jizdomat {

namespace {

bool ReadNumber(std::string_view text, std::size_t at, std::size_t length, int& value)
{
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + length, value);
    // Stopping early counts as failure: "7:" yields 7 but ends one character short.
    return error == std::errc() && end == first + length;
}

// "DD-MM-YYYY" and "HH:MM:SS", as the analysis writes them.
bool ReadShownTime(std::string_view date, std::string_view time, CalendarTime& out)
{
    // The sizes are tested first, since the fixed offsets after them are read without bounds
    // checks.
    return date.size() == 10 && date[2] == '-' && date[5] == '-' && time.size() == 8 && time[2] == ':' &&
           time[5] == ':' && ReadNumber(date, 0, 2, out.nDay) && ReadNumber(date, 3, 2, out.nMonth) &&
           ReadNumber(date, 6, 4, out.nYear) && ReadNumber(time, 0, 2, out.nHour) &&
           ReadNumber(time, 3, 2, out.nMinute) && ReadNumber(time, 6, 2, out.nSecond);
}

ShownTime Shown(const CalendarTime& t)
{
    char date[40];
    char* p = PutTwoDigits(date, t.nDay);
    *p++ = '-';
    p = PutTwoDigits(p, t.nMonth);
    *p++ = '-';
    p = PutTwoDigits(p, t.nYear);
    char time[40];
    char* q = PutTwoDigits(time, t.nHour);
    *q++ = ':';
    q = PutTwoDigits(q, t.nMinute);
    *q++ = ':';
    q = PutTwoDigits(q, t.nSecond);
    return {std::string(date, p), std::string(time, q)};
}

}  // namespace

std::vector<ShownTime> OtherTimeForm(std::string_view date, std::string_view time, bool bShownAsCentralEuropean)
{
    CalendarTime shown;
    if (!ReadShownTime(date, time, shown))
        return {};
    if (!bShownAsCentralEuropean)
        return {Shown(ToCentralEuropeanTime(shown, true))};
    // Central European time is UTC + 1 hour in winter, + 2 in summer: the UTC
    // instants whose shift gives back the texts.
    const std::int64_t seconds = SecondsSinceEpoch(shown);
    std::vector<ShownTime> forms;
    // For 02:30 in the repeated autumn hour, 00:30 UTC (+2) and 01:30 UTC (+1) both shift back to
    // it, the earlier coming first. In the skipped spring hour they give 01:30 and 03:30, so
    // neither is kept.
    for (const std::int64_t offset : {7200, 3600}) {
        const CalendarTime utc = CalendarFromSeconds(seconds - offset);
        if (SecondsSinceEpoch(ToCentralEuropeanTime(utc, true)) == seconds)
            forms.push_back(Shown(utc));
    }
    return forms;
}

}  // namespace jizdomat

// The date and time texts of a fix as the trip book shows them, and the cache
// that lets the fixes of one UTC minute share them.
//
// Counting a fix's calendar time, shifting it to Central European time and
// writing its texts is a good part of a fix's analysis (about 8% of a long
// file's run, bench/README.md); a receiver gives one fix a second, so sixty
// fixes in a row differ only in their seconds. Summer time begins and ends on
// the hour, so a fix of the same UTC minute (and the same choice of time shift)
// as the last one counted in full takes that one's texts with its own seconds.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "records/CalendarTime.h"

namespace jizdomat {

// "DD-MM-YYYY" and "HH:MM:SS".
struct FixTexts {
    char date[40];
    std::size_t nDate = 0;
    char time[40];
    std::size_t nTime = 0;
};

// Writes v with at least two digits, as "%.2d" does for the values a calendar
// time holds (never negative); gives the end.
char* PutTwoDigits(char* p, int v);

class MinuteTexts {
public:
    // The texts of a fix in the same UTC minute as the last one stored, with the
    // fix's own seconds; nullptr when there is none, or when the seconds are
    // out of range (the full check reports that).
    const FixTexts* Reuse(std::string_view date, std::string_view utcTime, bool bAdjustTime)
    {
        if (!m_bHas || m_bAdjustTime != bAdjustTime || date.size() < 6 || utcTime.size() < 6 ||
            std::memcmp(m_minute, date.data(), 6) != 0 || std::memcmp(m_minute + 6, utcTime.data(), 4) != 0)
            return nullptr;
        // The seconds' digits as the full check reads them, digits or not.
        const int second =
            10 * (static_cast<signed char>(utcTime[4]) - '0') + (static_cast<signed char>(utcTime[5]) - '0');
        if (second < 0 || second > 59)
            return nullptr;
        PutTwoDigits(m_texts.time + m_texts.nTime - 2, second);
        return &m_texts;
    }

    // Writes and keeps the texts of `shown`, the calendar time of a fix whose
    // date and time texts passed the full check.
    const FixTexts& Store(std::string_view date, std::string_view utcTime, bool bAdjustTime, const CalendarTime& shown);

private:
    char m_minute[10] = {};  // "ddmmyyhhmm" of the fix last stored
    bool m_bAdjustTime = false;
    bool m_bHas = false;
    FixTexts m_texts;
};

}  // namespace jizdomat

/*
 * Writes a fix's date and time texts into a kept buffer, with the UTC minute as the key for
 * reusing them.
 */
#include "records/MinuteTexts.h"

#include <charconv>

namespace jizdomat {

char* PutTwoDigits(char* p, int v)
{
    if (v < 100) {
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
        return p;
    }
    // A year such as 2024 comes here; p needs room for 11 characters, the longest 32-bit int.
    return std::to_chars(p, p + 11, v).ptr;
}

const FixTexts& MinuteTexts::Store(std::string_view date, std::string_view utcTime, bool bAdjustTime,
                                   const CalendarTime& shown)
{
    char* p = m_texts.date;
    p = PutTwoDigits(p, shown.nDay);
    *p++ = '-';
    p = PutTwoDigits(p, shown.nMonth);
    *p++ = '-';
    p = PutTwoDigits(p, shown.nYear);
    m_texts.nDate = static_cast<std::size_t>(p - m_texts.date);
    p = m_texts.time;
    p = PutTwoDigits(p, shown.nHour);
    *p++ = ':';
    p = PutTwoDigits(p, shown.nMinute);
    *p++ = ':';
    p = PutTwoDigits(p, shown.nSecond);
    m_texts.nTime = static_cast<std::size_t>(p - m_texts.time);

    // The key leaves out the seconds. Both copies are unchecked, so shorter texts must not get
    // this far.
    std::memcpy(m_minute, date.data(), 6);
    std::memcpy(m_minute + 6, utcTime.data(), 4);
    m_bAdjustTime = bAdjustTime;
    m_bHas = true;
    return m_texts;
}

}  // namespace jizdomat

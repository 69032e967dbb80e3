// The working hours of the profile's "WorkHours", as people here write them:
// "Po-Pá 7:00-17:00" or "Po-Čt 7:00-15:30; Pá 7:00-12:00" (the Czech day
// abbreviations Po Út St Čt Pá So Ne, a day or a range of days, a range of
// times; parts apart with ";"). A range holds its start and not its end
// (7:00 ≤ time < 17:00); one whose end is not after its start runs past
// midnight and belongs to the day it starts on ("Po-Pá 22:00-6:00" holds
// Saturday 3:00). Czech public holidays are outside the working hours, also
// for a range that starts on one.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace jizdomat {

struct WorkHours {
    struct Part {
        unsigned days = 0;  // bit 0 Monday … bit 6 Sunday
        int startMinute = 0;
        int endMinute = 0;  // past midnight when not after startMinute
    };
    std::vector<Part> parts;
};

// Nothing when the text is not working hours as described above (an empty
// text is none either: the caller tells "unset" apart).
std::optional<WorkHours> ParseWorkHours(std::string_view text);

// The Czech public holidays: 1. 1., Good Friday, Easter Monday, 1. 5., 8. 5.,
// 5. 7., 6. 7., 28. 9., 28. 10., 17. 11., 24. 12., 25. 12. and 26. 12.
bool IsCzechPublicHoliday(std::chrono::year_month_day day);

// Whether a time of the day `day` (minutes after midnight) lies within the hours.
bool WithinWorkHours(const WorkHours& hours, std::chrono::year_month_day day, int minute);

}  // namespace jizdomat

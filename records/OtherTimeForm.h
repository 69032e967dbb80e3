// A departure or arrival as the trip book shows it ("DD-MM-YYYY", "HH:MM:SS")
// in the other of the two forms the program writes: Central European time
// (the time shift on) or the GPS receiver's UTC (off). A book kept with the
// shift now on, now off holds one trip in either form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jizdomat {

struct ShownTime {
    std::string strDate;
    std::string strTime;
    bool operator==(const ShownTime&) const = default;
};

// The same instant in the other form. Central European texts give their UTC
// texts: two in the autumn hour that the clock shows twice, none in the spring
// hour it skips. UTC texts give their one Central European form. Texts that
// are no such date and time ("?") give none.
std::vector<ShownTime> OtherTimeForm(std::string_view date, std::string_view time, bool bShownAsCentralEuropean);

}  // namespace jizdomat

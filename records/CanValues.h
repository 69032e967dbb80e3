// The logger's parameter sentence "$PCAN,C,GET,...,*": values read from the car's
// CAN bus.
#pragma once

#include <optional>
#include <string_view>

namespace jizdomat {

struct CanValues {
    std::optional<double> R;  // engine value (read as an integer)
    std::optional<double> S;  // speed, km/h
    std::optional<double> T;  // odometer
    std::optional<double> L;  // fuel level
};

// The values of the entry's first parameter sentence; all absent when the entry
// has none, or it lacks its closing ",*", or it is 500 characters or longer.
CanValues ParseCanValues(std::string_view entryText);

}  // namespace jizdomat

// One offline places file, any bytes: it is refused, or every lookup answers
// from inside it or reports the damage (the reader checks the header and the
// indexes when it opens the file, and a band when a lookup first reads it).
#include <cstddef>
#include <cstdint>

#include "places/OfflineGazetteer.h"
#include "places/OfflinePlaceText.h"

using namespace jizdomat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OfflineGazetteer gazetteer;
    if (Failed(gazetteer.OpenBytes(data, size)))
        return 0;
    // Positions the input chose, and the corners where the search wraps.
    const double positions[][2] = {{50.0, 15.0}, {90.0, 0.0}, {-90.0, 180.0}, {-16.8, -180.0}, {0.0, 179.99}};
    for (const auto& p : positions)
        (void)OfflinePlaceText(gazetteer.PlaceAt(p[0], p[1]));
    if (size >= 2)
        (void)OfflinePlaceText(gazetteer.PlaceAt(data[0] * 180.0 / 255 - 90, data[1] * 360.0 / 255 - 180));
    return 0;
}

// Handing an entry's "$GPRMC" sentence to the decoder.
#pragma once

#include <string_view>

#include "records/Nmea0183.h"

namespace jizdomat {

enum RmcMode {
    RmcWholeRest,      // from "$GPRMC" to the end of the text
    RmcCutAtChecksum,  // from "$GPRMC" up to the first "*" (at most 511 characters);
                       // nothing is decoded when there is no "*"
};

// Finds the first "$GPRMC" in `text` and lets the decoder parse the sentence the
// mode chooses. Gives false when the text has no "$GPRMC". Whether the decode
// succeeded is not reported: callers read the decoder's fields as they stand.
bool DecodeRmc(NMEA0183& decoder, std::string_view text, RmcMode mode);

}  // namespace jizdomat

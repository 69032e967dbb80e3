// Handing an entry's RMC sentence to the decoder.
//
// Receivers name the satellite system in the two letters after "$": "$GPRMC"
// (GPS, and the logger's own), "$GNRMC" (several systems at once), "$GLRMC",
// "$GARMC", "$GBRMC", "$BDRMC", "$GQRMC" and "$GIRMC". The first sentence of any
// of these counts; all other rules are the same whatever the talker.
#pragma once

#include <cstddef>
#include <string_view>

#include "records/Nmea0183.h"

namespace jizdomat {

enum RmcMode {
    RmcWholeRest,      // from the RMC sentence's "$" to the end of the text
    RmcCutAtChecksum,  // from its "$" up to the first "*" (at most 511 characters);
                       // nothing is decoded when there is no "*"
};

// Where the first RMC sentence of a GNSS talker begins in `text` (its "$"), or npos.
std::size_t FindRmcSentence(std::string_view text);

// Finds the first RMC sentence in `text` and lets the decoder parse the part the
// mode chooses. Gives false when the text has none. Whether the decode succeeded
// is not reported: callers read the decoder's fields as they stand.
bool DecodeRmc(NMEA0183& decoder, std::string_view text, RmcMode mode);

}  // namespace jizdomat

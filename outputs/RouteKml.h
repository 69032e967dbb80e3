// The route of one record file as a KML file for a globe viewer: one Placemark
// "Trasa" whose LineString holds a point for every line with an RMC sentence
// ("$GPRMC", "$GNRMC", ...) read while the decoder's last good fix has status A,
// at its signed position (south and west negative).
//
// A fix of status A whose date or time is no date gives no point, as the trip
// analysis skips it too; the caller is told ("FILE:LINE: GPS fix skipped: ...").
#pragma once

#include <string>

#include "records/SkippedFix.h"

namespace jizdomat {

// Reads `recordFile` line by line and writes the whole KML to `outputPath`: into
// a new file beside it, renamed into place once complete, so that a viewer never
// sees half a route. A record file that can't be opened gives a route without
// points. False when the output could not be written. Skipped fixes go to
// `reportWarning` when there is one (the dialog passes none: the Load run that
// listed the file has reported them already).
bool WriteRouteKml(const std::string& outputPath, const std::string& recordFile,
                   const WarningSink& reportWarning = {});

// "TEST.KML" in the user's own application folder, which is created when missing.
std::string DefaultRouteKmlPath();

}  // namespace jizdomat

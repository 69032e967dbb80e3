// The route of one record file as a KML file for a globe viewer: one Placemark
// "Trasa" whose LineString holds a point for every "$GPRMC" line read while the
// decoder's last good fix has status A.
#pragma once

#include <string>

namespace jizdomat {

// Reads `recordFile` line by line and writes the whole KML to `outputPath`: into
// a new file beside it, renamed into place once complete, so that a viewer never
// sees half a route. A record file that can't be opened gives a route without
// points. False when the output could not be written; nothing else is reported.
bool WriteRouteKml(const std::string& outputPath, const std::string& recordFile);

// "TEST.KML" in the user's own application folder, which is created when missing.
std::string DefaultRouteKmlPath();

}  // namespace jizdomat

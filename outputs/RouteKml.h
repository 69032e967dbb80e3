// The route of one record file as a KML file for a globe viewer: one Placemark
// "Trasa" whose LineString holds a point for every "$GPRMC" line read while the
// decoder's last good fix has status A.
#pragma once

#include <string>

namespace jizdomat {

// Reads `recordFile` line by line and writes the whole KML to `outputPath`: into
// a new file beside it, renamed into place once complete (keeping the owner and
// mode of the file it replaces), so that a viewer never sees half a route.
// Throws RunError naming the file, with no KML written, when the record file
// can't be opened, when the output is anything but a KML file or no file (a
// folder, a device, the record file itself, another kind of document), or when
// it can't be written.
void WriteRouteKml(const std::string& outputPath, const std::string& recordFile);

// "TEST.KML" in the user's own application folder, which is created when missing.
std::string DefaultRouteKmlPath();

}  // namespace jizdomat

// The route of one record file as a KML file for a globe viewer: one Placemark
// "Trasa" whose LineString holds a point for every line with an RMC sentence
// ("$GPRMC", "$GNRMC", ...) read while the decoder's last good fix has status A,
// at its signed position (south and west negative).
//
// A fix of status A whose date or time is no date gives no point, as the trip
// analysis skips it too; the caller is told in the user's words
// (words/SkippedFixWords.h), as the Load run tells of it.
#pragma once

#include <string>

#include "records/SkippedFix.h"

namespace jizdomat {

// Reads `recordFile` line by line and writes the whole KML to `outputPath`: into
// a new file beside it, renamed into place once complete (keeping the owner and
// mode of the file it replaces), so that a viewer never sees half a route.
// Throws RouteError naming the file, with no KML written, when the record file
// can't be opened, when the output is anything but a KML file or no file (a
// folder, a device, the record file itself, another kind of document), or when
// it can't be written. Skipped fixes go to `reportWarning` when there is one
// (the dialog passes none: the Load run that listed the file has reported them
// already).
void WriteRouteKml(const std::string& outputPath, const std::string& recordFile, const WarningSink& reportWarning = {});

}  // namespace jizdomat

// The program's stored settings: the trip-book path chosen in the dialog, the
// two Nominatim base URLs a user may set instead of the public servers and the
// reuse distance of the place cache.
// They live under organisation "KORDEX", the given application name, section
// "JizdomatMini".
#pragma once

#include <QString>
#include <string>

#include "geocoding/NominatimServers.h"

namespace jizdomat {

std::string ReadLastXlsFile(const QString& application);
void WriteLastXlsFile(const QString& application, const std::string& path);

// The defaults of NominatimServers, each replaced by its profile value when set
// (the lookup deadline "LookupDeadlineSeconds", up to an hour).
NominatimServers ReadNominatimServers(const QString& application);

// "PlaceReuseMeters": how far from a cached place a position may lie and still
// take its address (0: only the very same position). 30 when unset or not a
// number of 0 or more.
double ReadPlaceReuseMeters(const QString& application);

// The offline places file: "OfflinePlacesFile" when set, else the one shipped
// with the program, share/jizdomat/ above the program's folder (installed under
// the prefix, and in the build tree beside cli/ and app/).
std::string OfflinePlacesPath(const QString& application);

}  // namespace jizdomat

// The program's stored settings: the trip-book path chosen in the dialog and
// the two Nominatim base URLs a user may set instead of the public servers.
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

}  // namespace jizdomat

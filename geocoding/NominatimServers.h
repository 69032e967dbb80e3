// Where the two server choices of the main window send their lookups.
// Each is a base URL (scheme://host[:port]/) that the server's own path prefix
// follows; the user can replace either one without a new build.
#pragma once

#include <string>

namespace jizdomat {

struct NominatimServers {
    std::string strOsmBaseUrl = "https://nominatim.openstreetmap.org/";
    std::string strMapQuestBaseUrl = "https://open.mapquestapi.com/";
};

}  // namespace jizdomat

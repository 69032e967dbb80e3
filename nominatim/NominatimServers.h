// Where the two server choices of the main window send their lookups.
// Each is a base URL (scheme://host[:port]/) that the server's own path prefix
// follows; the user can replace either one without a new build.
#pragma once

#include <string>

namespace jizdomat {

enum class NominatimServer { OpenStreetMap, MapQuest };

// The dialog's radio group and the client's call carry the choice as a number:
// 0 is OpenStreetMap's server, any other value MapQuest's.
inline NominatimServer ServerFromNumber(int nServer)
{
    return nServer == 0 ? NominatimServer::OpenStreetMap : NominatimServer::MapQuest;
}
inline int ServerNumber(NominatimServer server)
{
    return server == NominatimServer::OpenStreetMap ? 0 : 1;
}

struct NominatimServers {
    std::string strOsmBaseUrl = "https://nominatim.openstreetmap.org/";
    std::string strMapQuestBaseUrl = "https://open.mapquestapi.com/";
    // How long one lookup may take in all, whatever the server does.
    long nLookupDeadlineMs = 60000;

    std::string& BaseUrl(NominatimServer server)
    {
        return server == NominatimServer::OpenStreetMap ? strOsmBaseUrl : strMapQuestBaseUrl;
    }
};

}  // namespace jizdomat

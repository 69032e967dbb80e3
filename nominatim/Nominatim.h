// The Nominatim reverse-geocoding client: one blocking GET per lookup, the XML
// answer received into memory (no file that a killed run would leave behind)
// and parsed there with pugixml into a place record. Statuses are
// HRESULT-style; nothing is shown or logged. A lookup ends
// within the servers' deadline (ERROR_WINHTTP_TIMEOUT) however slowly the server
// answers, and an answer over kMaxAnswerBytes is refused (ERROR_FILE_TOO_LARGE).
//
// Contract with the caller: the session, once opened, serves every later lookup
// of the client (with the user agent of the first); ReverseGeocode opens a new
// connection and request each time and the caller closes both (CloseConnection)
// before the next lookup. Texts are UTF-8, exactly as the server sent them.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "http/HttpDownloader.h"
#include "http/HttpHandles.h"
#include "nominatim/NominatimAnswer.h"
#include "nominatim/NominatimServers.h"
#include "systemcalls/HResult.h"

namespace jizdomat {

struct CNominatimQuery {
    std::string m_strUserAgent;       // empty: "JizdomatMini/<version>"
    std::string m_strAcceptLanguage;  // sent when not empty
    std::int32_t m_nOsmType = 0;      // 0 by position; 1 node, 2 way, 3 relation by m_strOsmId
    std::string m_strOsmId;
    double m_dLatitude = 0.0;
    double m_dLongitude = 0.0;
    std::int32_t m_nZoom = 18;
    std::int32_t m_nAddressDetails = 1;
    std::string m_strEmail;  // sent when not empty
};

// The request path for a query on a server choice (0 OpenStreetMap, else
// MapQuest), relative to the server's base URL.
std::string NominatimRequestPath(const CNominatimQuery& query, int nServer);
// The URL a lookup on the choice asks, without its query: the base URL and
// the choice's own path. The place cache keeps answers under it, so two
// choices that share a base URL but ask different endpoints never mix.
std::string NominatimReverseUrl(const NominatimServers& servers, NominatimServer server);

// What a lookup that failed with ERROR_MOD_NOT_FOUND tells the user: the
// HTTP library cannot be opened, and why.
std::string NoHttpLibraryMessage();

class CNominatim {
public:
    static constexpr std::uint64_t kMaxAnswerBytes = 1 << 20;

    explicit CNominatim(NominatimServers servers = {});
    virtual ~CNominatim();
    CNominatim(const CNominatim&) = delete;
    CNominatim& operator=(const CNominatim&) = delete;

    virtual HRESULT OpenSession(const std::string& userAgent);
    virtual HRESULT Connect(int nServer);
    virtual HRESULT CreateRequest(const std::string& path);
    // The answer's bytes, as the server sent them.
    virtual HRESULT Download(std::string& answer);
    virtual HRESULT LoadDocument(pugi::xml_document& document, const std::string& answer);
    virtual void CloseConnection();
    virtual void CloseSession();

    // S_OK when the answer was parsed and its result holds an address (a
    // result without text is E_POINTER); on failure the place holds what the
    // lookup had written up to that point.
    HRESULT ReverseGeocode(const CNominatimQuery& query, CNominatimPlace& place, int nServer);

    // Asked while a lookup waits for its turn or its answer: true ends it at
    // once with ERROR_WINHTTP_OPERATION_CANCELLED. Set before the first lookup.
    void StopWhen(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }

    CHttpSession m_Session;
    CHttpConnection m_Connection;
    CSyncHttpDownloader m_Request;

private:
    NominatimServers m_servers;
    std::string m_strBaseUrl;  // of the current connection
    std::function<bool()> m_stopRequested;
};

}  // namespace jizdomat

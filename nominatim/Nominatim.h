// The Nominatim reverse-geocoding client: one blocking GET per lookup, the XML
// answer stored in a temporary file of its own, parsed with pugixml into a place
// record. Statuses are HRESULT-style; nothing is shown or logged. A lookup ends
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
#include <string>

#include "http/HResult.h"
#include "http/HttpDownloader.h"
#include "http/HttpHandles.h"
#include "nominatim/NominatimAnswer.h"
#include "nominatim/NominatimServers.h"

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
    virtual HRESULT Download(std::string& answerFile);
    virtual HRESULT LoadDocument(pugi::xml_document& document, const std::string& answerFile);
    virtual void CloseConnection();
    virtual void CloseSession();

    // S_OK when the answer was parsed; on failure the place holds what the
    // lookup had written up to that point.
    HRESULT ReverseGeocode(const CNominatimQuery& query, CNominatimPlace& place, int nServer);

    CHttpSession m_Session;
    CHttpConnection m_Connection;
    CSyncHttpDownloader m_Request;

private:
    NominatimServers m_servers;
    std::string m_strBaseUrl;  // of the current connection
};

}  // namespace jizdomat

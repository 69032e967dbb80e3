/*
 * Runs a reverse lookup as a chain of steps that stops at the first failed status: open the
 * session if needed, connect, build the path, prepare the request, download, parse the XML and
 * fill the place. Connecting records the base URL from which the download decides whether to wait
 * its turn, so it must come first. Errors raised while reading the XML become statuses before they
 * reach the caller.
 */
#include "nominatim/Nominatim.h"

#include <charconv>
#include <new>

#include "http/CurlLibrary.h"
#include "nominatim/NominatimAnswer.h"
#include "nominatim/RequestPacing.h"

namespace jizdomat {

namespace {

// Fixed notation with six decimals and a point, whatever the locale.
std::string SixDecimals(double value)
{
    char text[64];
    // The string ends where to_chars stopped, since it writes no terminator: 50.0755 gives
    // "50.075500".
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
    return std::string(text, end);
}

// Values that come from outside the program go into the query percent-encoded.
std::string QueryValue(const std::string& value)
{
    // Escaping keeps a value from ending its own parameter: "a&b" becomes "a%26b". libcurl
    // allocated the text, so it is copied and then given back through libcurl's own free.
    char* escaped = Curl().easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
    if (!escaped)
        throw std::bad_alloc();
    std::string text(escaped);
    Curl().free(escaped);
    return text;
}

const char* ReversePath(int nServer)
{
    return nServer == 0 ? "reverse" : "nominatim/v1/reverse";
}

}  // namespace

std::string NominatimReverseUrl(const NominatimServers& servers, NominatimServer server)
{
    std::string url = server == NominatimServer::OpenStreetMap ? servers.strOsmBaseUrl : servers.strMapQuestBaseUrl;
    // The path that follows has no leading slash, so the base must end in one.
    if (url.empty() || url.back() != '/')
        url += '/';
    return url + ReversePath(ServerNumber(server));
}

std::string NominatimRequestPath(const CNominatimQuery& query, int nServer)
{
    std::string path;
    path.reserve(1024);
    path += ReversePath(nServer);
    path += "?format=xml&zoom=" + std::to_string(query.m_nZoom) +
            "&addressdetails=" + std::to_string(query.m_nAddressDetails);
    if (!query.m_strAcceptLanguage.empty())
        path += "&accept-language=" + QueryValue(query.m_strAcceptLanguage);
    static const char* const kObjectLetters = "NWR";
    // An object type wins over the position: type 2 with id 123 gives "&osm_type=W&osm_id=123" and
    // no coordinates. A type outside 0 to 3 adds neither.
    if (query.m_nOsmType >= 1 && query.m_nOsmType <= 3)
        path += std::string("&osm_type=") + kObjectLetters[query.m_nOsmType - 1] +
                "&osm_id=" + QueryValue(query.m_strOsmId);
    else if (query.m_nOsmType == 0)
        path += "&lat=" + SixDecimals(query.m_dLatitude) + "&lon=" + SixDecimals(query.m_dLongitude);
    if (!query.m_strEmail.empty())
        path += "&email=" + QueryValue(query.m_strEmail);
    return path;
}

CNominatim::CNominatim(NominatimServers servers) : m_servers(std::move(servers))
{
    // A reverse-geocoding answer is a few kilobytes; a huge one is no answer.
    m_Request.m_nMaxAnswerBytes = kMaxAnswerBytes;
}

CNominatim::~CNominatim()
{
    // In a destructor these virtual calls reach this class's versions, not an override. The
    // request and the connection go before the session they were opened on.
    CloseConnection();
    CloseSession();
}

HRESULT CNominatim::OpenSession(const std::string& userAgent)
{
    if (m_Session.IsOpen())
        return S_OK;
    HRESULT hr = m_Session.Open(userAgent.empty() ? std::string("JizdomatMini/" JM_VERSION) : userAgent);
    if (Failed(hr))
        return hr;
    // The session gets its check only here, on opening; a function set later is still asked in
    // Download before sending, but does not reach the session.
    if (m_stopRequested) {
        hr = m_Session.SetStopCheck(m_stopRequested);
        if (Failed(hr))
            return hr;
    }
    return m_Session.SetTotalTimeout(m_servers.nLookupDeadlineMs);
}

std::string NoHttpLibraryMessage()
{
    return "libcurl cannot be opened (" + CurlOpenError() + "): no server can be asked, the places are \"?\".";
}

HRESULT CNominatim::Connect(int nServer)
{
    m_strBaseUrl = nServer == 0 ? m_servers.strOsmBaseUrl : m_servers.strMapQuestBaseUrl;
    return m_Connection.Open(m_Session, m_strBaseUrl);
}

HRESULT CNominatim::CreateRequest(const std::string& path)
{
    // The answer goes into memory: a file would outlive a run that is killed.
    m_Request.m_strFileToDownloadInto.clear();
    m_Request.m_arrResponse.clear();
    const HRESULT hr = m_Request.Initialize(m_Connection, path);
    if (Failed(hr))
        m_Request.ReleaseResources();
    return hr;
}

HRESULT CNominatim::Download(std::string& answer)
{
    answer.clear();
    const bool paced = IsPublicOsmServer(m_strBaseUrl);
    if (paced)
        PublicOsmPacer().WaitForTurn();
    // A stop asked for during the wait is noticed here, before anything is sent.
    if (m_stopRequested && m_stopRequested())
        return HResultFromError(ERROR_WINHTTP_OPERATION_CANCELLED);
    // Taken before sending, so the gap runs from one start to the next: with a gap of one second,
    // a request that took 0.4 s leaves 0.6 s to wait.
    const auto sentAt = RequestPacer::Clock::now();
    const HRESULT hr = m_Request.SendRequestSync();
    m_Request.ReleaseResources();
    if (paced && RequestReachedServer(hr))
        PublicOsmPacer().CountRequest(sentAt);
    if (Succeeded(hr)) {
        try {
            answer.assign(m_Request.m_arrResponse.begin(), m_Request.m_arrResponse.end());
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    m_Request.m_arrResponse.clear();
    return hr;
}

HRESULT CNominatim::LoadDocument(pugi::xml_document& document, const std::string& answer)
{
    pugi::xml_parse_result loaded;
    try {
        // load_buffer parses a copy, so the answer stays unchanged. Text that pugixml cannot
        // parse, an empty one included, ends as ERROR_FILE_CORRUPT.
        loaded = document.load_buffer(answer.data(), answer.size());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return loaded ? S_OK : HResultFromError(ERROR_FILE_CORRUPT);
}

void CNominatim::CloseConnection()
{
    m_Request.Close();
    m_Connection.Close();
}

void CNominatim::CloseSession()
{
    m_Session.Close();
}

HRESULT CNominatim::ReverseGeocode(const CNominatimQuery& query, CNominatimPlace& place, int nServer)
{
    HRESULT hr = OpenSession(query.m_strUserAgent);
    if (Failed(hr))
        return hr;
    hr = Connect(nServer);
    if (Failed(hr))
        return hr;
    std::string path;
    try {
        // QueryValue throws bad_alloc when libcurl gives no escaped text, so the path is built
        // inside the try.
        path = NominatimRequestPath(query, nServer);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    hr = CreateRequest(path);
    if (Failed(hr))
        return hr;
    std::string answer;
    hr = Download(answer);
    if (Failed(hr))
        return hr;
    pugi::xml_document document;
    hr = LoadDocument(document, answer);
    if (Failed(hr))
        return hr;
    try {
        // A path that matches nothing gives a null node, not an exception; Parse then raises
        // XmlError with E_POINTER, so an answer without a result or without addressparts is a
        // failed lookup.
        const pugi::xml_node result = document.select_node("reversegeocode/result").node();
        const pugi::xml_node parts = document.select_node("reversegeocode/addressparts").node();
        place.Parse(result, parts);
    } catch (const XmlError& error) {
        return error.Status();
    } catch (const pugi::xpath_exception&) {
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A result without text gives no address: a failed lookup like one
    // without a result, so that it is neither shown nor kept.
    if (place.m_strDisplayName.find_first_not_of(" \t\r\n") == std::string::npos)
        return E_POINTER;
    return S_OK;
}

}  // namespace jizdomat

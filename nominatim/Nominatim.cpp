#include "nominatim/Nominatim.h"

#include <curl/curl.h>
#include <unistd.h>

#include <charconv>
#include <new>

#include "nominatim/AnswerFile.h"
#include "nominatim/NominatimAnswer.h"
#include "nominatim/RequestPacing.h"

namespace jizdomat {

namespace {

// Fixed notation with six decimals and a point, whatever the locale.
std::string SixDecimals(double value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
    return std::string(text, end);
}

// Values that come from outside the program go into the query percent-encoded.
std::string QueryValue(const std::string& value)
{
    char* escaped = curl_easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
    if (!escaped)
        throw std::bad_alloc();
    std::string text(escaped);
    curl_free(escaped);
    return text;
}

}  // namespace

std::string NominatimRequestPath(const CNominatimQuery& query, int nServer)
{
    std::string path;
    path.reserve(1024);
    path += nServer == 0 ? "reverse" : "nominatim/v1/reverse";
    path += "?format=xml&zoom=" + std::to_string(query.m_nZoom) +
            "&addressdetails=" + std::to_string(query.m_nAddressDetails);
    if (!query.m_strAcceptLanguage.empty())
        path += "&accept-language=" + QueryValue(query.m_strAcceptLanguage);
    static const char* const kObjectLetters = "NWR";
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
    CloseConnection();
    CloseSession();
}

HRESULT CNominatim::OpenSession(const std::string& userAgent)
{
    if (m_Session.IsOpen())
        return S_OK;
    const HRESULT hr = m_Session.Open(userAgent.empty() ? std::string("JizdomatMini/" JM_VERSION) : userAgent);
    if (Failed(hr))
        return hr;
    return m_Session.SetTotalTimeout(m_servers.nLookupDeadlineMs);
}

HRESULT CNominatim::Connect(int nServer)
{
    m_strBaseUrl = nServer == 0 ? m_servers.strOsmBaseUrl : m_servers.strMapQuestBaseUrl;
    return m_Connection.Open(m_Session, m_strBaseUrl);
}

HRESULT CNominatim::CreateRequest(const std::string& path)
{
    std::string answerFile;
    HRESULT hr = CreateAnswerFile(answerFile);
    if (Failed(hr))
        return hr;
    m_Request.m_strFileToDownloadInto = answerFile;
    hr = m_Request.Initialize(m_Connection, path);
    if (Failed(hr)) {
        m_Request.ReleaseResources();
        ::unlink(answerFile.c_str());
    }
    return hr;
}

HRESULT CNominatim::Download(std::string& answerFile)
{
    answerFile = m_Request.m_strFileToDownloadInto;
    const bool paced = IsPublicOsmServer(m_strBaseUrl);
    if (paced)
        PublicOsmPacer().WaitForTurn();
    const auto sentAt = RequestPacer::Clock::now();
    const HRESULT hr = m_Request.SendRequestSync();
    m_Request.ReleaseResources();
    if (paced && RequestReachedServer(hr))
        PublicOsmPacer().CountRequest(sentAt);
    return hr;
}

HRESULT CNominatim::LoadDocument(pugi::xml_document& document, const std::string& answerFile)
{
    pugi::xml_parse_result loaded;
    HRESULT hr = S_OK;
    try {
        loaded = document.load_file(answerFile.c_str());
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    ::unlink(answerFile.c_str());
    if (Failed(hr))
        return hr;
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
        path = NominatimRequestPath(query, nServer);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    hr = CreateRequest(path);
    if (Failed(hr))
        return hr;
    std::string answerFile;
    hr = Download(answerFile);
    if (Failed(hr))
        return hr;
    pugi::xml_document document;
    hr = LoadDocument(document, answerFile);
    if (Failed(hr))
        return hr;
    try {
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
    return S_OK;
}

}  // namespace jizdomat

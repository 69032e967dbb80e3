/*
 * Spaces out requests to the public server by remembering when the latest one was sent. Callers
 * wait, send and then count the request; the remembered time is guarded by a mutex.
 */
#include "nominatim/RequestPacing.h"

#include <strings.h>

#include <thread>

#include "http/CurlLibrary.h"

namespace jizdomat {

bool IsPublicOsmServer(const std::string& baseUrl)
{
    CURLU* url = Curl().url();
    if (!url)
        return false;
    char* host = nullptr;
    bool paced = false;
    // Only the host is compared, ignoring case, so a port or path makes no difference; a URL that
    // cannot be parsed is not paced.
    if (Curl().url_set(url, CURLUPART_URL, baseUrl.c_str(), 0) == CURLUE_OK &&
        Curl().url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK)
        paced = strcasecmp(host, "nominatim.openstreetmap.org") == 0;
    Curl().free(host);
    Curl().url_cleanup(url);
    return paced;
}

bool RequestReachedServer(HRESULT status)
{
    return status != HResultFromError(ERROR_WINHTTP_NAME_NOT_RESOLVED) &&
           status != HResultFromError(ERROR_WINHTTP_CANNOT_CONNECT);
}

void RequestPacer::WaitForTurn()
{
    if (const std::optional<Clock::time_point> next = NextTurn())
        std::this_thread::sleep_until(*next);
}

void RequestPacer::CountRequest(Clock::time_point sentAt)
{
    std::lock_guard lock(m_mutex);
    // Requests may be counted out of order, so an earlier start never replaces a later one.
    if (!m_last || sentAt > *m_last)
        m_last = sentAt;
}

std::optional<RequestPacer::Clock::time_point> RequestPacer::NextTurn()
{
    std::lock_guard lock(m_mutex);
    if (!m_last || Clock::now() >= *m_last + m_gap)
        return std::nullopt;
    // With the last request sent at 10.0 s and a gap of one second, this gives 11.0 s.
    return *m_last + m_gap;
}

RequestPacer& PublicOsmPacer()
{
    static RequestPacer pacer(std::chrono::seconds(1));
    return pacer;
}

}  // namespace jizdomat

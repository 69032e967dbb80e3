/*
 * Recognises the public server by the host of a base URL and spaces out requests by making callers
 * wait for their turn.
 */
#include "geocoding/RequestPacing.h"

#include <curl/curl.h>
#include <strings.h>

#include <thread>

namespace jizdomat {

bool IsPublicOsmServer(const std::string& baseUrl)
{
    CURLU* url = curl_url();
    if (!url)
        return false;
    // Stays null when parsing fails, which curl_free accepts.
    char* host = nullptr;
    bool paced = false;
    if (curl_url_set(url, CURLUPART_URL, baseUrl.c_str(), 0) == CURLUE_OK
        && curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK)
        paced = strcasecmp(host, "nominatim.openstreetmap.org") == 0;
    curl_free(host);
    curl_url_cleanup(url);
    return paced;
}

void RequestPacer::WaitForTurn()
{
    // Held through the sleep, so waiting threads go one by one. With a gap of 1000 ms, a call 300
    // ms after the last turn sleeps 700 ms.
    std::lock_guard lock(m_mutex);
    if (m_last) {
        const auto next = *m_last + m_gap;
        if (std::chrono::steady_clock::now() < next)
            std::this_thread::sleep_until(next);
    }
    m_last = std::chrono::steady_clock::now();
}

RequestPacer& PublicOsmPacer()
{
    static RequestPacer pacer(std::chrono::seconds(1));
    return pacer;
}

}  // namespace jizdomat

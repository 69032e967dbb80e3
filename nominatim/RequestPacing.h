// The public OpenStreetMap Nominatim server asks each application for at most
// one request a second; a server that the user names is not paced. Only
// requests that reached the server count: a lookup that failed before it could
// connect (no network, no name resolution, connection refused) holds back none.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "systemcalls/HResult.h"

namespace jizdomat {

// True when the base URL's host is the public OpenStreetMap Nominatim host.
bool IsPublicOsmServer(const std::string& baseUrl);

// False for the transfer statuses of a request that never left this computer:
// the name did not resolve or no connection was made. Everything else (an
// answer, a time-out, a broken transfer) may have reached the server.
bool RequestReachedServer(HRESULT status);

class RequestPacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit RequestPacer(std::chrono::milliseconds gap) : m_gap(gap) { }
    // Waits until the gap since the last counted request has passed.
    void WaitForTurn();
    // A request sent at `sentAt` reached the server: the next one waits for it.
    void CountRequest(Clock::time_point sentAt);
    // When the next request may go; nothing when it may go at once.
    std::optional<Clock::time_point> NextTurn();

private:
    std::chrono::milliseconds m_gap;
    std::mutex m_mutex;
    std::optional<Clock::time_point> m_last;
};

// One pacer for the whole process, so that every client's lookups count.
RequestPacer& PublicOsmPacer();

}  // namespace jizdomat

// The public OpenStreetMap Nominatim server asks each application for at most
// one request a second; a server that the user names is not paced.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace jizdomat {

// True when the base URL's host is the public OpenStreetMap Nominatim host.
bool IsPublicOsmServer(const std::string& baseUrl);

class RequestPacer {
public:
    explicit RequestPacer(std::chrono::milliseconds gap) : m_gap(gap) {}
    // Waits until the gap since the previous turn has passed, then takes the turn.
    void WaitForTurn();

private:
    std::chrono::milliseconds m_gap;
    std::mutex m_mutex;
    std::optional<std::chrono::steady_clock::time_point> m_last;
};

// One pacer for the whole process, so that every client's lookups count.
RequestPacer& PublicOsmPacer();

}  // namespace jizdomat

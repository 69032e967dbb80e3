// A loopback HTTP server (127.0.0.1, a port of its own) that answers each
// request the way a test tells it: a good Nominatim answer, or one of the ways
// a server can fail a client. It serves from its own threads and stops when it
// is destroyed; a connection it holds open never outlives it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jizdomat::testing {

enum class Answer {
    Good,         // a complete, valid Nominatim answer
    ResetMidway,  // half of the announced body, then a TCP reset
    Drip,         // the head, then two bytes of the body a second: never a stall
    Silent,       // accepts and reads the request, never answers
    Huge,         // a 50 MB body that is no valid answer
    HugeUnannounced,  // the same without a Content-Length, ended by closing the connection
    AnnouncesGigabyte,  // a head that announces 1 GB, then a few bytes and silence
};

class MisbehavingServer {
public:
    // plan gives the answer to the request of each number (0, 1, ...).
    explicit MisbehavingServer(std::function<Answer(int request)> plan);
    ~MisbehavingServer();
    MisbehavingServer(const MisbehavingServer&) = delete;
    MisbehavingServer& operator=(const MisbehavingServer&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_nPort) + "/"; }
    int Requests() const { return m_nRequests; }
    // The good answer's display name, for the request of that number.
    static std::string PlaceName(int request);

private:
    void AcceptLoop();
    void Serve(int fd);
    bool WaitReadable(int fd, int milliseconds) const;
    bool ReadRequest(int fd, std::string& pending);
    bool SendAll(int fd, const std::string& bytes);

    std::function<Answer(int)> m_plan;
    int m_listen = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nRequests{0};
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

}  // namespace jizdomat::testing

// A test HTTP server on 127.0.0.1 at a port the system picks (cpp-httplib).
// A test either gives it routes of its own, or a plan that answers each
// request as a Nominatim server would, or in one of the ways a server can fail
// a client (reset, drip, silence, a flood). It keeps every request it is sent
// (also those that no route answers) and stops when its owner ends, or by
// itself after a minute should the owner hang; a connection it holds open
// never outlives it.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jizdomat::test {

struct SeenRequest {
    std::string method;
    std::string target;  // as the request line gave it
    httplib::Headers headers;
    int nRemotePort = 0;  // one per TCP connection of the client

    std::string Header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// How the planned server answers one request.
enum class Answer {
    Good,               // a complete, valid Nominatim answer naming PlaceName(request)
    ResetMidway,        // half of the announced body, then a TCP reset
    Drip,               // the head, then two bytes of the body a second: never a stall
    Silent,             // reads the request, never answers
    Huge,               // a 50 MB body that is no valid answer
    HugeUnannounced,    // the same without a Content-Length (chunked)
    AnnouncesGigabyte,  // a head that announces 1 GB, then a few bytes and silence
};

class LoopbackServer {
public:
    explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes);
    // Every GET is answered as plan(n) says, n counting the requests from 0.
    explicit LoopbackServer(std::function<Answer(int request)> plan);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_nPort; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_nPort) + "/"; }
    std::vector<SeenRequest> Requests();
    // Waits until the server has been sent `count` requests in all (a client
    // has reached it); false when it stopped by itself first.
    bool WaitForRequests(std::size_t count);

    // The display name of the good answer to the request of that number.
    static std::string PlaceName(int request);

private:
    void Start(const std::function<void(httplib::Server&)>& routes);
    void AnswerAsPlanned(const httplib::Request& request, httplib::Response& response);
    // Waits up to `time` for the server to end; true when it has.
    bool WaitForEnd(std::chrono::milliseconds time);

    httplib::Server m_server;
    int m_nPort = 0;
    std::function<Answer(int)> m_plan;
    std::atomic<int> m_nPlanned{0};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_bEnded = false;
    std::condition_variable m_requestSeen;
    bool m_bGaveUp = false;  // the owner hung: the server stopped by itself
    std::vector<SeenRequest> m_requests;
    std::thread m_thread;
    std::thread m_watchdog;
};

}  // namespace jizdomat::test

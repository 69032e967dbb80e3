// A test HTTP server on 127.0.0.1 at a port the system picks. It keeps every
// request it is sent (also those that no route answers) and stops when its
// owner ends, or by itself after a minute should the owner hang.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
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

class LoopbackServer {
public:
    explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes)
    {
        // Connections stay open for a whole run of requests, but an idle one
        // does not hold up the end of a test for long.
        m_server.set_keep_alive_max_count(100000);
        m_server.set_keep_alive_timeout(1);
        m_server.set_tcp_nodelay(true);
        m_server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(m_mutex);
            m_requests.push_back({req.method, req.target, req.headers, req.remote_port});
            return httplib::Server::HandlerResponse::Unhandled;
        });
        routes(m_server);
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // A stop() before the server runs is lost and would leave the
        // destructor waiting for ever; so the constructor waits for it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_watchdog = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_ended.wait_for(lock, std::chrono::minutes(1), [this] { return m_bEnded; }))
                m_server.stop();
        });
    }

    ~LoopbackServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_bEnded = true;
        }
        m_ended.notify_all();
        m_watchdog.join();
        m_server.stop();
        m_thread.join();
    }

    int Port() const { return m_nPort; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_nPort) + "/"; }

    std::vector<SeenRequest> Requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    httplib::Server m_server;
    int m_nPort = 0;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_bEnded = false;
    std::vector<SeenRequest> m_requests;
    std::thread m_thread;
    std::thread m_watchdog;
};

}  // namespace jizdomat::test

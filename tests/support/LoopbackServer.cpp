#include "tests/support/LoopbackServer.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <algorithm>

namespace jizdomat::test {

namespace {

// 50 MiB, that is 52,428,800 bytes.
constexpr std::size_t kHugeBody = 50u << 20;

// The bytes of a huge answer from `offset` on: an answer's start, then filler.
std::string HugeChunk(std::size_t offset)
{
    // Built once and copied for each chunk. The XML is never closed, so a huge answer is not a
    // complete document however much of it is read.
    static const std::string filler(1u << 16, 'x');
    return offset == 0 ? std::string("<?xml version=\"1.0\"?><reversegeocode><result place_id=\"1\">") : filler;
}

// The text depends on the number alone, so building it again for each chunk gives the same bytes
// and the announced size stays right.
std::string GoodBody(int request)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<reversegeocode><result place_id=\"1\" osm_type=\"way\" "
           "osm_id=\"2\">" +
           LoopbackServer::PlaceName(request) +
           "</result><addressparts><city>Brno</city><country_code>cz</country_code></addressparts>"
           "</reversegeocode>";
}

// Ports are stored in network byte order. Any family but IPv4 gives -1, which equals no port.
int PortOf(const sockaddr_storage& address)
{
    return address.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port) : -1;
}

// cpp-httplib hands a handler no socket, and closes a connection in order; a
// reset needs the socket. It is the one whose ends are our port and the
// client's.
int FindConnection(int localPort, int remotePort)
{
    // Starts after the three standard streams. A descriptor that is closed or no socket fails
    // getsockname and is passed over. Both ends are compared because a client in the same process
    // has a socket with the same two ports the other way round.
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_storage local{}, remote{};
        socklen_t localSize = sizeof local, remoteSize = sizeof remote;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) == 0 && PortOf(local) == localPort &&
            PortOf(remote) == remotePort)
            return fd;
    }
    return -1;
}

// Disconnecting a TCP socket (connect to AF_UNSPEC) sends the client a reset
// at once; the server's later close of the descriptor is then harmless.
void Reset(int fd)
{
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    ::connect(fd, &unspecified, sizeof unspecified);
}

}  // namespace

std::string LoopbackServer::PlaceName(int request)
{
    return "Náměstí Svobody " + std::to_string(request) + ", Brno";
}

LoopbackServer::LoopbackServer(const std::function<void(httplib::Server&)>& routes)
{
    Start(routes);
}

LoopbackServer::LoopbackServer(std::function<Answer(int)> plan) : m_plan(std::move(plan))
{
    // The pattern takes every GET path. The handler keeps `this`, so the object must outlive the
    // server's threads, which the destructor sees to by joining them.
    Start([this](httplib::Server& server) {
        server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            AnswerAsPlanned(request, response);
        });
    });
}

void LoopbackServer::Start(const std::function<void(httplib::Server&)>& routes)
{
    // Connections stay open for a whole run of requests, but an idle one
    // does not hold up the end of a test for long.
    m_server.set_keep_alive_max_count(100000);
    m_server.set_keep_alive_timeout(1);
    // Sends small writes at once, which matters for the answer of two bytes at a time.
    m_server.set_tcp_nodelay(true);
    m_server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        {
            std::lock_guard lock(m_mutex);
            // Recorded before routing, so a request that no route matches counts as well;
            // Unhandled then lets the routing go on.
            m_requests.push_back({req.method, req.target, req.headers, req.remote_port});
        }
        m_requestSeen.notify_all();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    routes(m_server);
    // The system picks a free port. Binding before the thread starts means that the port is known
    // when the constructor returns.
    m_nPort = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // A stop() before the server runs is lost and would leave the
    // destructor waiting for ever; so the constructor waits for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // If the destructor has not begun within a minute, this wakes the waiters in WaitForRequests,
    // which then return with what has arrived, and stops the server.
    m_watchdog = std::thread([this] {
        if (!WaitForEnd(std::chrono::minutes(1))) {
            {
                std::lock_guard lock(m_mutex);
                m_bGaveUp = true;
            }
            m_requestSeen.notify_all();
            m_server.stop();
        }
    });
}

LoopbackServer::~LoopbackServer()
{
    {
        // The flag has to come first: it releases the watchdog and the answers waiting in
        // WaitForEnd. Otherwise the joins below would last until their timeouts had run out.
        std::lock_guard lock(m_mutex);
        m_bEnded = true;
    }
    m_ended.notify_all();
    m_watchdog.join();
    m_server.stop();
    m_thread.join();
}

std::vector<SeenRequest> LoopbackServer::Requests()
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool LoopbackServer::WaitForRequests(std::size_t count)
{
    std::unique_lock lock(m_mutex);
    // There is no timeout of its own here; m_bGaveUp ends the wait, and the result is then false
    // if too few requests came.
    m_requestSeen.wait(lock, [this, count] { return m_requests.size() >= count || m_bGaveUp; });
    return m_requests.size() >= count;
}

bool LoopbackServer::WaitForEnd(std::chrono::milliseconds time)
{
    std::unique_lock lock(m_mutex);
    // True once the destructor has begun, even if that was before the call; false when the time
    // runs out.
    return m_ended.wait_for(lock, time, [this] { return m_bEnded; });
}

void LoopbackServer::AnswerAsPlanned(const httplib::Request& request, httplib::Response& response)
{
    // Numbers start at 0 and also choose the place name, so the second request answered with Good
    // gets PlaceName(1).
    const int number = m_nPlanned++;
    const char* const xml = "text/xml; charset=UTF-8";
    switch (m_plan(number)) {
    case Answer::Good:
        response.set_content(GoodBody(number), xml);
        return;
    case Answer::ResetMidway: {
        // Copied, because the provider runs after this handler has returned.
        const int remotePort = request.remote_port;
        response.set_content_provider(GoodBody(number).size(), xml,
                                      [this, number, remotePort](std::size_t, std::size_t, httplib::DataSink& sink) {
                                          const std::string body = GoodBody(number);
                                          // The full size was announced, so after half of the body
                                          // and the reset the client knows that the answer is
                                          // incomplete.
                                          sink.write(body.data(), body.size() / 2);
                                          const int fd = FindConnection(m_nPort, remotePort);
                                          if (fd >= 0)
                                              Reset(fd);
                                          return false;
                                      });
        return;
    }
    case Answer::Drip:
        response.set_content_provider(
            GoodBody(number).size(), xml, [this, number](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The wait is also the pause between pieces: two bytes a second, so 200 bytes
                // would take 100 seconds.
                if (WaitForEnd(std::chrono::seconds(1)))
                    return false;
                const std::string body = GoodBody(number);
                // `offset` counts the bytes already sent; min keeps the last piece within the body
                // when one byte is left.
                return sink.write(body.data() + offset, std::min<std::size_t>(2, body.size() - offset));
            });
        return;
    case Answer::Silent:
        // Holds the connection until the server ends; the client gives up first.
        WaitForEnd(std::chrono::minutes(1));
        return;
    case Answer::Huge:
        response.set_content_provider(kHugeBody, xml,
                                      [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          std::string chunk = HugeChunk(offset);
                                          // Cuts the chunk to what is left of the announced size.
                                          chunk.resize(std::min(chunk.size(), length));
                                          return sink.write(chunk.data(), chunk.size());
                                      });
        return;
    case Answer::HugeUnannounced:
        // Chunked, so no length is announced and the client learns the size only by reading.
        response.set_chunked_content_provider(xml, [](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= kHugeBody) {
                sink.done();
                return true;
            }
            std::string chunk = HugeChunk(offset);
            chunk.resize(std::min(chunk.size(), kHugeBody - offset));
            return sink.write(chunk.data(), chunk.size());
        });
        return;
    case Answer::AnnouncesGigabyte:
        response.set_content_provider(std::size_t{1} << 30, xml,
                                      [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          // The first call sends the 21 bytes of the XML
                                          // declaration out of the 1,073,741,824 announced; the
                                          // next one sends nothing and waits for the end.
                                          if (offset > 0) {
                                              WaitForEnd(std::chrono::minutes(1));
                                              return false;
                                          }
                                          return sink.write("<?xml version=\"1.0\"?>", 21);
                                      });
        return;
    }
}

}  // namespace jizdomat::test

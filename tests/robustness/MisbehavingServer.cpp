/*
 * Answers HTTP requests on a loopback port with the good or faulty answer that a plan names for
 * each request number. The constructor binds the port and starts the accept thread, which gives
 * each connection a thread of its own that reads a request head, answers it and reads the next.
 * The request counter is shared by the connections, so numbers run on across them and the plan can
 * be called from several threads at once. Waits for input are short polls that look at the stop
 * flag in between; the destructor sets that flag and then joins the threads.
 */
#include "MisbehavingServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace jizdomat::testing {

namespace {

// The longest one wait for input lasts before m_bStop is looked at again.
constexpr int kPollMs = 50;
constexpr std::size_t kHugeBody = 50u << 20;

// The request's number is part of the name, so a test can tell which request an answer belongs to.
std::string GoodBody(int request)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<reversegeocode><result place_id=\"1\" osm_type=\"way\" "
           "osm_id=\"2\">" +
           MisbehavingServer::PlaceName(request) +
           "</result><addressparts><city>Brno</city><country_code>cz</country_code></addressparts>"
           "</reversegeocode>";
}

// The length is only what is announced; some answers send fewer bytes on purpose. It counts bytes,
// not letters, which matters for the accented name.
std::string Head(std::size_t length)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=UTF-8\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

}  // namespace

std::string MisbehavingServer::PlaceName(int request)
{
    return "Náměstí Svobody " + std::to_string(request) + ", Brno";
}

MisbehavingServer::MisbehavingServer(std::function<Answer(int)> plan) : m_plan(std::move(plan))
{
    // sin_port stays 0, so the system picks a free port and getsockname reads back which one. The
    // accept thread starts last, when the socket is listening.
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(m_listen, 16) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("the loopback server cannot listen");
    }
    m_nPort = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

MisbehavingServer::~MisbehavingServer()
{
    m_bStop = true;
    // The acceptor is joined first: after that nothing adds to m_threads, so the loop can walk it
    // without the lock.
    m_acceptor.join();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    close(m_listen);
}

// False on a timeout and on a poll error alike. A hang-up counts as readable, so the recv that
// follows reports the end of the connection.
bool MisbehavingServer::WaitReadable(int fd, int milliseconds) const
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, milliseconds) > 0;
}

void MisbehavingServer::AcceptLoop()
{
    while (!m_bStop) {
        if (!WaitReadable(m_listen, kPollMs)) {
            continue;
        }
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            std::lock_guard lock(m_mutex);
            // The new thread owns fd and closes it once Serve returns, so Serve itself just
            // returns to end a connection.
            m_threads.emplace_back([this, fd] {
                Serve(fd);
                close(fd);
            });
        }
    }
}

// Reads up to the blank line that ends a request's head; false when the client
// went away or the server is stopping.
bool MisbehavingServer::ReadRequest(int fd, std::string& pending)
{
    while (pending.find("\r\n\r\n") == std::string::npos) {
        if (m_bStop) {
            return false;
        }
        if (!WaitReadable(fd, kPollMs)) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    // Bytes after the blank line stay in pending as the start of the next request. Requests must
    // therefore have no body, which would be taken for the next head.
    pending.erase(0, pending.find("\r\n\r\n") + 4);
    return true;
}

bool MisbehavingServer::SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size() && !m_bStop) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return instead of a SIGPIPE that would end the test
        // process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return sent == bytes.size();
}

void MisbehavingServer::Serve(int fd)
{
    std::string pending;
    while (ReadRequest(fd, pending)) {
        // The atomic increment gives each request its own number even when connections run side by
        // side.
        const int request = m_nRequests++;
        switch (m_plan(request)) {
        case Answer::Good: {
            const std::string body = GoodBody(request);
            if (!SendAll(fd, Head(body.size()) + body)) {
                return;
            }
            // Leaving the switch keeps the connection open for another request; the cases that
            // return close it.
            break;
        }
        case Answer::ResetMidway: {
            const std::string body = GoodBody(request);
            SendAll(fd, Head(body.size()) + body.substr(0, body.size() / 2));
            const linger reset{1, 0};  // closing now sends a reset, not an orderly end
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            return;
        }
        case Answer::Drip: {
            const std::string body = GoodBody(request);
            if (!SendAll(fd, Head(body.size()))) {
                return;
            }
            for (std::size_t at = 0; at < body.size(); at += 2) {
                // Twenty sleeps of 50 ms make the second before each two bytes, and a stop cuts it
                // short.
                for (int waited = 0; waited < 1000 && !m_bStop; waited += kPollMs) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
                }
                if (!SendAll(fd, body.substr(at, 2))) {
                    return;
                }
            }
            break;
        }
        case Answer::Silent: {
            // Hold the connection until the client gives up or the server stops.
            char buffer[4096];
            while (!m_bStop) {
                // Whatever else the client sends is read and dropped; 0 or less from recv means it
                // has gone.
                if (WaitReadable(fd, kPollMs) && recv(fd, buffer, sizeof buffer, 0) <= 0) {
                    return;
                }
            }
            return;
        }
        case Answer::Huge: {
            std::string body = "<?xml version=\"1.0\"?><reversegeocode><result place_id=\"1\">";
            // Filled up to 50 << 20 = 52,428,800 bytes with the elements left open, so the length
            // is true but the XML is not well formed.
            body.resize(kHugeBody, 'x');
            if (!SendAll(fd, Head(body.size()) + body)) {
                return;
            }
            break;
        }
        case Answer::HugeUnannounced: {
            std::string body = "<?xml version=\"1.0\"?><reversegeocode><result place_id=\"1\">";
            body.resize(kHugeBody, 'x');
            // With no length given, the client can find the end only when the connection closes,
            // so this case has to return.
            SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + body);
            return;
        }
        case Answer::AnnouncesGigabyte: {
            // Announces 1 << 30 bytes but sends just the XML declaration, then holds the
            // connection, so a client that waits for the rest waits in vain.
            SendAll(fd, Head(std::size_t{1} << 30) + "<?xml version=\"1.0\"?>");
            char buffer[4096];
            while (!m_bStop) {
                if (WaitReadable(fd, kPollMs) && recv(fd, buffer, sizeof buffer, 0) <= 0) {
                    return;
                }
            }
            return;
        }
        }
    }
}

}  // namespace jizdomat::testing

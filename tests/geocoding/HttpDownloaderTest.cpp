// The download layer against a loopback server: every answer status, the
// challenges, resuming, uploads, the rate limit and the non-blocking transfer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "http/HttpDownloader.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace jizdomat {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;

// In an HRESULT 0x8007 marks a Win32 error and the low half is its code: 0x2F79 is 12153 and
// 0x2EEF below is 12015, both from WinHTTP's range. The transport test builds its expected values
// from such codes with HResultFromError.
constexpr HRESULT kInvalidHeader = static_cast<HRESULT>(0x80072F79u);
constexpr HRESULT kLoginFailure = static_cast<HRESULT>(0x80072EEFu);
constexpr const char* kServerCredentials = "Basic dXNlcjpwdw==";  // user:pw
constexpr const char* kProxyCredentials = "Basic cHVzZXI6cHB3";   // puser:ppw

// Status and header have to match: 401 goes with WWW-Authenticate, 407 with Proxy-Authenticate.
// Basic is the one scheme offered. The void result lets a handler leave with "return
// Challenge(...)" before it sets any content.
void Challenge(httplib::Response& res, int status, const char* header)
{
    res.status = status;
    res.set_header(header, "Basic realm=\"test\"");
}

// The request counts in the test tables follow from these handlers, so a change here may need new
// numbers there. The handlers keep no state between requests, which is why one server can serve a
// whole table of cases.
void AddRoutes(httplib::Server& server)
{
    server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    // Answers 206 although the client asked for no range; the download is expected to count that
    // as a success too.
    server.Get("/partial", [](const httplib::Request&, httplib::Response& res) {
        res.status = 206;
        res.set_content("tail", "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("failure page", "text/plain");
    });
    // Each request is judged by its own header alone, so a client without the login gets 401
    // however often it asks.
    server.Get("/auth", [](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") != kServerCredentials)
            return Challenge(res, 401, "WWW-Authenticate");
        res.set_content("secret", "text/plain");
    });
    // The target is a path, so a client that follows it comes back to this server and adds a
    // second request to the count.
    server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    // Port 9 is closed: followed, this redirect would end in "cannot connect".
    server.Get("/to-ftp",
               [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1:9/ok"); });
    // A chunked answer carries no Content-Length. The body comes in two writes that the client has
    // to join to "one,two", and the test expects the length to be reported as unknown.
    server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            sink.write("one,", 4);
            sink.write("two", 3);
            sink.done();
            return true;
        });
    });
    // 40000 bytes do not fit in one receive chunk: at 8096 bytes at most, the body takes at least
    // five pieces.
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(40000, 'x'), "application/octet-stream");
    });
    server.Get("/range", [](const httplib::Request&, httplib::Response& res) {
        // The server cuts the asked range out of the whole and answers 206.
        res.set_content("HELLOWORLD", "text/plain");
    });
    // The sleep outlasts the timeouts set in TransportFailuresCarryWinHttpNumbers, so the client
    // gives up before "late" is sent.
    server.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        res.set_content("late", "text/plain");
    });
    server.Put("/upload", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.body, "text/plain");  // echoed, so that the test sees what came
    });
}

// A proxy that answers by itself: it asks for its own credentials first, then
// for the server's, then gives the page.
void AddProxyRoutes(httplib::Server& server)
{
    // A request to a proxy for a plain HTTP page names the whole URL, not just the path. The
    // pattern therefore takes anything, and the check for /auth below searches the target for it.
    server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
        // Nothing is remembered from an earlier request, so the one that finally gets the page
        // must carry both logins at once when the target is /auth. A client that dropped the proxy
        // login while answering the 401 would be sent back to 407.
        if (req.get_header_value("Proxy-Authorization") != kProxyCredentials)
            return Challenge(res, 407, "Proxy-Authenticate");
        if (req.target.find("/auth") != std::string::npos &&
            req.get_header_value("Authorization") != kServerCredentials)
            return Challenge(res, 401, "WWW-Authenticate");
        res.set_content("through the proxy", "text/plain");
    });
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Finds a port where a connection is refused. The port in the zeroed address is 0, which makes the
// kernel choose a free one; getsockname then tells which. The socket never listens and is closed
// before the number is used.
int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The kernel fills in the port in network byte order.
    return ntohs(address.sin_port);
}

// Google Test builds a new fixture for each test, so a setting made on the session, such as the
// short timeouts, does not reach the next test. If the session does not open, the fatal failure in
// SetUp keeps the test body from running.
class HttpDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_session.Open("JizdomatMini-test", ProxyAccess::None), S_OK); }

    // One blocking download into a file (or memory when file is empty).
    HRESULT Fetch(CSyncHttpDownloader& downloader, const std::string& baseUrl, const std::string& path)
    {
        // The connection lives only as long as this call, so the downloader, which belongs to the
        // caller, is released and closed before the return. The callers then look at the file or
        // at m_arrResponse.
        CHttpConnection connection;
        HRESULT hr = connection.Open(m_session, baseUrl);
        if (Failed(hr))
            return hr;
        hr = downloader.Initialize(connection, path);
        if (Failed(hr))
            return hr;
        // The status of the transfer is kept in hr; the two clean-up calls after it run on success
        // and failure alike and do not change the result.
        hr = downloader.SendRequestSync();
        downloader.ReleaseResources();
        downloader.Close();
        return hr;
    }

    test::TempFolder m_folder;
    CHttpSession m_session;
};

// One row of the answer table. A null body marks a case that must fail, and then the download file
// must be gone; an empty string is a success with nothing in it.
struct AnswerCase {
    const char* path;
    bool bCredentials;
    HRESULT status;
    const char* body;  // what the download file (or memory) holds after a success
    std::size_t requests;
};

// Runs each row twice, into a file and into memory. The "auth" row without credentials still
// counts two requests: the 401 is answered by one more send without a login, and the second 401
// ends it as a login failure.
TEST_F(HttpDownloaderTest, AnswerStatusesIntoFileAndMemory)
{
    const AnswerCase cases[] = {
        {"ok", false, S_OK, "hello", 1},
        {"empty", false, S_OK, "", 1},
        {"partial", false, S_OK, "tail", 1},
        {"chunked", false, S_OK, "one,two", 1},
        {"redirect", false, S_OK, "hello", 2},
        {"missing", false, kInvalidHeader, nullptr, 1},
        {"broken", false, kInvalidHeader, nullptr, 1},
        {"auth", false, kLoginFailure, nullptr, 2},
        {"auth", true, S_OK, "secret", 2},
    };
    LoopbackServer server(AddRoutes);
    for (bool intoFile : {true, false}) {
        for (const AnswerCase& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (intoFile ? " into a file" : " into memory") +
                         (c.bCredentials ? " with credentials" : ""));
            // The server is shared by all rows and its list keeps growing, so each row is measured
            // by the difference.
            const std::size_t before = server.Requests().size();
            const fs::path file = m_folder / "answer";
            // The file exists beforehand, so a success has to replace its content and a failure
            // has to remove it. For "missing", a file still holding "old content" would fail the
            // test.
            std::ofstream(file) << "old content";
            CSyncHttpDownloader downloader;
            // With the path left empty the body is collected in m_arrResponse instead.
            if (intoFile)
                downloader.m_strFileToDownloadInto = file.string();
            if (c.bCredentials) {
                downloader.m_strUserName = "user";
                downloader.m_strPassword = "pw";  // given before the first send as Negotiate, refused
            }
            EXPECT_EQ(Fetch(downloader, server.BaseUrl(), c.path), c.status);
            EXPECT_EQ(server.Requests().size() - before, c.requests);
            if (c.body && intoFile) {
                EXPECT_EQ(ReadWhole(file), c.body);
            } else if (c.body) {
                EXPECT_EQ(std::string(downloader.m_arrResponse.begin(), downloader.m_arrResponse.end()), c.body);
            } else if (intoFile) {
                EXPECT_FALSE(fs::exists(file)) << "a failed transfer leaves no partial answer";
            }
            if (c.status == S_OK) {
                // The length is that of the final answer: "redirect" expects 5, for "hello".
                // Without a Content-Length, as in "chunked", the expected value has all 64 bits
                // set, which keeps an unknown length apart from the 0 of "empty".
                EXPECT_EQ(downloader.ContentLength(),
                          std::string(c.path) == "chunked" ? ~std::uint64_t{0} : std::strlen(c.body));
            }
            fs::remove(file);
        }
    }
}

// Each row makes the transfer fail in another way, with no usable HTTP answer at the end, and
// expects the number WinHTTP gives that failure: 12029 for no connection, 12175 for TLS, 12002 for
// a timeout, 12006 for an unknown scheme and 12005 for an invalid URL.
TEST_F(HttpDownloaderTest, TransportFailuresCarryWinHttpNumbers)
{
    LoopbackServer server(AddRoutes);
    const std::string plainOrigin = "127.0.0.1:" + std::to_string(server.Port()) + "/";
    struct Case {
        std::string baseUrl;
        const char* path;
        HRESULT status;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/", "ok", HResultFromError(12029)},
        {"https://" + plainOrigin, "ok", HResultFromError(12175)},  // TLS spoken to a plain server
        {server.BaseUrl(), "stall", HResultFromError(12002)},
        {"ftp://" + plainOrigin, "ok", HResultFromError(12006)},
        {server.BaseUrl(), "to-ftp", HResultFromError(12006)},  // a redirect to no HTTP(S) is not followed
        {"not a url", "ok", HResultFromError(12005)},
    };
    // Set before the loop so that each connection opened from the session comes after it. Only the
    // "stall" row is there to run into the limit.
    ASSERT_EQ(m_session.SetTimeouts(5000, 1), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseUrl + c.path);
        const fs::path file = m_folder / "answer";
        CSyncHttpDownloader downloader;
        downloader.m_strFileToDownloadInto = file.string();
        EXPECT_EQ(Fetch(downloader, c.baseUrl, c.path), c.status);
        // For 12005 and 12006 the test makes no demand on the file; after the other failures none
        // may be left.
        EXPECT_FALSE(fs::exists(file) && c.status != HResultFromError(12006) && c.status != HResultFromError(12005));
        fs::remove(file);
    }
}

// An option that curl refuses fails the request before anything goes out:
// curl's default in its place would be a header, a proxy or a login that the
// caller did not ask for.
TEST_F(HttpDownloaderTest, AnOptionCurlRefusesFailsTheRequest)
{
    LoopbackServer server(AddRoutes);
    const std::string overLong(8'000'001, 'x');  // past curl's limit on a text option (CURL_MAX_INPUT_LENGTH)
    // The proxy is the same server, so a request sent through it would also show up in the list
    // checked at the end.
    const std::string loopbackProxy = "http://127.0.0.1:" + std::to_string(server.Port());
    // Each row puts the over-long text in one place and leaves the rest ordinary, so a failure
    // points at that option. The lambdas hold references to overLong and loopbackProxy, which
    // outlive the loop.
    struct Case {
        const char* name;
        std::function<HRESULT(CHttpSession&)> openSession;
        std::function<void(CSyncHttpDownloader&)> prepare;
        std::string referrer;
    } cases[] = {
        {"ReferrerBeyondCurlsLimit", [](CHttpSession& session) { return session.Open("", ProxyAccess::None); },
         [](CSyncHttpDownloader&) {}, overLong},
        {"UserAgentBeyondCurlsLimit",
         [&](CHttpSession& session) { return session.Open(overLong, ProxyAccess::None); },
         [](CSyncHttpDownloader&) {},
         {}},
        {"ProxyBypassBeyondCurlsLimit",
         [&](CHttpSession& session) { return session.Open("", ProxyAccess::Named, loopbackProxy, overLong); },
         [](CSyncHttpDownloader&) {},
         {}},
        {"UserNameBeyondCurlsLimit",
         [](CHttpSession& session) { return session.Open("", ProxyAccess::None); },
         [&](CSyncHttpDownloader& downloader) {
             downloader.m_strUserName = overLong;
             downloader.m_strPassword = "pw";
             // The route /ok never sends a challenge, so the user name matters only if it goes out
             // with the first request. Naming the scheme here asks for that.
             downloader.m_dwServerPreAuthScheme = kAuthSchemeBasic;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHttpSession session;
        // Opening the session, the connection and the request must all succeed even with the
        // over-long text; the refusal is expected from the send.
        ASSERT_EQ(c.openSession(session), S_OK);
        CHttpConnection connection;
        ASSERT_EQ(connection.Open(session, server.BaseUrl()), S_OK);
        CSyncHttpDownloader downloader;
        c.prepare(downloader);
        ASSERT_EQ(downloader.Initialize(connection, "ok", {}, {}, c.referrer), S_OK);
        EXPECT_EQ(downloader.SendRequestSync(), HResultFromError(ERROR_WINHTTP_INTERNAL_ERROR));
        EXPECT_TRUE(downloader.m_arrResponse.empty());
    }
    EXPECT_TRUE(server.Requests().empty()) << "a request went out without an option it was given";
}

// Counts the round trips as well as the result. For "auth" with both users the proxy sees a bare
// request (407), one with the proxy login (401) and one with both (200), which makes three.
TEST_F(HttpDownloaderTest, ProxyAndServerChallengesAreEachAnsweredOnce)
{
    LoopbackServer proxy(AddProxyRoutes);
    LoopbackServer origin(AddRoutes);  // never reached: the proxy answers
    CHttpSession session;
    // The session names the proxy while the connections below name the origin. The page text
    // "through the proxy" then proves which of the two answered.
    ASSERT_EQ(session.Open("", ProxyAccess::Named, "http://127.0.0.1:" + std::to_string(proxy.Port())), S_OK);
    struct Case {
        const char* path;
        bool bProxyUser;
        bool bServerUser;
        HRESULT status;
        std::size_t requests;
    } cases[] = {
        {"ok", false, false, kLoginFailure, 2},   // 407, re-sent without credentials, 407
        {"ok", true, false, S_OK, 2},             // 407, answered
        {"auth", true, false, kLoginFailure, 3},  // 407, 401, 401
        {"auth", true, true, S_OK, 3},            // 407 then 401: both answered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.bProxyUser ? " proxy user" : "") + (c.bServerUser ? " server user" : ""));
        const std::size_t before = proxy.Requests().size();
        CHttpConnection connection;
        ASSERT_EQ(connection.Open(session, origin.BaseUrl()), S_OK);
        CSyncHttpDownloader downloader;
        // With both logins held back, the first request goes out bare and draws the challenge. If
        // they were sent at once, the counts in the table would be lower.
        downloader.m_bProxyPreAuthentication = false;
        downloader.m_bServerPreAuthentication = false;
        if (c.bProxyUser) {
            downloader.m_strProxyUserName = "puser";
            downloader.m_strProxyPassword = "ppw";
        }
        if (c.bServerUser) {
            downloader.m_strUserName = "user";
            downloader.m_strPassword = "pw";
        }
        ASSERT_EQ(downloader.Initialize(connection, c.path), S_OK);
        EXPECT_EQ(downloader.SendRequestSync(), c.status);
        EXPECT_EQ(proxy.Requests().size() - before, c.requests);
        if (c.status == S_OK) {
            EXPECT_EQ(std::string(downloader.m_arrResponse.begin(), downloader.m_arrResponse.end()),
                      "through the proxy");
            // Looks at the last request, since the earlier ones were sent before the 407 was
            // answered.
            EXPECT_EQ(proxy.Requests().back().Header("Proxy-Authorization"), kProxyCredentials);
        }
    }
    EXPECT_TRUE(origin.Requests().empty());
}

// With start 5 the file keeps "HELLO", the server sends "WORLD" for bytes=5-, and the result is
// ten bytes long. With start 0 the whole file is replaced and no range is asked for.
TEST_F(HttpDownloaderTest, ResumeKeepsTheBytesBeforeTheOffset)
{
    LoopbackServer server(AddRoutes);
    const fs::path file = m_folder / "resumed";
    for (std::uint64_t start : {0u, 5u}) {
        SCOPED_TRACE(start);
        // These 22 bytes are longer than the finished file, so a download that wrote over them
        // without cutting the file would leave part of the old tail behind.
        std::ofstream(file) << "HELLO-and-a-stale-tail";
        CSyncHttpDownloader downloader;
        downloader.m_strFileToDownloadInto = file.string();
        downloader.m_nStartPos = start;
        ASSERT_EQ(Fetch(downloader, server.BaseUrl(), "range"), S_OK);
        EXPECT_EQ(ReadWhole(file), "HELLOWORLD");
        EXPECT_EQ(server.Requests().back().Header("Range"), start ? "bytes=5-" : "");
    }
}

TEST_F(HttpDownloaderTest, UploadsFromFileAndMemory)
{
    LoopbackServer server(AddRoutes);
    std::string content;
    // The numbers run "0,1,2," and so on until at least 20000 bytes are there. As the text does
    // not repeat itself, a lost, doubled or swapped piece changes the echo, which a run of one
    // letter might hide.
    for (int i = 0; content.size() < 20000; ++i)
        content += std::to_string(i) + ",";
    const fs::path file = m_folder / "upload";
    std::ofstream(file, std::ios::binary) << content;
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "from a file" : "from memory");
        CHttpConnection connection;
        ASSERT_EQ(connection.Open(m_session, server.BaseUrl()), S_OK);
        CSyncHttpDownloader downloader;
        if (fromFile) {
            downloader.m_strFileToUpload = file.string();
        } else {
            // This points into content, which is declared outside the loop and not changed again,
            // so the bytes stay valid for the whole transfer.
            downloader.m_pbyUpload = reinterpret_cast<const std::uint8_t*>(content.data());
            downloader.m_dwUploadSize = static_cast<std::uint32_t>(content.size());
        }
        ASSERT_EQ(downloader.Initialize(connection, "upload", "PUT"), S_OK);
        ASSERT_EQ(downloader.SendRequestSync(), S_OK);
        // A copy of the last request on the server, which is this upload because the send has
        // already returned.
        const test::SeenRequest seen = server.Requests().back();
        EXPECT_EQ(seen.method, "PUT");
        EXPECT_EQ(seen.Header("Content-Length"), std::to_string(content.size()));
        // Comparing inside EXPECT_TRUE keeps two texts of 20000 bytes out of the failure message.
        EXPECT_TRUE(std::string(downloader.m_arrResponse.begin(), downloader.m_arrResponse.end()) == content);
    }
}

// Records the size of every stored piece of the body.
class ChunkCountingDownloader : public CSyncHttpDownloader {
public:
    // Notes the size and then hands the piece on to the base class, which stores it. Without that
    // call m_arrResponse would stay empty and the size check would fail.
    HRESULT OnReadData(const void* buffer, std::uint32_t count) override
    {
        m_nLargestChunk = std::max(m_nLargestChunk, count);
        return CSyncHttpDownloader::OnReadData(buffer, count);
    }
    std::uint32_t m_nLargestChunk = 0;
};

// A limited download still brings the whole body, in pieces no larger than the
// receive chunk; how long the limit holds it is BandwidthWait's.
TEST_F(HttpDownloaderTest, BandwidthLimitKeepsTheBodyWhole)
{
    LoopbackServer server(AddRoutes);
    // 0 means no limit. At 100 bytes a millisecond the 40000 bytes need about 400 ms, so the
    // limited round stays short.
    for (double limit : {0.0, 100.0}) {
        SCOPED_TRACE(limit);
        ChunkCountingDownloader downloader;
        downloader.m_dbBandwidthLimit = limit;
        ASSERT_EQ(Fetch(downloader, server.BaseUrl(), "big"), S_OK);
        EXPECT_EQ(downloader.m_arrResponse.size(), 40000u);
        EXPECT_LE(downloader.m_nLargestChunk, 8096u);
    }
}

// Checks the calculation with given times, so no clock or server is involved. The wait is bytes /
// limit - elapsed, and not below zero: 8096 / 100 is 80.96 ms, less the 0.5 already spent gives
// 80.46.
TEST(HttpDownloader, BandwidthWaitBringsTheRateDownToTheLimit)
{
    using Ms = std::chrono::duration<double, std::milli>;
    const struct Case {
        std::uint64_t bytes;
        double elapsedMs;
        double limit;  // bytes a millisecond
        double waitMs;
    } cases[] = {
        {40000, 100, 100, 300},                       // 400 ms is the least that 40000 bytes may take
        {40000, 400, 100, 0},                         // at the limit
        {40000, 800, 100, 0},                         // below it
        {8096, 0.5, 100, 80.46},                      // a first chunk at once
        {40000, 100, 0, 0},                           // no limit
        {40000, 100, -1, 0},     {40000, 0, 100, 0},  // no time measured yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes in " << c.elapsedMs << " ms at " << c.limit);
        // The tolerance is for values such as 80.46, which a double cannot hold exactly.
        EXPECT_NEAR(BandwidthWait(c.bytes, Ms(c.elapsedMs), c.limit).count(), c.waitMs, 1e-9);
    }
}

TEST(HttpDownloader, StatusesOfTheBaseAndOfCredentials)
{
    CHttpHandle handle;
    // The base handle's own answers, for a class that does not override them: S_FALSE for a
    // notification it does nothing with, E_NOTIMPL for a completion.
    EXPECT_EQ(handle.OnCallback(nullptr, kCallbackReadComplete, nullptr, 0), S_FALSE);
    EXPECT_EQ(handle.OnCallbackComplete(S_OK, nullptr, 0, nullptr, 0), E_NOTIMPL);

    CSyncHttpDownloader downloader;
    EXPECT_EQ(downloader.SetCredentials(kAuthSchemeBasic, 0, kAuthTargetServer), S_FALSE) << "no user name";
    EXPECT_EQ(downloader.SetCredentials(kAuthSchemeBasic, 0, kAuthTargetProxy), S_FALSE) << "no user name";
    EXPECT_EQ(downloader.SetCredentials(kAuthSchemeBasic, 0, 2), E_UNEXPECTED);
    // Left is the set of schemes a server offers, as bits; right is the one to be used. NTLM goes
    // before Digest and Basic, Negotiate before Basic and Digest before Basic; from an empty offer
    // nothing is chosen.
    const std::pair<std::uint32_t, std::uint32_t> choices[] = {
        {kAuthSchemeBasic | kAuthSchemeDigest | kAuthSchemeNtlm, kAuthSchemeNtlm},
        {kAuthSchemeBasic | kAuthSchemeNegotiate, kAuthSchemeNegotiate},
        {kAuthSchemeBasic | kAuthSchemeDigest, kAuthSchemeDigest},
        {kAuthSchemeBasic, kAuthSchemeBasic},
        {0, 0},
    };
    for (const auto& [offered, chosen] : choices)
        EXPECT_EQ(downloader.ChooseAuthScheme(offered, 0, kAuthTargetServer), chosen) << offered;
}

// Tells the test when the non-blocking transfer has ended.
class WaitingDownloader : public CAsyncHttpDownloader {
public:
    // The base class goes first, so its own work on the completion is done when the test wakes up
    // and looks at the file. Setting the promise earlier would let the two run at the same time.
    HRESULT OnCallbackComplete(HRESULT status, HttpObject* handle, std::uint32_t code, void* data,
                               std::uint32_t length) override
    {
        CAsyncHttpDownloader::OnCallbackComplete(status, handle, code, data, length);
        // A promise takes one value and throws on a second, so each object can serve one transfer
        // only. The test makes a new one for each row.
        m_done.set_value(status);
        return S_OK;
    }
    std::promise<HRESULT> m_done;
};

TEST_F(HttpDownloaderTest, NonBlockingTransferRunsOnNotifications)
{
    // Declared before the server and so destroyed after it, which keeps the promise alive while a
    // handler may still be waiting.
    std::promise<void> release;
    // The handler is stored in a std::function, which needs a copyable lambda. A shared_future can
    // be copied into it; a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    LoopbackServer server([&](httplib::Server& s) {
        AddRoutes(s);
        s.Get("/held", [released](const httplib::Request&, httplib::Response& res) {
            // The bound of ten seconds lets the handler end even if a failed assertion leaves the
            // test before the release.
            released.wait_for(std::chrono::seconds(10));
            res.set_content(std::string(20000, 'h'), "text/plain");
        });
    });
    CHttpSession session;
    ASSERT_EQ(session.Open("", ProxyAccess::None, {}, {}, kSessionFlagAsync), S_OK);
    // The "held" row has to come first, because the wait below is for the server's first request,
    // and it may appear only once, because release can be set only once. A body size is compared
    // only after a success; "secret" gives the 6.
    struct Case {
        const char* path;
        bool bCredentials;
        HRESULT status;
        std::size_t bodySize;
    } cases[] = {
        {"held", false, S_OK, 20000},
        {"missing", false, kInvalidHeader, 0},
        {"auth", true, S_OK, 6},
        {"auth", false, kLoginFailure, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path file = m_folder / "async";
        CHttpConnection connection;
        ASSERT_EQ(connection.Open(session, server.BaseUrl()), S_OK);
        WaitingDownloader downloader;
        downloader.m_strFileToDownloadInto = file.string();
        downloader.m_bServerPreAuthentication = false;
        if (c.bCredentials) {
            downloader.m_strUserName = "user";
            downloader.m_strPassword = "pw";
        }
        ASSERT_EQ(downloader.Initialize(connection, c.path), S_OK);
        // Taken before the send, so the result can be waited for from the start, however early the
        // transfer ends.
        std::future<HRESULT> done = downloader.m_done.get_future();
        ASSERT_EQ(downloader.SendRequest(), S_OK);
        if (std::string(c.path) == "held") {
            // The send came back, and the request reached the server, which
            // still holds the answer: the transfer cannot have ended.
            ASSERT_TRUE(server.WaitForRequests(1));
            // A wait of zero seconds only asks for the state. It must still be "timeout", since
            // the handler has not been released.
            EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
            release.set_value();
        }
        // Blocks until OnCallbackComplete has run, so the file checks that follow come after the
        // end of the transfer.
        EXPECT_EQ(done.get(), c.status);
        EXPECT_EQ(fs::exists(file), c.status == S_OK);
        if (c.status == S_OK) {
            EXPECT_EQ(fs::file_size(file), c.bodySize);
        }
        // The downloader is closed while its connection still exists, and the file is then removed
        // so that the next row's check for a file starts from none.
        downloader.Close();
        fs::remove(file);
    }
}

}  // namespace
}  // namespace jizdomat

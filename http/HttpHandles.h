// The HTTP download layer's handles: a session (user agent, proxy settings,
// time-outs and the connection cache that all its requests share), a connection
// (scheme, host and port of one server) and a request (one HTTP exchange on a
// libcurl easy handle). Closing a handle never closes its parent: a request keeps
// its connection and session alive until it is closed itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/HttpTerms.h"
#include "systemcalls/HResult.h"

namespace jizdomat {

class CHttpHandle {
public:
    CHttpHandle() = default;
    CHttpHandle(const CHttpHandle&) = delete;
    CHttpHandle& operator=(const CHttpHandle&) = delete;
    virtual ~CHttpHandle();

    // One notification of a non-blocking transfer; the base does not handle it (S_FALSE).
    virtual HRESULT OnCallback(HttpObject* handle, std::uint32_t code, void* data, std::uint32_t length);
    // The end of a non-blocking transfer; the base has none (E_NOTIMPL).
    virtual HRESULT OnCallbackComplete(HRESULT status, HttpObject* handle, std::uint32_t code, void* data,
                                       std::uint32_t length);

    bool IsOpen() const { return m_h != nullptr; }
    // Closes the handle (when open) and leaves it null.
    void Close();

    std::shared_ptr<HttpObject> m_h;
};

class CHttpSession : public CHttpHandle {
public:
    // Opens the session. An empty user agent sends no User-Agent header.
    HRESULT Open(const std::string& userAgent, ProxyAccess access = ProxyAccess::Default, const std::string& proxy = {},
                 const std::string& proxyBypass = {}, std::uint32_t flags = 0);
    // Connect time-out in milliseconds (60 s unless set); an answer that receives
    // nothing for stallSeconds (30 s unless set) fails with ERROR_WINHTTP_TIMEOUT.
    HRESULT SetTimeouts(long connectMs, long stallSeconds);
    // A whole transfer, from the send to the last byte of the answer, that takes
    // longer than totalMs fails with ERROR_WINHTTP_TIMEOUT (0: no limit, the default).
    HRESULT SetTotalTimeout(long totalMs);
    // Asked several times a second while a blocking transfer of the session
    // runs, also while it waits for a silent server: true ends the transfer at
    // once with ERROR_WINHTTP_OPERATION_CANCELLED (a stop asked for by the user).
    HRESULT SetStopCheck(std::function<bool()> stopRequested);
};

class CHttpConnection : public CHttpHandle {
public:
    // baseUrl is scheme://host[:port]/ with an optional path below the root;
    // the paths of this connection's requests are taken relative to it.
    HRESULT Open(const CHttpSession& session, const std::string& baseUrl);
};

class CHttpRequest : public CHttpHandle {
public:
    // Creates the request for objectPath below the connection's base URL.
    // Empty verb: GET; empty version: HTTP/1.1; acceptTypes: an Accept header value.
    HRESULT Open(const CHttpConnection& connection, const std::string& objectPath, const std::string& verb = {},
                 const std::string& version = {}, const std::string& referrer = {},
                 const std::string& acceptTypes = {});
    // Sends the request with the additional headers ("Name: value\r\n" lines),
    // optional body data and the announced total body length; context is what
    // the notifications of a non-blocking transfer carry.
    HRESULT Send(const std::string& headers, const void* optionalData, std::uint32_t optionalLength,
                 std::uint32_t totalLength, void* context);
};

}  // namespace jizdomat

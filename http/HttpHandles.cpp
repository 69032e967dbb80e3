/*
 * Builds and guards the objects behind the session, connection and request handles. Each Open
 * assembles its new object in a local pointer and moves it into m_h only as its last step, so a
 * failed Open leaves the handle as it was. A connection is opened from an open session and a
 * request from an open connection, each casting its parent's m_h to the type it needs. A closed
 * handle, or one holding another kind of object, fails that cast and gives ERROR_INVALID_HANDLE.
 */
#include "http/HttpHandles.h"

#include "http/AsyncTransferLoop.h"
#include "http/CurlLibrary.h"
#include "http/HttpObjects.h"

namespace jizdomat {

CHttpHandle::~CHttpHandle() = default;

HRESULT CHttpHandle::OnCallback(HttpObject*, std::uint32_t, void*, std::uint32_t)
{
    return S_FALSE;
}

HRESULT CHttpHandle::OnCallbackComplete(HRESULT, HttpObject*, std::uint32_t, void*, std::uint32_t)
{
    return E_NOTIMPL;
}

void CHttpHandle::Close()
{
    // Drops only this handle's reference: a session object lives on while a connection object
    // still points to it.
    m_h.reset();
}

HRESULT CHttpSession::Open(const std::string& userAgent, ProxyAccess access, const std::string& proxy,
                           const std::string& proxyBypass, std::uint32_t flags)
{
    // Must come first, because the constructor of HttpSessionObject already calls into curl.
    if (OpenCurl() == nullptr)
        return HResultFromError(ERROR_MOD_NOT_FOUND);
    auto session = std::make_shared<HttpSessionObject>();
    // The constructor cannot return an error, so a null share is its sign of failure.
    if (!session->share)
        return E_OUTOFMEMORY;
    session->strUserAgent = userAgent;
    session->access = access;
    session->strProxy = proxy;
    session->strProxyBypass = proxyBypass;
    // Requests take over the session's loop when they are opened, so this flag decides whether
    // they block or notify.
    if (flags & kSessionFlagAsync) {
        session->loop = AsyncTransferLoop::Start();
        if (!session->loop)
            return HResultFromError(ERROR_WINHTTP_INTERNAL_ERROR);
    }
    m_h = std::move(session);
    return S_OK;
}

HRESULT CHttpSession::SetTimeouts(long connectMs, long stallSeconds)
{
    auto* session = dynamic_cast<HttpSessionObject*>(m_h.get());
    if (!session)
        return HResultFromError(ERROR_INVALID_HANDLE);
    // Only stored here; each send reads the values afresh, so a change also reaches an open
    // request at its next send.
    session->nConnectTimeoutMs = connectMs;
    session->nStallSeconds = stallSeconds;
    return S_OK;
}

HRESULT CHttpSession::SetTotalTimeout(long totalMs)
{
    auto* session = dynamic_cast<HttpSessionObject*>(m_h.get());
    if (!session)
        return HResultFromError(ERROR_INVALID_HANDLE);
    session->nTotalTimeoutMs = totalMs;
    return S_OK;
}

HRESULT CHttpSession::SetStopCheck(std::function<bool()> stopRequested)
{
    auto* session = dynamic_cast<HttpSessionObject*>(m_h.get());
    if (!session)
        return HResultFromError(ERROR_INVALID_HANDLE);
    // Set it before the send: the progress callback that asks it is installed only if it is there
    // when a blocking request is configured.
    session->stopRequested = std::move(stopRequested);
    return S_OK;
}

HRESULT CHttpConnection::Open(const CHttpSession& session, const std::string& baseUrl)
{
    auto sessionObject = std::dynamic_pointer_cast<HttpSessionObject>(session.m_h);
    if (!sessionObject)
        return HResultFromError(ERROR_INVALID_HANDLE);
    CURLU* url = Curl().url();
    if (!url)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    char* scheme = nullptr;
    char* host = nullptr;
    // The URL is parsed only as a check. One that does not parse or has no host is an invalid URL;
    // one that parses with a scheme other than http or https gets the scheme error.
    if (Curl().url_set(url, CURLUPART_URL, baseUrl.c_str(), 0) != CURLUE_OK ||
        Curl().url_get(url, CURLUPART_HOST, &host, 0) != CURLUE_OK)
        hr = HResultFromError(ERROR_WINHTTP_INVALID_URL);
    else if (Curl().url_get(url, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
             (std::string(scheme) != "http" && std::string(scheme) != "https"))
        hr = HResultFromError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    Curl().free(scheme);
    Curl().free(host);
    Curl().url_cleanup(url);
    if (Failed(hr))
        return hr;
    auto connection = std::make_shared<HttpConnectionObject>();
    connection->session = std::move(sessionObject);
    connection->strBaseUrl = baseUrl;
    if (connection->strBaseUrl.back() != '/')
        connection->strBaseUrl += '/';
    m_h = std::move(connection);
    return S_OK;
}

HRESULT CHttpRequest::Open(const CHttpConnection& connection, const std::string& objectPath, const std::string& verb,
                           const std::string& version, const std::string& referrer, const std::string& acceptTypes)
{
    auto connectionObject = std::dynamic_pointer_cast<HttpConnectionObject>(connection.m_h);
    if (!connectionObject)
        return HResultFromError(ERROR_INVALID_HANDLE);
    std::shared_ptr<HttpRequestObject> request;
    const HRESULT hr =
        HttpRequestObject::Open(connectionObject, objectPath, verb, version, referrer, acceptTypes, request);
    if (Failed(hr))
        return hr;
    m_h = std::move(request);
    return S_OK;
}

HRESULT CHttpRequest::Send(const std::string& headers, const void* optionalData, std::uint32_t optionalLength,
                           std::uint32_t totalLength, void* context)
{
    auto* request = dynamic_cast<HttpRequestObject*>(m_h.get());
    if (!request)
        return HResultFromError(ERROR_INVALID_HANDLE);
    return request->Send(headers, optionalData, optionalLength, totalLength, context);
}

}  // namespace jizdomat

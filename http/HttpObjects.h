// What the layer's handles refer to, on libcurl. Only the download layer
// includes this header; its owners see the handles of HttpHandles.h.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/AsyncTransferLoop.h"
#include "http/HttpTerms.h"
#include "systemcalls/HResult.h"

namespace jizdomat {

class HttpSessionObject final : public HttpObject {
public:
    HttpSessionObject();
    ~HttpSessionObject() override;
    HttpSessionObject(const HttpSessionObject&) = delete;
    HttpSessionObject& operator=(const HttpSessionObject&) = delete;

    std::string strUserAgent;
    ProxyAccess access = ProxyAccess::Default;
    std::string strProxy;
    std::string strProxyBypass;
    long nConnectTimeoutMs = 60000;
    long nStallSeconds = 30;
    long nTotalTimeoutMs = 0;             // 0: no limit on a whole transfer
    std::function<bool()> stopRequested;  // blocking transfers: true ends one
    // Connections, name look-ups and TLS sessions that the session's requests share,
    // so that one run's lookups go over one TCP connection.
    CURLSH* share = nullptr;
    // Non-blocking sessions only: the thread that drives their transfers.
    std::shared_ptr<AsyncTransferLoop> loop;

private:
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void Unlock(CURL*, curl_lock_data data, void* self);
    std::mutex m_shareLocks[CURL_LOCK_DATA_LAST];
};

class HttpConnectionObject final : public HttpObject {
public:
    std::shared_ptr<HttpSessionObject> session;
    std::string strBaseUrl;  // ends with "/"
};

using HttpStatusCallback = void (*)(HttpObject* handle, void* context, std::uint32_t code, void* data,
                                    std::uint32_t length);

// One request on a curl easy handle, offered as blocking steps (send, write body,
// receive the answer's head, read the body) or, in a non-blocking session, as the
// same steps answered by notifications from the session's transfer thread.
class HttpRequestObject final : public HttpObject,
                                public AsyncTransfer,
                                public std::enable_shared_from_this<HttpRequestObject> {
public:
    static HRESULT Open(const std::shared_ptr<HttpConnectionObject>& connection, const std::string& path,
                        const std::string& verb, const std::string& version, const std::string& referrer,
                        const std::string& acceptTypes, std::shared_ptr<HttpRequestObject>& request);
    ~HttpRequestObject() override;

    void SetStatusCallback(HttpStatusCallback callback);
    HRESULT SetCredentials(std::uint32_t target, std::uint32_t scheme, const std::string& user,
                           const std::string& password);
    HRESULT Send(const std::string& headers, const void* optionalData, std::uint32_t optionalLength,
                 std::uint32_t totalLength, void* context);
    HRESULT WriteData(const void* data, std::uint32_t length);
    HRESULT ReceiveResponse();
    HRESULT QueryStatusCode(std::uint32_t& status);
    HRESULT QueryHeader(const std::string& name, std::string& value);
    HRESULT QueryAuthSchemes(std::uint32_t& supported, std::uint32_t& first, std::uint32_t& target);
    // Blocking: waits for the next piece of the body (0 bytes at its end).
    // Non-blocking (read is null): the piece comes with a read-complete notification.
    HRESULT ReadData(void* buffer, std::uint32_t size, std::uint32_t* read);

    // The transfer thread's side of a non-blocking request.
    CURL* Easy() const override { return m_easy; }
    void MarkDone(CURLcode result) override;
    void Advance() override;

private:
    HttpRequestObject() = default;
    // Sets the request's options, phase by phase; when curl refuses one, the
    // request must not go out and fails with curl's answer.
    CURLcode Configure();
    CURLcode SetTransfer(const HttpSessionObject& session);
    CURLcode SetProxy(const HttpSessionObject& session);
    CURLcode SetSafety();
    CURLcode SetCallbacks(const HttpSessionObject& session);
    CURLcode SetBody();
    CURLcode SetLogin();
    void Start();
    void Unpause();
    template <class Pred>
    void Pump(Pred reached);
    HRESULT TransferFailure() const;
    void TakeAnswerHead();
    void Notify(std::uint32_t code, void* data, std::uint32_t length);
    static std::size_t OnCurlRead(char* buffer, std::size_t size, std::size_t count, void* self);
    static std::size_t OnCurlWrite(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnCurlHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int OnCurlProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::shared_ptr<HttpConnectionObject> m_connection;
    std::shared_ptr<AsyncTransferLoop> m_loop;  // non-blocking sessions
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;  // blocking sessions: this request's own
    curl_slist* m_headerList = nullptr;
    std::string m_strUrl;
    std::string m_strVerb;
    std::string m_strAccept;
    std::string m_strReferrer;
    long m_nHttpVersion = CURL_HTTP_VERSION_1_1;
    std::recursive_mutex m_notifyMutex;  // held while a notification runs
    HttpStatusCallback m_callback = nullptr;
    void* m_context = nullptr;
    std::string m_strUser, m_strPassword, m_strProxyUser, m_strProxyPassword;
    std::uint32_t m_dwServerScheme = 0;
    std::uint32_t m_dwProxyScheme = 0;

    // Transfer state, shared with the thread that runs curl.
    std::mutex m_mutex;
    bool m_bAdded = false;
    bool m_bDone = false;
    CURLcode m_result = CURLE_OK;
    std::string m_strExtraHeaders;
    std::int64_t m_nBodyLength = -1;
    bool m_bHasBody = false;
    std::vector<char> m_pending;  // body bytes given but not yet sent
    std::size_t m_nPendingPos = 0;
    bool m_bBodyComplete = false;
    bool m_bReadPaused = false;
    std::vector<std::string> m_answerHeaders;  // of the latest answer
    bool m_bHeadIn = false;
    std::uint32_t m_dwStatusCode = 0;
    long m_nServerAuthAvail = 0;  // curl's scheme bits offered by the answer
    long m_nProxyAuthAvail = 0;
    std::vector<char> m_staged;  // body bytes received but not yet read
    std::size_t m_nStagedPos = 0;
    bool m_bWritePaused = false;
    // Non-blocking requests: what the owner waits for.
    bool m_bRestartDue = false;
    bool m_bUnpauseDue = false;
    bool m_bSendNotifyDue = false;
    bool m_bWriteNotifyDue = false;
    bool m_bHeadWanted = false;
    char* m_pReadInto = nullptr;
    std::uint32_t m_dwReadSize = 0;
    bool m_bFinished = false;
};

}  // namespace jizdomat

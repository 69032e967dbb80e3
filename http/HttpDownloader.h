// Fetches one resource over HTTP into a file or into memory.
//
// What the program itself uses is small: the Nominatim client makes one
// blocking GET per lookup with CSyncHttpDownloader, into memory.
// Calling order for one blocking download: set m_strFileToDownloadInto (or
// leave it empty for m_arrResponse), Initialize, SendRequestSync,
// ReleaseResources, Close; the same object is
// then initialised again for the next request.
//
// The rest is the download layer's full contract, kept whole and tested so
// that the client stays a drop-in user of it: CAsyncHttpDownloader runs a
// transfer driven by the notifications of a non-blocking session, and either
// kind can download into memory, upload a body (m_strFileToUpload), resume a
// partial answer (206) and answer server and proxy logins.
//
// Each authentication challenge (401 server, 407 proxy) is answered once; the
// same challenge twice in a row ends the transfer with the login failure. Any
// final answer other than 200, 206, 401 or 407 is ERROR_WINHTTP_INVALID_HEADER,
// and a failed transfer deletes the download file so that no partial answer
// stays on disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/HttpHandles.h"
#include "systemcalls/FileHandle.h"

namespace jizdomat {

class HttpRequestObject;

// How long a transfer that has received `bytes` in `elapsed` waits to keep to
// `limit` bytes a millisecond (0 or less: no limit): until its average rate is
// the limit.
std::chrono::duration<double, std::milli>
BandwidthWait(std::uint64_t bytes, std::chrono::duration<double, std::milli> elapsed, double limit);

class CAsyncHttpDownloader : public CHttpRequest {
public:
    CAsyncHttpDownloader() = default;
    ~CAsyncHttpDownloader() override;

    HRESULT OnCallback(HttpObject* handle, std::uint32_t code, void* data, std::uint32_t length) override;
    HRESULT OnCallbackComplete(HRESULT status, HttpObject* handle, std::uint32_t code, void* data,
                               std::uint32_t length) override;
    virtual void GetHeaders(std::string& headers);
    virtual std::uint32_t GetTotalLength();
    virtual HRESULT SetCredentials(std::uint32_t scheme, std::uint32_t firstScheme, std::uint32_t target);
    virtual std::uint32_t ChooseAuthScheme(std::uint32_t supported, std::uint32_t firstScheme, std::uint32_t target);
    virtual HRESULT OnReadComplete(HttpObject* handle, std::uint32_t code, void* data, std::uint32_t bytesRead);
    virtual HRESULT OnWriteComplete(HttpObject* handle, std::uint32_t code, void* data, std::uint32_t length);
    virtual HRESULT OnProxyAuthenticationRequired();
    virtual HRESULT OnServerAuthenticationRequired();
    virtual HRESULT OnHeadersAvailable(HttpObject* handle, std::uint32_t code, void* data, std::uint32_t length);
    virtual HRESULT OnRequestError(HttpObject* handle, std::uint32_t code, void* data, std::uint32_t length);
    virtual HRESULT OnReadData(const void* buffer, std::uint32_t count);
    virtual void DoBandwidthThrottling();
    // Sends the next piece of the request body: 1 when the body is complete, else 0.
    virtual HRESULT WriteData();

    // Creates the request (empty verb: GET) and prepares the transfer's buffers and files.
    HRESULT Initialize(const CHttpConnection& connection, const std::string& objectPath, const std::string& verb = {},
                       const std::string& version = {}, const std::string& referrer = {},
                       const std::string& acceptTypes = {});
    HRESULT SendRequest();
    // All ones when the answer announces no (readable) Content-Length.
    void QueryContentLength(std::uint64_t& length);
    // Ends a transfer's use of files and buffers; the request handle stays open.
    void ReleaseResources();
    HRESULT DeleteDownloadFile();

    // The function registered for the request's notifications; context is the downloader.
    static void StatusCallback(HttpObject* handle, void* context, std::uint32_t code, void* data, std::uint32_t length);

    std::string m_strUserName;
    std::string m_strPassword;
    std::string m_strProxyUserName;
    std::string m_strProxyPassword;
    std::uint32_t m_dwProxyPreAuthScheme = kAuthSchemeNegotiate;
    std::uint32_t m_dwServerPreAuthScheme = kAuthSchemeNegotiate;
    bool m_bProxyPreAuthentication = true;
    bool m_bServerPreAuthentication = true;
    std::uint64_t m_nStartPos = 0;
    std::string m_strFileToUpload;
    std::string m_strFileToDownloadInto;
    std::vector<std::uint8_t> m_arrResponse;
    const std::uint8_t* m_pbyUpload = nullptr;  // not owned
    std::uint32_t m_dwUploadSize = 0;
    double m_dbBandwidthLimit = 0.0;  // bytes per millisecond; 0 or less: no limit
    // An answer that announces or brings more bytes ends the transfer with
    // ERROR_FILE_TOO_LARGE before it is stored whole.
    std::uint64_t m_nMaxAnswerBytes = ~std::uint64_t{0};

protected:
    HttpRequestObject* Request() const;
    HRESULT AnswerChallenge(std::uint32_t status);
    HRESULT RewindUpload();
    HRESULT RefuseOversizedAnswer() const;

    std::unique_ptr<std::uint8_t[]> m_pReadBuffer;
    std::uint32_t m_dwReadBufferSize = 0;
    FileHandle m_fileDownload;
    std::unique_ptr<std::uint8_t[]> m_pUploadBuffer;
    std::uint32_t m_dwUploadBufferSize = 0;
    FileHandle m_fileUpload;
    std::uint64_t m_nFileToUploadSize = 0;
    std::uint64_t m_nBytesUploaded = 0;
    std::recursive_mutex m_cs;
    std::uint32_t m_dwLastStatusCode = 0;
    std::uint64_t m_nContentLength = ~std::uint64_t{0};
    const void* m_pOptionalData = nullptr;
    std::uint32_t m_dwOptionalDataLength = 0;
    std::uint32_t m_dwProxyAuthScheme = 0;
    std::uint64_t m_nBytesDownloaded = 0;
    // When the request was sent; finer than a millisecond tick, so that a body that
    // arrives within one millisecond is held to the rate limit all the same.
    std::chrono::steady_clock::time_point m_startTime;
    std::size_t m_nResponseGrowth = 0;

public:
    // The answer's announced length after a transfer (all ones: unknown).
    std::uint64_t ContentLength() const { return m_nContentLength; }
};

class CSyncHttpDownloader : public CAsyncHttpDownloader {
public:
    // The whole blocking transfer: S_OK once the answer body is stored (the
    // download file is still open until ReleaseResources).
    HRESULT SendRequestSync();

private:
    HRESULT ReceiveAcceptedAnswer();
};

}  // namespace jizdomat

/*
 * Carries one HTTP transfer, with an optional upload, into a file or into memory. Initialize opens
 * the request, the buffers and the files, and SendRequest starts the exchange. In the asynchronous
 * form, notifications arrive at StatusCallback, OnCallback picks the handler, and each handler
 * starts the next step until OnCallbackComplete ends the transfer. The synchronous form runs the
 * same steps in a loop on the caller's thread. Both share the answering of 401 and 407 challenges,
 * the size limit and the throttling, and keep their progress in the same members.
 */
#include "http/HttpDownloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "http/HttpObjects.h"

namespace jizdomat {

namespace {

constexpr std::uint32_t kChunkSize = 8096;

HRESULT LastSystemError()
{
    // errno must be read before another system call can overwrite it.
    return HResultFromError(static_cast<std::uint32_t>(errno));
}

}  // namespace

CAsyncHttpDownloader::~CAsyncHttpDownloader()
{
    // A non-blocking transfer must not call back into a downloader that is
    // half destroyed: take the callback away (waiting for one in flight) and
    // close the request before the members go.
    if (HttpRequestObject* request = Request())
        request->SetStatusCallback(nullptr);
    Close();
}

HttpRequestObject* CAsyncHttpDownloader::Request() const
{
    // Gives null when no handle is open or the handle is of another type; callers that may run
    // before Initialize test for that.
    return dynamic_cast<HttpRequestObject*>(m_h.get());
}

void CAsyncHttpDownloader::StatusCallback(HttpObject* handle, void* context, std::uint32_t code, void* data,
                                          std::uint32_t length)
{
    if (!context)
        return;
    // The sends pass this object as a CHttpHandle pointer, and a void pointer must be cast back to
    // that very type.
    auto* owner = static_cast<CHttpHandle*>(context);
    const HRESULT hr = owner->OnCallback(handle, code, data, length);
    // Handlers only return their error; this is where a failure ends the transfer. S_FALSE, given
    // for codes that have no handler, counts as success and changes nothing.
    if (Failed(hr))
        owner->OnCallbackComplete(hr, handle, code, data, length);
}

HRESULT CAsyncHttpDownloader::OnCallback(HttpObject* handle, std::uint32_t code, void* data, std::uint32_t length)
{
    switch (code) {
    case kCallbackHeadersAvailable:
        return OnHeadersAvailable(handle, code, data, length);
    case kCallbackReadComplete:
        return OnReadComplete(handle, code, data, length);
    // A sent request and a finished write call for the same next step: write the next piece of the
    // body, or go on to the answer.
    case kCallbackWriteComplete:
    case kCallbackSendRequestComplete:
        return OnWriteComplete(handle, code, data, length);
    case kCallbackRequestError:
        return OnRequestError(handle, code, data, length);
    default:
        return S_FALSE;
    }
}

HRESULT CAsyncHttpDownloader::OnCallbackComplete(HRESULT status, HttpObject*, std::uint32_t, void*, std::uint32_t)
{
    // Closes the download file before a partial one is deleted below.
    ReleaseResources();
    if (status != S_OK) {
        // DeleteDownloadFile locks m_cs as well, so the mutex has to be one that a thread can take
        // again while holding it.
        std::lock_guard lock(m_cs);
        DeleteDownloadFile();
    }
    return S_OK;
}

void CAsyncHttpDownloader::GetHeaders(std::string& headers)
{
    headers.clear();
    // An open-ended range: a start position of 1000 gives "bytes=1000-", everything from the
    // 1001st byte on.
    if (m_nStartPos != 0)
        headers += "Range: bytes=" + std::to_string(m_nStartPos) + "-\r\n";
    if (m_fileUpload.IsOpen())
        headers += "Content-Length: " + std::to_string(m_nFileToUploadSize) + "\r\n";
}

std::uint32_t CAsyncHttpDownloader::GetTotalLength()
{
    // A file of 4 GiB or more does not fit 32 bits and gives 0; its real size travels in the
    // Content-Length line from GetHeaders.
    if (m_fileUpload.IsOpen())
        return m_nFileToUploadSize <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(m_nFileToUploadSize) : 0;
    return m_dwUploadSize;
}

HRESULT CAsyncHttpDownloader::SetCredentials(std::uint32_t scheme, std::uint32_t, std::uint32_t target)
{
    if (target != kAuthTargetServer && target != kAuthTargetProxy)
        return E_UNEXPECTED;
    const bool server = target == kAuthTargetServer;
    const std::string& user = server ? m_strUserName : m_strProxyUserName;
    // No user name is no error: S_FALSE lets the caller go on and send without credentials.
    if (user.empty())
        return S_FALSE;
    HttpRequestObject* request = Request();
    if (!request)
        return HResultFromError(ERROR_INVALID_HANDLE);
    return request->SetCredentials(target, scheme, user, server ? m_strPassword : m_strProxyPassword);
}

std::uint32_t CAsyncHttpDownloader::ChooseAuthScheme(std::uint32_t supported, std::uint32_t, std::uint32_t)
{
    // The order is the preference, and the first scheme whose bit is set wins. A server that
    // offers Digest and Basic gets Digest; Basic, which merely encodes the password, comes last. 0
    // means that nothing offered is known here.
    for (std::uint32_t scheme :
         {kAuthSchemeNegotiate, kAuthSchemeNtlm, kAuthSchemePassport, kAuthSchemeDigest, kAuthSchemeBasic}) {
        if (supported & scheme)
            return scheme;
    }
    return 0;
}

HRESULT CAsyncHttpDownloader::OnReadComplete(HttpObject* handle, std::uint32_t code, void* data,
                                             std::uint32_t bytesRead)
{
    // A read of zero bytes marks the end of the answer, so the transfer completes successfully.
    if (bytesRead == 0)
        return OnCallbackComplete(S_OK, handle, code, data, bytesRead);
    std::lock_guard lock(m_cs);
    const HRESULT hr = OnReadData(m_pReadBuffer.get(), bytesRead);
    if (Failed(hr))
        return hr;
    // Each finished read asks for one more, into the same buffer, which is why its bytes must be
    // stored before this call.
    return Request()->ReadData(m_pReadBuffer.get(), m_dwReadBufferSize, nullptr);
}

HRESULT CAsyncHttpDownloader::OnWriteComplete(HttpObject*, std::uint32_t, void*, std::uint32_t)
{
    const HRESULT hr = WriteData();
    // 1 from WriteData means the body is complete. On 0 there is more, and the notification for
    // the piece just written leads back here.
    if (hr == 1)
        return Request()->ReceiveResponse();
    return hr;
}

HRESULT CAsyncHttpDownloader::OnProxyAuthenticationRequired()
{
    return AnswerChallenge(407);
}

HRESULT CAsyncHttpDownloader::OnServerAuthenticationRequired()
{
    return AnswerChallenge(401);
}

// Answers a 401 or 407 once: the same challenge again right after is a login failure.
HRESULT CAsyncHttpDownloader::AnswerChallenge(std::uint32_t status)
{
    std::lock_guard lock(m_cs);
    // Only a repeat directly after counts: a 407 followed by a 401 has both answered, while 401
    // and 401 again means the credentials were refused.
    if (m_dwLastStatusCode == status)
        return HResultFromError(ERROR_WINHTTP_LOGIN_FAILURE);
    HttpRequestObject* request = Request();
    std::uint32_t supported = 0;
    std::uint32_t first = 0;
    std::uint32_t target = 0;
    HRESULT hr = request->QueryAuthSchemes(supported, first, target);
    if (Failed(hr))
        return hr;
    const std::uint32_t scheme = ChooseAuthScheme(supported, first, target);
    // Remembered because a later 401 leads to a new send, which has to carry the proxy credentials
    // again.
    if (status == 407)
        m_dwProxyAuthScheme = scheme;
    if (scheme == 0)
        return HResultFromError(ERROR_WINHTTP_LOGIN_FAILURE);
    hr = SetCredentials(scheme, first, target);
    if (Failed(hr))
        return hr;
    if (status == 401 && m_dwProxyAuthScheme != 0) {
        hr = SetCredentials(m_dwProxyAuthScheme, 0, kAuthTargetProxy);
        if (Failed(hr))
            return hr;
    }
    m_dwLastStatusCode = status;
    // The body goes out again in full with the new send.
    hr = RewindUpload();
    if (Failed(hr))
        return hr;
    std::string headers;
    GetHeaders(headers);
    return request->Send(headers, m_pOptionalData, m_dwOptionalDataLength, GetTotalLength(),
                         static_cast<CHttpHandle*>(this));
}

HRESULT CAsyncHttpDownloader::RewindUpload()
{
    // The count and the file position must go back together: WriteData reads from the position and
    // uses the count to tell when it is done. A body in memory has no position to reset.
    m_nBytesUploaded = 0;
    if (m_fileUpload.IsOpen() && ::lseek(m_fileUpload.Get(), 0, SEEK_SET) < 0)
        return LastSystemError();
    return S_OK;
}

HRESULT CAsyncHttpDownloader::OnHeadersAvailable(HttpObject*, std::uint32_t, void*, std::uint32_t)
{
    HttpRequestObject* request = Request();
    std::uint32_t status = 0;
    const HRESULT hr = request->QueryStatusCode(status);
    if (Failed(hr))
        return hr;
    if (status == 407)
        return OnProxyAuthenticationRequired();
    if (status == 401)
        return OnServerAuthenticationRequired();
    // Any other status ends the transfer as an error, redirects and 204 included.
    if (status != 200 && status != 206)
        return HResultFromError(ERROR_WINHTTP_INVALID_HEADER);
    {
        std::lock_guard lock(m_cs);
        m_dwLastStatusCode = status;
    }
    QueryContentLength(m_nContentLength);
    // An announced length over the limit is refused here, before any of the body is read.
    if (const HRESULT refused = RefuseOversizedAnswer(); Failed(refused))
        return refused;
    // Starts the chain of reads that OnReadComplete continues.
    return request->ReadData(m_pReadBuffer.get(), m_dwReadBufferSize, nullptr);
}

HRESULT CAsyncHttpDownloader::OnRequestError(HttpObject* handle, std::uint32_t code, void* data, std::uint32_t length)
{
    const auto* result = static_cast<const HttpAsyncResult*>(data);
    // The request asks to be sent again, so this is no failure yet; any other error ends the
    // transfer.
    if (result->dwError == ERROR_WINHTTP_RESEND_REQUEST) {
        std::lock_guard lock(m_cs);
        std::string headers;
        GetHeaders(headers);
        return Request()->Send(headers, m_pOptionalData, m_dwOptionalDataLength, GetTotalLength(),
                               static_cast<CHttpHandle*>(this));
    }
    return OnCallbackComplete(HResultFromError(result->dwError), handle, code, data, length);
}

HRESULT CAsyncHttpDownloader::RefuseOversizedAnswer() const
{
    // All bits set stands for an unknown length. The limit itself is allowed: with a limit of
    // 1000, an answer of 1000 bytes passes and one of 1001 is refused, whether announced or
    // counted.
    const bool announcedTooLong = m_nContentLength != ~std::uint64_t{0} && m_nContentLength > m_nMaxAnswerBytes;
    return announcedTooLong || m_nBytesDownloaded > m_nMaxAnswerBytes ? HResultFromError(ERROR_FILE_TOO_LARGE) : S_OK;
}

HRESULT CAsyncHttpDownloader::OnReadData(const void* buffer, std::uint32_t count)
{
    std::lock_guard lock(m_cs);
    // Counts only what this send brought; bytes kept in the file before the resume offset are not
    // included.
    m_nBytesDownloaded += count;
    // Counted as the bytes come, for an answer that announces no length or a false one.
    if (const HRESULT refused = RefuseOversizedAnswer(); Failed(refused))
        return refused;
    HRESULT hr = S_OK;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    if (m_fileDownload.IsOpen()) {
        // write may take fewer bytes than it was given, so the loop goes on from where it stopped.
        // An interrupted call is simply repeated.
        for (std::uint32_t done = 0; done < count;) {
            const ssize_t written = ::write(m_fileDownload.Get(), bytes + done, count - done);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                hr = LastSystemError();
                break;
            }
            done += static_cast<std::uint32_t>(written);
        }
    } else {
        // The array grows by the announced length at once, else by a chunk at a time.
        if (m_arrResponse.empty())
            m_nResponseGrowth = m_nContentLength != ~std::uint64_t{0} ? static_cast<std::uint32_t>(m_nContentLength)
                                                                      : m_dwReadBufferSize;
        const std::size_t needed = m_arrResponse.size() + count;
        // Growing by a step avoids a new allocation for every read. With no announced length and a
        // step of 8096, a first read of 3000 bytes reserves 8096, and reaching 9000 bytes raises
        // that to 16192.
        if (needed > m_arrResponse.capacity())
            m_arrResponse.reserve(std::max(needed, m_arrResponse.capacity() + m_nResponseGrowth));
        m_arrResponse.insert(m_arrResponse.end(), bytes, bytes + count);
    }
    DoBandwidthThrottling();
    return hr;
}

std::chrono::duration<double, std::milli> BandwidthWait(std::uint64_t bytes,
                                                        std::chrono::duration<double, std::milli> elapsed, double limit)
{
    // A limit of zero or less means no limit.
    if (limit <= 0 || elapsed.count() <= 0)
        return {};
    // The time the bytes take at the limit, less the time they took.
    const double due = static_cast<double>(bytes) / limit;
    return std::chrono::duration<double, std::milli>(due > elapsed.count() ? due - elapsed.count() : 0.0);
}

void CAsyncHttpDownloader::DoBandwidthThrottling()
{
    // Works on the totals since the send rather than on the last read, so time lost in a slow
    // stretch is credited to later reads.
    const auto wait =
        BandwidthWait(m_nBytesDownloaded, std::chrono::steady_clock::now() - m_startTime, m_dbBandwidthLimit);
    if (wait.count() > 0)
        std::this_thread::sleep_for(wait);
}

HRESULT CAsyncHttpDownloader::WriteData()
{
    // Returns 1 when the body is complete, 0 when more is to come, or a failure code. A file of
    // 20000 bytes goes out as 8096, 8096 and 3808 bytes, and the third call returns 1. An empty
    // file is complete on the first call.
    std::lock_guard lock(m_cs);
    HttpRequestObject* request = Request();
    if (m_fileUpload.IsOpen()) {
        const ssize_t got = ::read(m_fileUpload.Get(), m_pUploadBuffer.get(), m_dwUploadBufferSize);
        if (got < 0)
            return LastSystemError();
        if (got == 0 && m_nBytesUploaded < m_nFileToUploadSize)
            return HResultFromError(ERROR_HANDLE_EOF);  // the file shrank while it was sent
        const HRESULT hr = request->WriteData(m_pUploadBuffer.get(), static_cast<std::uint32_t>(got));
        if (Failed(hr))
            return hr;
        m_nBytesUploaded += static_cast<std::uint64_t>(got);
        return m_nBytesUploaded >= m_nFileToUploadSize ? 1 : 0;
    }
    // A body in memory goes out in one piece, and with no body at all the result is 1 at once.
    if (m_dwUploadSize != 0) {
        const HRESULT hr = request->WriteData(m_pbyUpload, m_dwUploadSize);
        if (Failed(hr))
            return hr;
    }
    return 1;
}

HRESULT CAsyncHttpDownloader::Initialize(const CHttpConnection& connection, const std::string& objectPath,
                                         const std::string& verb, const std::string& version,
                                         const std::string& referrer, const std::string& acceptTypes)
{
    HRESULT hr = Open(connection, objectPath, verb, version, referrer, acceptTypes);
    if (Failed(hr))
        return hr;
    // Set before anything is sent, so that no notification is missed.
    Request()->SetStatusCallback(&CAsyncHttpDownloader::StatusCallback);
    // Drops the buffers and files of an earlier transfer on this object before new ones are made.
    ReleaseResources();

    std::lock_guard lock(m_cs);
    // The nothrow form gives null instead of an exception, so lack of memory comes back as a
    // status like the other failures.
    m_pReadBuffer.reset(new (std::nothrow) std::uint8_t[kChunkSize]);
    if (!m_pReadBuffer)
        return E_OUTOFMEMORY;
    m_dwReadBufferSize = kChunkSize;
    if (!m_strFileToDownloadInto.empty()) {
        // Kept when present: the bytes before the resume offset stay, the rest goes.
        m_fileDownload = FileHandle(::open(m_strFileToDownloadInto.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
        if (!m_fileDownload.IsOpen())
            return LastSystemError();
        const auto start = static_cast<off_t>(m_nStartPos);
        // The cut and the file position match the Range header: with an offset of 1000, a file of
        // 1500 bytes is cut to 1000 and writing goes on from there. An offset of 0 empties the
        // file.
        if (::ftruncate(m_fileDownload.Get(), start) != 0 || ::lseek(m_fileDownload.Get(), start, SEEK_SET) < 0)
            return LastSystemError();
    }
    if (!m_strFileToUpload.empty()) {
        m_pUploadBuffer.reset(new (std::nothrow) std::uint8_t[kChunkSize]);
        if (!m_pUploadBuffer)
            return E_OUTOFMEMORY;
        m_dwUploadBufferSize = kChunkSize;
        m_fileUpload = FileHandle(::open(m_strFileToUpload.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info { };
        if (!m_fileUpload.IsOpen() || ::fstat(m_fileUpload.Get(), &info) != 0)
            return LastSystemError();
        // The size is fixed here: it is what Content-Length announces and what WriteData counts
        // towards.
        m_nFileToUploadSize = static_cast<std::uint64_t>(info.st_size);
    }
    return S_OK;
}

HRESULT CAsyncHttpDownloader::SendRequest()
{
    HttpRequestObject* request = Request();
    if (!request)
        return HResultFromError(ERROR_INVALID_HANDLE);
    m_dwOptionalDataLength = 0;
    m_pOptionalData = nullptr;
    // Forgets the scheme of an earlier run, so that a 401 brings proxy credentials only if this
    // run met a 407.
    m_dwProxyAuthScheme = 0;
    // Pre-authentication sets the credentials before the first send instead of waiting for a
    // challenge. A missing user name does not stop the send.
    if (m_bProxyPreAuthentication) {
        const HRESULT hr = SetCredentials(m_dwProxyPreAuthScheme, 0, kAuthTargetProxy);
        if (Failed(hr))
            return hr;
    }
    if (m_bServerPreAuthentication) {
        const HRESULT hr = SetCredentials(m_dwServerPreAuthScheme, 0, kAuthTargetServer);
        if (Failed(hr))
            return hr;
    }
    std::string headers;
    GetHeaders(headers);
    // Byte count and start time are reset together, since the throttling divides one by the other.
    m_nBytesDownloaded = 0;
    m_startTime = std::chrono::steady_clock::now();
    // 0 matches no challenge, so the first 401 or 407 of this run is answered and not taken for a
    // repeat.
    m_dwLastStatusCode = 0;
    return request->Send(headers, nullptr, 0, GetTotalLength(), static_cast<CHttpHandle*>(this));
}

void CAsyncHttpDownloader::QueryContentLength(std::uint64_t& length)
{
    // Stays in place when the header is missing or its text has 32 or more characters.
    length = ~std::uint64_t{0};
    std::string text;
    if (Succeeded(Request()->QueryHeader("Content-Length", text)) && text.size() < 32)
        length = std::strtoull(text.c_str(), nullptr, 10);
}

void CAsyncHttpDownloader::ReleaseResources()
{
    // m_arrResponse is left alone, so an answer held in memory can still be read after the
    // transfer has ended.
    std::lock_guard lock(m_cs);
    m_fileDownload.Close();
    m_pReadBuffer.reset();
    m_dwReadBufferSize = 0;
    m_fileUpload.Close();
    m_pUploadBuffer.reset();
    m_dwUploadBufferSize = 0;
    m_nFileToUploadSize = 0;
    m_nBytesUploaded = 0;
    m_pOptionalData = nullptr;
    m_dwOptionalDataLength = 0;
}

HRESULT CAsyncHttpDownloader::DeleteDownloadFile()
{
    std::lock_guard lock(m_cs);
    if (::unlink(m_strFileToDownloadInto.c_str()) != 0)
        return LastSystemError();
    return S_OK;
}

HRESULT CSyncHttpDownloader::SendRequestSync()
{
    HRESULT hr = SendRequest();
    if (Succeeded(hr))
        hr = ReceiveAcceptedAnswer();
    if (Succeeded(hr)) {
        HttpRequestObject* request = Request();
        for (;;) {
            std::uint32_t count = 0;
            hr = request->ReadData(m_pReadBuffer.get(), m_dwReadBufferSize, &count);
            // A count of zero with no failure is the normal end of the answer.
            if (Failed(hr) || count == 0)
                break;
            hr = OnReadData(m_pReadBuffer.get(), count);
            if (Failed(hr))
                break;
        }
    }
    // Covers a failure at any step above, from the send to the last read. The file is closed
    // first, then deleted, and the first error is what the caller gets, whatever the deletion
    // returns.
    if (Failed(hr)) {
        ReleaseResources();
        DeleteDownloadFile();
        return hr;
    }
    return S_OK;
}

// Sends the body, takes the answer's head and answers its challenges until a
// 200 or 206 comes.
HRESULT CSyncHttpDownloader::ReceiveAcceptedAnswer()
{
    HttpRequestObject* request = Request();
    for (;;) {
        HRESULT hr = S_OK;
        // Repeats while WriteData reports more to come; it ends with 1 for a complete body or with
        // a failure.
        do {
            hr = WriteData();
        } while (hr == 0);
        if (Failed(hr))
            return hr;
        hr = request->ReceiveResponse();
        if (Failed(hr))
            return hr;
        std::uint32_t status = 0;
        hr = request->QueryStatusCode(status);
        if (Failed(hr))
            return hr;
        if (status == 407 || status == 401) {
            // These handlers have already rewound the upload and sent the request again, so the
            // loop restarts at writing the body. The same challenge twice running comes back as a
            // login failure, which ends the loop.
            hr = status == 407 ? OnProxyAuthenticationRequired() : OnServerAuthenticationRequired();
            if (Failed(hr))
                return hr;
            continue;
        }
        if (status != 200 && status != 206)
            return HResultFromError(ERROR_WINHTTP_INVALID_HEADER);
        m_dwLastStatusCode = status;
        QueryContentLength(m_nContentLength);
        // The head alone decides here, so an answer announced as too long fails before
        // SendRequestSync reads any of it.
        return RefuseOversizedAnswer();
    }
}

}  // namespace jizdomat

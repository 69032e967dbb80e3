/*
 * Carries one HTTP exchange over a libcurl easy handle in separate steps: Send, WriteData for
 * further pieces of the body, ReceiveResponse, the header queries, then ReadData until it yields 0
 * bytes. curl's callbacks take the body from m_pending and leave one chunk of the answer at a time
 * in m_staged, pausing the transfer when the one is empty or the other still full. In a blocking
 * request Pump drives a private multi handle on the caller's thread; with a session loop the calls
 * only set flags and wake the transfer thread, where Advance acts on them and notifies the owner.
 * m_mutex guards this shared state, and m_notifyMutex the callback.
 */
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "http/AsyncTransferLoop.h"
#include "http/CurlErrors.h"
#include "http/CurlLibrary.h"
#include "http/HttpObjects.h"

namespace jizdomat {

namespace {

// A long because easy_setopt takes its value as a variable argument and reads a long for this
// option.
constexpr long kReceiveChunk = 8096;

// 0 means that curl has no counterpart, as for Passport; SetCredentials relies on it to refuse
// such a scheme.
long CurlSchemeFor(std::uint32_t scheme)
{
    switch (scheme) {
    case kAuthSchemeBasic:
        return CURLAUTH_BASIC;
    case kAuthSchemeNtlm:
        return CURLAUTH_NTLM;
    case kAuthSchemeDigest:
        return CURLAUTH_DIGEST;
    case kAuthSchemeNegotiate:
        return CURLAUTH_NEGOTIATE;
    default:
        return 0;
    }
}

// Folds curl's variants of NTLM and Digest into one scheme each. Passport has no bit in curl, so
// it never shows up in the result.
std::uint32_t SchemesFromCurl(long bits)
{
    std::uint32_t schemes = 0;
    if (bits & CURLAUTH_BASIC)
        schemes |= kAuthSchemeBasic;
    if (bits & (CURLAUTH_NTLM | CURLAUTH_NTLM_WB))
        schemes |= kAuthSchemeNtlm;
    if (bits & (CURLAUTH_DIGEST | CURLAUTH_DIGEST_IE))
        schemes |= kAuthSchemeDigest;
    if (bits & CURLAUTH_NEGOTIATE)
        schemes |= kAuthSchemeNegotiate;
    return schemes;
}

std::uint32_t SchemeFromWord(const std::string& challenge)
{
    // "Basic realm=x" gives "Basic"; without a space find returns npos and the whole text is the
    // word, as in a bare "NTLM".
    const std::string word = challenge.substr(0, challenge.find(' '));
    if (strcasecmp(word.c_str(), "Basic") == 0)
        return kAuthSchemeBasic;
    if (strcasecmp(word.c_str(), "NTLM") == 0)
        return kAuthSchemeNtlm;
    if (strcasecmp(word.c_str(), "Digest") == 0)
        return kAuthSchemeDigest;
    if (strcasecmp(word.c_str(), "Negotiate") == 0)
        return kAuthSchemeNegotiate;
    // Only the first eight letters count, so a word with a suffix, such as "Passport1.4", matches
    // too.
    if (strncasecmp(word.c_str(), "Passport", 8) == 0)
        return kAuthSchemePassport;
    return 0;
}

// The "Name: value\r\n" lines of additional request headers.
std::vector<std::string> HeaderLines(const std::string& headers)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < headers.size();) {
        std::size_t end = headers.find("\r\n", at);
        // The last line may lack its line end; at then becomes size + 2, which ends the loop.
        if (end == std::string::npos)
            end = headers.size();
        // Skips empty lines: "A: 1\r\n\r\nB: 2" gives two lines, not three.
        if (end > at)
            lines.push_back(headers.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The first of the results that is a failure, else CURLE_OK.
CURLcode FirstFailure(std::initializer_list<CURLcode> results)
{
    // The braces at the call sites are evaluated in full, left to right, before this runs: a
    // refused option does not keep the later ones from being set, it only decides the result.
    for (const CURLcode result : results) {
        if (result != CURLE_OK)
            return result;
    }
    return CURLE_OK;
}

}  // namespace

HttpSessionObject::HttpSessionObject()
{
    share = Curl().share_init();
    if (!share)
        return;
    // The lock functions are needed because easy handles on different threads may use the share at
    // once, which curl does not guard by itself.
    Curl().share_setopt(share, CURLSHOPT_LOCKFUNC, &HttpSessionObject::Lock);
    Curl().share_setopt(share, CURLSHOPT_UNLOCKFUNC, &HttpSessionObject::Unlock);
    Curl().share_setopt(share, CURLSHOPT_USERDATA, this);
    // Sharing connections, name lookups and TLS sessions lets a new request, with its own easy
    // handle, reuse what an earlier one to the same server set up.
    Curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    Curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    Curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

HttpSessionObject::~HttpSessionObject()
{
    // The transfer thread stops before the share goes. No easy handle of a request uses the share
    // any more, since a request keeps its session alive until its own easy handle is cleaned up.
    if (loop)
        loop->Stop();
    if (share)
        Curl().share_cleanup(share);
}

void HttpSessionObject::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
{
    // One mutex for each kind of data, indexed by curl's enum. The access argument is ignored, so
    // readers exclude each other as well.
    static_cast<HttpSessionObject*>(self)->m_shareLocks[data].lock();
}

void HttpSessionObject::Unlock(CURL*, curl_lock_data data, void* self)
{
    static_cast<HttpSessionObject*>(self)->m_shareLocks[data].unlock();
}

HRESULT HttpRequestObject::Open(const std::shared_ptr<HttpConnectionObject>& connection, const std::string& path,
                                const std::string& verb, const std::string& version, const std::string& referrer,
                                const std::string& acceptTypes, std::shared_ptr<HttpRequestObject>& request)
{
    // Owned from the start, so that each early return releases what was created through the
    // destructor.
    std::shared_ptr<HttpRequestObject> created(new HttpRequestObject);
    created->m_connection = connection;
    created->m_loop = connection->session->loop;
    created->m_easy = Curl().easy_init();
    if (!created->m_easy)
        return E_OUTOFMEMORY;
    // Only a blocking request has a multi handle of its own; the others are run on the loop's.
    if (!created->m_loop) {
        created->m_multi = Curl().multi_init();
        if (!created->m_multi)
            return E_OUTOFMEMORY;
    }
    // The path is relative to the connection's base URL.
    created->m_strUrl = connection->strBaseUrl + (path.starts_with('/') ? path.substr(1) : path);
    created->m_strVerb = verb;
    created->m_strAccept = acceptTypes;
    created->m_strReferrer = referrer;
    // An empty version and "HTTP/1.1" leave the member's initial value; a name other than these
    // and "HTTP/1.0" is refused.
    if (version == "HTTP/1.0")
        created->m_nHttpVersion = CURL_HTTP_VERSION_1_0;
    else if (!version.empty() && version != "HTTP/1.1")
        return HResultFromError(ERROR_INVALID_PARAMETER);
    // Comes last, so that the transfer thread only gets to know a fully built request.
    if (created->m_loop)
        created->m_loop->Attach(created);
    request = std::move(created);
    return S_OK;
}

HttpRequestObject::~HttpRequestObject()
{
    // The order matters: the easy handle leaves its multi handle before it is cleaned up, the
    // multi handle goes after it, and the header list last, because curl refers to the list
    // without copying it.
    if (m_easy) {
        if (m_loop)
            m_loop->Detach(this);
        else if (m_bAdded)
            Curl().multi_remove_handle(m_multi, m_easy);
        Curl().easy_cleanup(m_easy);
    }
    if (m_multi)
        Curl().multi_cleanup(m_multi);
    Curl().slist_free_all(m_headerList);
}

void HttpRequestObject::SetStatusCallback(HttpStatusCallback callback)
{
    // Waits for a notification in flight, so that an owner that takes its
    // callback away is never called again.
    std::lock_guard lock(m_notifyMutex);
    m_callback = callback;
}

// Only stores the login. curl receives it when Start configures the request, so an answer to a 401
// or 407 takes effect with the next Send.
HRESULT HttpRequestObject::SetCredentials(std::uint32_t target, std::uint32_t scheme, const std::string& user,
                                          const std::string& password)
{
    if (CurlSchemeFor(scheme) == 0 || (target != kAuthTargetServer && target != kAuthTargetProxy))
        return HResultFromError(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(m_mutex);
    if (target == kAuthTargetServer) {
        m_strUser = user;
        m_strPassword = password;
        m_dwServerScheme = scheme;
    } else {
        m_strProxyUser = user;
        m_strProxyPassword = password;
        m_dwProxyScheme = scheme;
    }
    return S_OK;
}

// Begins the exchange anew, also after a challenge. A blocking request is only configured and
// queued here: traffic starts in Pump, and a failure to configure shows up in the next WriteData
// or ReceiveResponse, not in this result.
HRESULT HttpRequestObject::Send(const std::string& headers, const void* optionalData, std::uint32_t optionalLength,
                                std::uint32_t totalLength, void* context)
{
    {
        std::lock_guard lock(m_mutex);
        m_strExtraHeaders = headers;
        m_context = context;
        const auto* bytes = static_cast<const char*>(optionalData);
        // A null pointer gives an empty body whatever optionalLength says.
        m_pending.assign(bytes, bytes + (optionalData ? optionalLength : 0));
        // -1 tells curl that the length is unknown.
        m_nBodyLength = totalLength > 0 ? std::int64_t{totalLength} : -1;
        // A body whose length does not fit the send's 32 bits announces itself in
        // a Content-Length header of its own.
        for (const std::string& line : HeaderLines(headers)) {
            // The header overrides totalLength: "Content-Length: 5000000000" is more than 32 bits
            // can hold (4294967295) but fits here. strtoll skips the blank after the colon.
            if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
                m_nBodyLength = std::strtoll(line.c_str() + 15, nullptr, 10);
        }
        m_bHasBody = totalLength > 0 || !m_pending.empty() || m_nBodyLength > 0;
        m_bFinished = false;
        // Only flags are set, as the easy handle belongs to the transfer thread; Advance clears
        // them and does the work there.
        if (m_loop) {
            m_bRestartDue = true;
            m_bSendNotifyDue = true;
        }
    }
    if (m_loop) {
        m_loop->Wake();
        return S_OK;
    }
    Start();
    return S_OK;
}

// Every option of a request is checked: one that curl refuses (a value out of
// its range, a protocol or a scheme it was built without) fails the request,
// which then never goes out with curl's default in its place.
CURLcode HttpRequestObject::Configure()
{
    // Clears the options of the previous send, so that no old login, verb or body setting lingers,
    // while curl keeps its live connections. Start calls this with m_mutex held.
    Curl().easy_reset(m_easy);
    const HttpSessionObject& session = *m_connection->session;
    return FirstFailure(
        {SetTransfer(session), SetProxy(session), SetSafety(), SetCallbacks(session), SetBody(), SetLogin()});
}

CURLcode HttpRequestObject::SetTransfer(const HttpSessionObject& session)
{
    // PRIVATE stores the pointer as AsyncTransfer*, so it has to be read back as that type. The
    // two LOW_SPEED options work together: less than 1 byte a second for the stall time ends the
    // transfer. A stall time of 0 would switch the check off, hence the minimum of 1; a negative
    // total becomes 0, which means no limit.
    return FirstFailure({
        Curl().easy_setopt(m_easy, CURLOPT_PRIVATE, static_cast<AsyncTransfer*>(this)),
        Curl().easy_setopt(m_easy, CURLOPT_URL, m_strUrl.c_str()),
        Curl().easy_setopt(m_easy, CURLOPT_SHARE, session.share),
        Curl().easy_setopt(m_easy, CURLOPT_HTTP_VERSION, m_nHttpVersion),
        session.strUserAgent.empty() ? CURLE_OK
                                     : Curl().easy_setopt(m_easy, CURLOPT_USERAGENT, session.strUserAgent.c_str()),
        m_strReferrer.empty() ? CURLE_OK : Curl().easy_setopt(m_easy, CURLOPT_REFERER, m_strReferrer.c_str()),
        Curl().easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, session.nConnectTimeoutMs),
        Curl().easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L),
        Curl().easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, session.nStallSeconds)),
        // The stall time-out misses a server that drips a byte now and then; this one does not.
        Curl().easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, std::max(0L, session.nTotalTimeoutMs)),
        Curl().easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L),
        Curl().easy_setopt(m_easy, CURLOPT_MAXREDIRS, 10L),
        Curl().easy_setopt(m_easy, CURLOPT_BUFFERSIZE, kReceiveChunk),
    });
}

CURLcode HttpRequestObject::SetProxy(const HttpSessionObject& session)
{
    // An empty string switches proxies off, including those that curl would take from environment
    // variables; leaving the option unset, as below for the default access, lets curl use them.
    if (session.access == ProxyAccess::None)
        return Curl().easy_setopt(m_easy, CURLOPT_PROXY, "");
    if (session.access != ProxyAccess::Named)
        return CURLE_OK;
    std::string bypass = session.strProxyBypass;
    // curl separates the hosts with commas: "localhost;intranet" becomes "localhost,intranet".
    std::replace(bypass.begin(), bypass.end(), ';', ',');
    return FirstFailure({
        Curl().easy_setopt(m_easy, CURLOPT_PROXY, session.strProxy.c_str()),
        bypass.empty() ? CURLE_OK : Curl().easy_setopt(m_easy, CURLOPT_NOPROXY, bypass.c_str()),
    });
}

// The options that keep a request safe are not left to defaults: HTTP(S)
// alone; redirects never from https down to plain http; certificates checked.
CURLcode HttpRequestObject::SetSafety()
{
    const bool bHttps = m_strUrl.starts_with("https:");
    return FirstFailure({
        Curl().easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https"),
        Curl().easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, bHttps ? "https" : "http,https"),
        Curl().easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L),
        Curl().easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L),
    });
}

CURLcode HttpRequestObject::SetCallbacks(const HttpSessionObject& session)
{
    const CURLcode set = FirstFailure({
        Curl().easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &HttpRequestObject::OnCurlHeader),
        Curl().easy_setopt(m_easy, CURLOPT_HEADERDATA, this),
        Curl().easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &HttpRequestObject::OnCurlWrite),
        Curl().easy_setopt(m_easy, CURLOPT_WRITEDATA, this),
    });
    // Only a blocking request asks the stop check. For the rest curl's progress calls stay off, as
    // they are until NOPROGRESS is set to 0.
    if (set != CURLE_OK || !session.stopRequested || m_loop)
        return set;
    return FirstFailure({
        Curl().easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L),
        Curl().easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &HttpRequestObject::OnCurlProgress),
        Curl().easy_setopt(m_easy, CURLOPT_XFERINFODATA, this),
    });
}

// The verb, the request's headers and the body that goes with them.
CURLcode HttpRequestObject::SetBody()
{
    curl_slist* headers = nullptr;
    auto add = [&headers](const std::string& line) {
        // On failure slist_append returns null and leaves the old list intact, so headers moves on
        // only to a non-null result.
        if (curl_slist* grown = Curl().slist_append(headers, line.c_str()))
            headers = grown;
    };
    if (!m_strAccept.empty())
        add("Accept: " + m_strAccept);
    for (const std::string& line : HeaderLines(m_strExtraHeaders))
        add(line);
    if (m_bHasBody)
        add("Expect:");  // send the body at once, without waiting for "100 Continue"
    // The old list can go because Start has taken the handle off its multi handle and Configure
    // has reset it. The new one must outlive the transfer, hence the member.
    Curl().slist_free_all(m_headerList);
    m_headerList = headers;
    const CURLcode set = Curl().easy_setopt(m_easy, CURLOPT_HTTPHEADER, headers);
    if (set != CURLE_OK)
        return set;

    const std::string verb = m_strVerb.empty() ? "GET" : m_strVerb;
    if (m_bHasBody) {
        // UPLOAD alone would send a PUT; CUSTOMREQUEST puts the wanted verb in its place and
        // leaves the handling of the body unchanged.
        return FirstFailure({
            Curl().easy_setopt(m_easy, CURLOPT_UPLOAD, 1L),
            Curl().easy_setopt(m_easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(m_nBodyLength)),
            Curl().easy_setopt(m_easy, CURLOPT_READFUNCTION, &HttpRequestObject::OnCurlRead),
            Curl().easy_setopt(m_easy, CURLOPT_READDATA, this),
            Curl().easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, verb.c_str()),
        });
    }
    // HEAD needs NOBODY: with the verb merely renamed, curl would wait for a body that the server
    // does not send.
    if (verb == "HEAD")
        return Curl().easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    if (verb != "GET")
        return Curl().easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, verb.c_str());
    return CURLE_OK;
}

CURLcode HttpRequestObject::SetLogin()
{
    // With no user name the login options stay unset and a challenge reaches the caller as status
    // 401 or 407. With one, curl gets a single scheme and so has no choice among several.
    CURLcode set = CURLE_OK;
    if (!m_strUser.empty())
        set = FirstFailure({
            Curl().easy_setopt(m_easy, CURLOPT_USERNAME, m_strUser.c_str()),
            Curl().easy_setopt(m_easy, CURLOPT_PASSWORD, m_strPassword.c_str()),
            Curl().easy_setopt(m_easy, CURLOPT_HTTPAUTH, CurlSchemeFor(m_dwServerScheme)),
        });
    if (set == CURLE_OK && !m_strProxyUser.empty())
        set = FirstFailure({
            Curl().easy_setopt(m_easy, CURLOPT_PROXYUSERNAME, m_strProxyUser.c_str()),
            Curl().easy_setopt(m_easy, CURLOPT_PROXYPASSWORD, m_strProxyPassword.c_str()),
            Curl().easy_setopt(m_easy, CURLOPT_PROXYAUTH, CurlSchemeFor(m_dwProxyScheme)),
        });
    return set;
}

// Puts the request (again) on its multi handle: a re-send after a challenge
// drops what is left of the previous answer.
void HttpRequestObject::Start()
{
    CURLM* multi = m_loop ? m_loop->Multi() : m_multi;
    // A multi handle refuses an easy handle that is already added, and the options are to change
    // only while no transfer runs.
    if (m_bAdded)
        Curl().multi_remove_handle(multi, m_easy);
    m_bAdded = false;
    CURLcode configured = CURLE_OK;
    {
        std::lock_guard lock(m_mutex);
        m_bDone = false;
        m_result = CURLE_OK;
        // Rewinds without clearing m_pending: it holds the first piece of the body, which Send has
        // just put there.
        m_nPendingPos = 0;
        m_bBodyComplete = false;
        m_bReadPaused = false;
        m_answerHeaders.clear();
        m_bHeadIn = false;
        m_dwStatusCode = 0;
        m_staged.clear();
        m_nStagedPos = 0;
        m_bWritePaused = false;
        configured = Configure();
    }
    // Recorded like a failed transfer, so that the waiting steps and Advance find it the usual
    // way. MarkDone locks m_mutex itself, hence the call after the block.
    if (configured != CURLE_OK) {
        MarkDone(configured);
        return;
    }
    m_bAdded = Curl().multi_add_handle(multi, m_easy) == CURLM_OK;
    if (!m_bAdded)
        MarkDone(CURLE_OUT_OF_MEMORY);
}

void HttpRequestObject::Unpause()
{
    {
        std::lock_guard lock(m_mutex);
        // With 40 of 100 staged bytes taken, a paused answer stays paused, as curl would only be
        // refused again. A paused body is always released; if there is still nothing to send,
        // OnCurlRead pauses it once more.
        const bool stagedLeft = m_nStagedPos < m_staged.size();
        if (!m_bReadPaused && !(m_bWritePaused && !stagedLeft))
            return;
        m_bReadPaused = false;
        m_bWritePaused = false;
    }
    // Called without the lock, because curl may deliver held-back data from inside this call, and
    // OnCurlWrite locks m_mutex. CONT releases both directions.
    Curl().easy_pause(m_easy, CURLPAUSE_CONT);
}

// Runs the transfer until the condition holds or the transfer ends; callers check afterwards which
// it was. The condition is called with m_mutex held, so it may read the members directly.
template <class Pred>
void HttpRequestObject::Pump(Pred reached)
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (reached() || m_bDone)
                return;
        }
        int running = 0;
        // Runs the curl callbacks on this thread; they lock m_mutex, so it must be free here.
        Curl().multi_perform(m_multi, &running);
        int queued = 0;
        // The multi handle is private to this request, so a DONE message can only be its own.
        while (CURLMsg* msg = Curl().multi_info_read(m_multi, &queued)) {
            if (msg->msg == CURLMSG_DONE)
                MarkDone(msg->data.result);
        }
        {
            // Checked again before waiting, so that a step that has just been completed returns
            // without a delay.
            std::lock_guard lock(m_mutex);
            if (reached() || m_bDone)
                return;
        }
        // Woken at least ten times a second, so that the progress callback sees
        // a stop asked for by another thread (the dialog's) while the server is silent.
        Curl().multi_poll(m_multi, nullptr, 0, 100, nullptr);
    }
}

// Called with m_mutex held, once a step has failed. A result that maps to error 0 must not pass
// for success, so it becomes the wrong-state error.
HRESULT HttpRequestObject::TransferFailure() const
{
    const std::uint32_t error = WinHttpErrorFromCurl(m_result);
    return error == 0 ? HResultFromError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE) : HResultFromError(error);
}

HRESULT HttpRequestObject::WriteData(const void* data, std::uint32_t length)
{
    {
        std::lock_guard lock(m_mutex);
        const auto* bytes = static_cast<const char*>(data);
        // Drops what curl has already taken: with 8 bytes pending and 8 taken, a new piece of 5
        // leaves exactly those 5.
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_nPendingPos));
        m_nPendingPos = 0;
        m_pending.insert(m_pending.end(), bytes, bytes + length);
        if (m_loop) {
            m_bWriteNotifyDue = true;
            m_bUnpauseDue = true;
        }
    }
    if (m_loop) {
        m_loop->Wake();
        return S_OK;
    }
    Unpause();
    // Returns when curl has taken the whole piece, which does not yet mean that it has reached the
    // server.
    Pump([this] { return m_nPendingPos >= m_pending.size(); });
    std::lock_guard lock(m_mutex);
    // A transfer that ended well before taking everything is no error: the server has answered
    // early, and ReceiveResponse fetches that answer.
    if (m_nPendingPos >= m_pending.size() || !m_bDone || m_result == CURLE_OK)
        return S_OK;
    return TransferFailure();
}

HRESULT HttpRequestObject::ReceiveResponse()
{
    {
        std::lock_guard lock(m_mutex);
        // From now on an empty m_pending means the end of the body, where OnCurlRead would
        // otherwise pause and wait for more.
        m_bBodyComplete = true;
        if (m_loop) {
            m_bHeadWanted = true;
            m_bUnpauseDue = true;
        }
    }
    if (m_loop) {
        m_loop->Wake();
        return S_OK;
    }
    Unpause();
    // m_bHeadIn comes with the first chunk of the body or at the end of the transfer, not with the
    // header lines, so the head of a redirect is not mistaken for the answer.
    Pump([this] { return m_bHeadIn; });
    std::lock_guard lock(m_mutex);
    return m_bHeadIn ? S_OK : TransferFailure();
}

HRESULT HttpRequestObject::QueryStatusCode(std::uint32_t& status)
{
    std::lock_guard lock(m_mutex);
    if (!m_bHeadIn)
        return HResultFromError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    status = m_dwStatusCode;
    return S_OK;
}

HRESULT HttpRequestObject::QueryHeader(const std::string& name, std::string& value)
{
    std::lock_guard lock(m_mutex);
    if (!m_bHeadIn)
        return HResultFromError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    for (const std::string& line : m_answerHeaders) {
        // The colon must follow the name at once, so "Content" does not match "Content-Length: 5".
        // The size check keeps the index in range, and the first matching line wins.
        if (line.size() > name.size() && line[name.size()] == ':' &&
            strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            const std::size_t start = line.find_first_not_of(" \t", name.size() + 1);
            // A header with nothing but blanks after the colon is found, with an empty value.
            value = start == std::string::npos ? std::string() : line.substr(start);
            return S_OK;
        }
    }
    return HResultFromError(ERROR_WINHTTP_HEADER_NOT_FOUND);
}

HRESULT HttpRequestObject::QueryAuthSchemes(std::uint32_t& supported, std::uint32_t& first, std::uint32_t& target)
{
    std::uint32_t status = 0;
    HRESULT hr = QueryStatusCode(status);
    if (Failed(hr))
        return hr;
    if (status != 401 && status != 407)
        return HResultFromError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    const bool proxy = status == 407;
    std::string challenge;
    // first comes from the first challenge line and is 0 when there is none or its scheme is
    // unknown; supported comes from curl's own reading of the challenges. So Passport can appear
    // in first but not in supported.
    first = Succeeded(QueryHeader(proxy ? "Proxy-Authenticate" : "WWW-Authenticate", challenge))
                ? SchemeFromWord(challenge)
                : 0;
    std::lock_guard lock(m_mutex);
    supported = SchemesFromCurl(proxy ? m_nProxyAuthAvail : m_nServerAuthAvail);
    target = proxy ? kAuthTargetProxy : kAuthTargetServer;
    return S_OK;
}

HRESULT HttpRequestObject::ReadData(void* buffer, std::uint32_t size, std::uint32_t* read)
{
    if (m_loop) {
        {
            std::lock_guard lock(m_mutex);
            // The caller's buffer must stay valid until the read or error notification. The read
            // argument is not filled in here, as the count arrives with the notification.
            m_pReadInto = static_cast<char*>(buffer);
            m_dwReadSize = size;
            m_bUnpauseDue = true;
        }
        m_loop->Wake();
        return S_OK;
    }
    Unpause();
    // What is left of the staged chunk is served without touching the network; only an empty one
    // makes this wait.
    Pump([this] { return m_nStagedPos < m_staged.size(); });
    std::unique_lock lock(m_mutex);
    if (m_nStagedPos < m_staged.size()) {
        // A chunk of 8000 bytes read with size 3000 comes out as 3000, 3000 and 2000.
        const std::size_t count = std::min<std::size_t>(size, m_staged.size() - m_nStagedPos);
        std::memcpy(buffer, m_staged.data() + m_nStagedPos, count);
        m_nStagedPos += count;
        *read = static_cast<std::uint32_t>(count);
        return S_OK;
    }
    // Checked only once nothing is staged, so bytes that arrived before a failure are still handed
    // out. Without a failure a count of 0 marks the end of the answer.
    if (m_result != CURLE_OK)
        return TransferFailure();
    *read = 0;
    return S_OK;
}

// The answer's head is in: its status and offered schemes are final.
void HttpRequestObject::TakeAnswerHead()
{
    // Called with m_mutex held, from OnCurlWrite or MarkDone.
    long status = 0;
    Curl().easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    long connectStatus = 0;
    Curl().easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    // MarkDone sets m_bDone and m_result before it calls here, and this test depends on that.
    if (m_bDone && m_result != CURLE_OK && connectStatus == 407)
        status = 407;  // a proxy refused the tunnel until it is answered
    Curl().easy_getinfo(m_easy, CURLINFO_HTTPAUTH_AVAIL, &m_nServerAuthAvail);
    Curl().easy_getinfo(m_easy, CURLINFO_PROXYAUTH_AVAIL, &m_nProxyAuthAvail);
    m_dwStatusCode = static_cast<std::uint32_t>(status);
    m_bHeadIn = true;
}

void HttpRequestObject::MarkDone(CURLcode result)
{
    std::lock_guard lock(m_mutex);
    m_bDone = true;
    m_result = result;
    // An answer without a body never reaches OnCurlWrite, so its head is taken here. After a
    // failure the head stays missing and ReceiveResponse reports the error, except for a proxy's
    // 407, which must get through as a status so that a login can follow.
    if (!m_bHeadIn) {
        long connectStatus = 0;
        Curl().easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
        if (result == CURLE_OK || connectStatus == 407)
            TakeAnswerHead();
    }
}

std::size_t HttpRequestObject::OnCurlRead(char* buffer, std::size_t size, std::size_t count, void* self)
{
    auto& request = *static_cast<HttpRequestObject*>(self);
    std::lock_guard lock(request.m_mutex);
    const std::size_t left = request.m_pending.size() - request.m_nPendingPos;
    if (left > 0) {
        // Takes no more than curl's buffer holds; the rest waits for the next call.
        const std::size_t n = std::min(left, size * count);
        std::memcpy(buffer, request.m_pending.data() + request.m_nPendingPos, n);
        request.m_nPendingPos += n;
        return n;
    }
    if (request.m_bBodyComplete)
        return 0;
    // More of the body may follow, and returning 0 would end it. The flag tells Unpause that there
    // is something to resume.
    request.m_bReadPaused = true;
    return CURL_READFUNC_PAUSE;
}

std::size_t HttpRequestObject::OnCurlWrite(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& request = *static_cast<HttpRequestObject*>(self);
    std::lock_guard lock(request.m_mutex);
    // curl hands on only the final answer's body: redirects and its own
    // authentication rounds are read past.
    if (!request.m_bHeadIn)
        request.TakeAnswerHead();
    // Only one chunk is held at a time. curl keeps refused data and offers it again after Unpause,
    // so a slow reader slows the transfer instead of filling memory.
    if (request.m_nStagedPos < request.m_staged.size()) {
        request.m_bWritePaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Copied because curl's buffer is valid only during this call. Returning less than the full
    // size would make curl fail the transfer.
    request.m_staged.assign(data, data + size * count);
    request.m_nStagedPos = 0;
    return size * count;
}

// curl calls it while a transfer runs and also while it only waits; a
// non-zero answer ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int HttpRequestObject::OnCurlProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* request = static_cast<HttpRequestObject*>(self);
    const std::function<bool()>& stopRequested = request->m_connection->session->stopRequested;
    return stopRequested && stopRequested() ? 1 : 0;
}

std::size_t HttpRequestObject::OnCurlHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& request = *static_cast<HttpRequestObject*>(self);
    // curl's data has no terminating zero, so the length has to be given.
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    std::lock_guard lock(request.m_mutex);
    // A status line opens a new head: after a 301 and then a 200, only the lines of the 200 remain
    // for QueryHeader.
    if (line.starts_with("HTTP/"))
        request.m_answerHeaders.clear();
    if (!line.empty())
        request.m_answerHeaders.push_back(std::move(line));
    return size * count;
}

// --- non-blocking requests, on the session's transfer thread ---

void HttpRequestObject::Notify(std::uint32_t code, void* data, std::uint32_t length)
{
    // Held during the callback, which is what lets SetStatusCallback wait for it. Advance releases
    // m_mutex before calling, so the owner may call ReadData, WriteData or Send from inside the
    // notification.
    std::lock_guard lock(m_notifyMutex);
    if (m_callback)
        m_callback(this, m_context, code, data, length);
}

void HttpRequestObject::Advance()
{
    bool restart = false;
    bool unpause = false;
    {
        std::lock_guard lock(m_mutex);
        // Reads and clears each flag in one locked step, so one that is set later is kept for the
        // next round.
        std::swap(restart, m_bRestartDue);
        std::swap(unpause, m_bUnpauseDue);
    }
    if (restart)
        Start();
    if (unpause)
        Unpause();
    // Each pass delivers at most one notification, without the lock, and then looks at the state
    // afresh, because the callback may have changed it.
    for (;;) {
        std::unique_lock lock(m_mutex);
        // After a Send from inside a callback the state still belongs to the old answer, so
        // nothing more is reported until the restart.
        if (m_bFinished || m_bRestartDue)
            return;
        if (m_bSendNotifyDue) {
            m_bSendNotifyDue = false;
            lock.unlock();
            Notify(kCallbackSendRequestComplete, nullptr, 0);
            continue;
        }
        if (m_bWriteNotifyDue && m_nPendingPos >= m_pending.size()) {
            m_bWriteNotifyDue = false;
            // Counts the whole buffer: the last piece plus whatever was still unsent when it was
            // added. The variable lives only as long as the notification.
            std::uint32_t written = static_cast<std::uint32_t>(m_pending.size());
            lock.unlock();
            Notify(kCallbackWriteComplete, &written, sizeof written);
            continue;
        }
        if (m_bHeadWanted && m_bHeadIn) {
            m_bHeadWanted = false;
            lock.unlock();
            Notify(kCallbackHeadersAvailable, nullptr, 0);
            continue;
        }
        if (m_pReadInto && m_nStagedPos < m_staged.size()) {
            // Cleared before the notification, because the callback may already set the next
            // buffer through ReadData.
            char* buffer = std::exchange(m_pReadInto, nullptr);
            const std::size_t count = std::min<std::size_t>(m_dwReadSize, m_staged.size() - m_nStagedPos);
            std::memcpy(buffer, m_staged.data() + m_nStagedPos, count);
            m_nStagedPos += count;
            lock.unlock();
            // If the chunk is used up, curl can fetch the next one without waiting for another
            // read.
            Unpause();
            Notify(kCallbackReadComplete, buffer, static_cast<std::uint32_t>(count));
            continue;
        }
        if (!m_bDone)
            return;
        // With staged bytes served above, a read still open here has met the end of the answer and
        // gets 0 bytes. Without an open read the end waits for the next ReadData.
        if (m_result == CURLE_OK) {
            if (!m_pReadInto)
                return;
            char* buffer = std::exchange(m_pReadInto, nullptr);
            m_bFinished = true;
            lock.unlock();
            Notify(kCallbackReadComplete, buffer, 0);
            return;
        }
        if (m_bHeadIn && !m_pReadInto && !m_bHeadWanted)
            return;  // the owner has not asked for the rest of the body yet
        // Names the step the owner is waiting for, the latest one first: a connection lost while
        // the head is wanted is reported as kApiReceiveResponse. The structure is valid only
        // during the notification.
        HttpAsyncResult failure{m_pReadInto         ? kApiReadData
                                : m_bHeadWanted     ? kApiReceiveResponse
                                : m_bWriteNotifyDue ? kApiWriteData
                                                    : kApiSendRequest,
                                WinHttpErrorFromCurl(m_result)};
        m_pReadInto = nullptr;
        m_bHeadWanted = false;
        // Ends all reports until the next Send, so the failure is notified once.
        m_bFinished = true;
        lock.unlock();
        Notify(kCallbackRequestError, &failure, sizeof failure);
        return;
    }
}

}  // namespace jizdomat

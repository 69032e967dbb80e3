// The download layer's terms, shared by its handles (HttpHandles.h) and the
// objects behind them (HttpObjects.h): notification codes, authentication
// schemes, proxy access and the object an open handle refers to.
#pragma once

#include <cstdint>

namespace jizdomat {

// Notifications of the non-blocking transfer, handed to OnCallback.
constexpr std::uint32_t kCallbackHeadersAvailable = 0x00020000;
constexpr std::uint32_t kCallbackReadComplete = 0x00080000;
constexpr std::uint32_t kCallbackWriteComplete = 0x00100000;
constexpr std::uint32_t kCallbackRequestError = 0x00200000;
constexpr std::uint32_t kCallbackSendRequestComplete = 0x00400000;

// What a request-error notification carries: the operation that failed and its error number.
struct HttpAsyncResult {
    std::uint32_t dwResult;
    std::uint32_t dwError;
};
constexpr std::uint32_t kApiReceiveResponse = 1;
constexpr std::uint32_t kApiReadData = 2;
constexpr std::uint32_t kApiWriteData = 4;
constexpr std::uint32_t kApiSendRequest = 5;

// Authentication schemes (bits) and targets.
constexpr std::uint32_t kAuthSchemeBasic = 1;
constexpr std::uint32_t kAuthSchemeNtlm = 2;
constexpr std::uint32_t kAuthSchemePassport = 4;
constexpr std::uint32_t kAuthSchemeDigest = 8;
constexpr std::uint32_t kAuthSchemeNegotiate = 16;
constexpr std::uint32_t kAuthTargetServer = 0;
constexpr std::uint32_t kAuthTargetProxy = 1;

// Session flag: its requests run as non-blocking transfers driven by notifications.
constexpr std::uint32_t kSessionFlagAsync = 0x10000000;

// How a session reaches the servers. Default: the process's proxy settings
// (http_proxy, https_proxy, no_proxy); None: always direct; Named: the given proxy.
enum class ProxyAccess { Default, None, Named };

// What an open handle refers to; its kinds live in HttpObjects.h.
class HttpObject {
public:
    virtual ~HttpObject() = default;
};

}  // namespace jizdomat

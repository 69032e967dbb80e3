// curl's failures as the WinHTTP error numbers of the same meaning, so that
// a status reads the same whatever client carried the request.
#pragma once

#include <curl/curl.h>

#include <cstdint>

namespace jizdomat {

// 0 for CURLE_OK; a failure curl names no better is ERROR_WINHTTP_INTERNAL_ERROR.
std::uint32_t WinHttpErrorFromCurl(CURLcode code);

}  // namespace jizdomat

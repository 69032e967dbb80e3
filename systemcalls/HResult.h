// Statuses of the geocoding layer: 32-bit values in the HRESULT convention.
// S_OK is 0, S_FALSE 1 (nothing to do, or not handled), failures are negative.
// A failed system call with error number e is 0x80070000 | (e & 0xFFFF); the
// HTTP layer reports its transport failures with the WinHTTP error numbers, so
// that a status keeps one meaning whatever client library carried the request.
#pragma once

#include <cstdint>

namespace jizdomat {

using HRESULT = std::int32_t;

constexpr HRESULT HResultFromError(std::uint32_t error)
{
    return error == 0 ? 0 : static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

constexpr bool Failed(HRESULT hr)
{
    return hr < 0;
}
constexpr bool Succeeded(HRESULT hr)
{
    return hr >= 0;
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// System and WinHTTP error numbers that the layer reports.
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_OUTOFMEMORY = 14;
constexpr std::uint32_t ERROR_HANDLE_EOF = 38;
constexpr std::uint32_t ERROR_MOD_NOT_FOUND = 126;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_FILE_TOO_LARGE = 223;
constexpr std::uint32_t ERROR_FILE_CORRUPT = 1392;
constexpr std::uint32_t ERROR_WINHTTP_TIMEOUT = 12002;
constexpr std::uint32_t ERROR_WINHTTP_INTERNAL_ERROR = 12004;
constexpr std::uint32_t ERROR_WINHTTP_INVALID_URL = 12005;
constexpr std::uint32_t ERROR_WINHTTP_UNRECOGNIZED_SCHEME = 12006;
constexpr std::uint32_t ERROR_WINHTTP_NAME_NOT_RESOLVED = 12007;
constexpr std::uint32_t ERROR_WINHTTP_LOGIN_FAILURE = 12015;
constexpr std::uint32_t ERROR_WINHTTP_OPERATION_CANCELLED = 12017;
constexpr std::uint32_t ERROR_WINHTTP_INCORRECT_HANDLE_STATE = 12019;
constexpr std::uint32_t ERROR_WINHTTP_CANNOT_CONNECT = 12029;
constexpr std::uint32_t ERROR_WINHTTP_CONNECTION_ERROR = 12030;
constexpr std::uint32_t ERROR_WINHTTP_RESEND_REQUEST = 12032;
constexpr std::uint32_t ERROR_WINHTTP_HEADER_NOT_FOUND = 12150;
constexpr std::uint32_t ERROR_WINHTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr std::uint32_t ERROR_WINHTTP_INVALID_HEADER = 12153;
constexpr std::uint32_t ERROR_WINHTTP_REDIRECT_FAILED = 12156;
constexpr std::uint32_t ERROR_WINHTTP_SECURE_FAILURE = 12175;

}  // namespace jizdomat

// Finding a line's end and its first "$" in one pass over the bytes read.
//
// The line feed that ends a line and the "$" that starts a sentence are the
// only bytes the reader and the decoders look for before a sentence's fields.
// ScanLine looks for both sixteen bytes at a time (SSE2, which every x86-64
// has); elsewhere it asks memchr twice.
#pragma once

#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace jizdomat {

struct LineScan {
    std::size_t nLineFeed;  // offset of the first '\n', or the size scanned
    std::size_t nDollar;    // offset of the first '$' before it, or nLineFeed
};

// Scans the n bytes at p; reads none beyond them. Inline: it runs once a line.
#ifdef __SSE2__

inline LineScan ScanLine(const char* p, std::size_t n)
{
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const __m128i dollars = _mm_set1_epi8('$');
    std::size_t nDollar = n;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)));
        const unsigned dollar = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, dollars)));
        if (dollar != 0 && nDollar == n)
            nDollar = i + static_cast<std::size_t>(__builtin_ctz(dollar));
        if (lf != 0) {
            const std::size_t nLineFeed = i + static_cast<std::size_t>(__builtin_ctz(lf));
            return {nLineFeed, nDollar < nLineFeed ? nDollar : nLineFeed};
        }
    }
    // The last few bytes one at a time: a vector load would read past them.
    for (; i < n; ++i) {
        if (p[i] == '$' && nDollar == n)
            nDollar = i;
        else if (p[i] == '\n')
            return {i, nDollar < i ? nDollar : i};
    }
    return {n, nDollar};
}

#else

inline LineScan ScanLine(const char* p, std::size_t n)
{
    const void* found = std::memchr(p, '\n', n);
    const std::size_t nLineFeed = found ? static_cast<std::size_t>(static_cast<const char*>(found) - p) : n;
    const void* dollar = std::memchr(p, '$', nLineFeed);
    return {nLineFeed, dollar ? static_cast<std::size_t>(static_cast<const char*>(dollar) - p) : nLineFeed};
}

#endif

}  // namespace jizdomat

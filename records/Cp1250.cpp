#include "records/Cp1250.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace jizdomat {

namespace {

// One converter per thread, opened on the first non-ASCII line.
class Converter {
public:
    Converter() : m_cd(::iconv_open("CP1250", "UTF-8")) { }
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            ::iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// The length of the UTF-8 sequence at the front of `s` when it is whole and
// valid; otherwise the length of its longest valid start (at least 1), which is
// what one replacement character stands for.
std::size_t SequenceLength(const unsigned char* s, std::size_t n)
{
    const unsigned char b = s[0];
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the first continuation byte
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0)
            lo = 0xA0;
        if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0)
            lo = 0x90;
        if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 1;
    }
    std::size_t i = 1;
    for (; i <= need && i < n; ++i) {
        const unsigned char c = s[i];
        const bool ok = i == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        if (!ok)
            break;
    }
    return i;
}

}  // namespace

bool IsAscii(std::string_view text)
{
    const char* p = text.data();
    std::size_t n = text.size();
    // Four words a round, each into its own sum, so that the rounds don't wait
    // for one another.
    std::uint64_t sums[4] = {};
    for (; n >= 32; p += 32, n -= 32) {
        for (int i = 0; i < 4; ++i) {
            std::uint64_t word;
            std::memcpy(&word, p + 8 * i, 8);
            sums[i] |= word;
        }
    }
    std::uint64_t bits = sums[0] | sums[1] | sums[2] | sums[3];
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        bits |= word;
    }
    for (; n > 0; ++p, --n)
        bits |= static_cast<unsigned char>(*p);
    return (bits & 0x8080808080808080ULL) == 0;
}

std::size_t Utf8ToCp1250(std::string_view utf8, char* out, std::size_t outSize)
{
    thread_local Converter converter;
    iconv_t cd = converter.Get();
    char* in = const_cast<char*>(utf8.data());  // iconv's signature; it does not write
    std::size_t inLeft = utf8.size();
    char* o = out;
    std::size_t outLeft = outSize;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without the converter every non-ASCII byte is a character we can't show.
        for (; inLeft > 0 && outLeft > 0; --inLeft, --outLeft, ++in)
            *o++ = static_cast<unsigned char>(*in) < 0x80 ? *in : '?';
        return static_cast<std::size_t>(o - out);
    }
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0 && outLeft > 0) {
        if (::iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;  // E2BIG: the output is full
        // A character the code page lacks, or a broken sequence: one "?".
        *o++ = '?';
        --outLeft;
        const std::size_t skip = SequenceLength(reinterpret_cast<const unsigned char*>(in), inLeft);
        in += skip;
        inLeft -= skip;
    }
    return static_cast<std::size_t>(o - out);
}

}  // namespace jizdomat

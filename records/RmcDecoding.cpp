#include "records/RmcDecoding.h"

#include <algorithm>
#include <cstring>

namespace jizdomat {

namespace {

// The longest sentence the probe hands over in RmcCutAtChecksum mode.
constexpr std::size_t kMaxCutSentence = 511;

// The talkers whose RMC sentence carries a fix: GPS, any combination, GLONASS,
// Galileo, BeiDou (under both of its names), QZSS and NavIC.
bool IsGnssTalker(char first, char second)
{
    switch (first) {
    case 'G':
        return second == 'P' || second == 'N' || second == 'L' || second == 'A' || second == 'B' || second == 'Q' ||
               second == 'I';
    case 'B':
        return second == 'D';
    default:
        return false;
    }
}

}  // namespace

std::size_t FindRmcSentence(std::string_view text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // Every "$" is a candidate; the logger puts one sentence on a line, so there
    // are only a few.
    for (const char* p = begin; end - p >= 6;) {
        const void* found = std::memchr(p, '$', static_cast<std::size_t>(end - p - 5));
        if (!found)
            break;
        const char* dollar = static_cast<const char*>(found);
        if (dollar[3] == 'R' && dollar[4] == 'M' && dollar[5] == 'C' && IsGnssTalker(dollar[1], dollar[2]))
            return static_cast<std::size_t>(dollar - begin);
        p = dollar + 1;
    }
    return std::string_view::npos;
}

bool DecodeRmc(NMEA0183& decoder, std::string_view text, RmcMode mode)
{
    const std::size_t at = FindRmcSentence(text);
    if (at == std::string_view::npos)
        return false;
    std::string_view sentence = text.substr(at);
    if (mode == RmcCutAtChecksum) {
        const std::size_t star = sentence.find('*');
        if (star == std::string_view::npos)
            return true;
        sentence = sentence.substr(0, std::min(star, kMaxCutSentence));
    }
    decoder.SetSentence(sentence);
    decoder.Parse();
    return true;
}

}  // namespace jizdomat

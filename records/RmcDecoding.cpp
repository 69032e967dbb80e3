#include "records/RmcDecoding.h"

#include <algorithm>

namespace jizdomat {

namespace {

// The longest sentence the probe hands over in RmcCutAtChecksum mode.
constexpr std::size_t kMaxCutSentence = 511;

}  // namespace

bool DecodeRmc(NMEA0183& decoder, std::string_view text, RmcMode mode)
{
    const std::size_t at = text.find("$GPRMC");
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

#include "records/Nmea0183.h"

#include <cstdint>

#include "records/FieldScanner.h"

namespace jizdomat {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two characters of the time text as a number (0 when they are not digits).
int TimeGroup(std::string_view time, std::size_t at)
{
    return ReadLeadingInteger(time.substr(at, 2));
}

FixStatus StatusOf(std::string_view field)
{
    if (field == "A") return FixStatus::Valid;
    if (field == "V") return FixStatus::Invalid;
    return FixStatus::Unknown;
}

}  // namespace

std::string_view SENTENCE::AddressField() const
{
    const std::string_view text = Text();
    if (text.empty())
        return {};
    const std::string_view rest = text.substr(1);
    return rest.substr(0, rest.find_first_of(",*"));
}

bool SENTENCE::IsChecksumGood() const
{
    const std::string_view text = Text();
    const std::size_t star = text.find('*');
    if (star == std::string_view::npos)
        return true;
    std::string_view field = text.substr(star + 1);
    field = field.substr(0, field.find_first_of(",*"));
    if (field.empty())
        return true;

    unsigned computed = 0;
    for (std::size_t i = 1; i < star; ++i)
        computed ^= static_cast<unsigned char>(text[i]);
    // Every leading hex digit counts, so digits run on from a joined line make a
    // different (larger) number; it stops growing once it can no longer match.
    std::uint32_t given = 0;
    for (const char c : field) {
        const int digit = HexDigit(c);
        if (digit < 0)
            break;
        if (given <= 0xFFFFFFu)
            given = given * 16 + static_cast<std::uint32_t>(digit);
    }
    return given == computed;
}

bool RMC::Parse(const SENTENCE& sentence)
{
    if (!sentence.IsChecksumGood())
        return false;

    std::string_view time, status, north, east, date;
    double lat = 0.0, lon = 0.0, speed = 0.0;
    ScanFields(sentence.Text(), "_ttftftf_t",
               {&time, &status, &lat, &north, &lon, &east, &speed, &date});

    // The time text is taken before its time of day is checked, so a sentence
    // with a bad time leaves its time text behind and nothing else.
    strUtcTime.assign(time);
    if (time.size() >= 6) {
        const int hour = TimeGroup(time, 0);
        const int minute = TimeGroup(time, 2);
        const int second = TimeGroup(time, 4);
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return false;
    }
    Status = StatusOf(status);
    Position.Latitude.dValue = lat;
    Position.Latitude.strHemisphere.assign(north);
    Position.Longitude.dValue = lon;
    Position.Longitude.strHemisphere.assign(east);
    dSpeedOverGroundKnots = speed;
    strDate.assign(date);
    return true;
}

bool NMEA0183::Parse()
{
    const std::string_view text = m_sentence.Text();
    if (text.empty() || text.front() != '$') {
        m_strLastSentenceIdReceived.clear();
        return false;
    }
    const std::string_view address = m_sentence.AddressField();
    if (!address.empty() && address.front() == 'P')
        m_strLastSentenceIdReceived.assign("P");
    else
        m_strLastSentenceIdReceived.assign(address.substr(address.size() < 3 ? 0 : address.size() - 3));

    RESPONSE* const responses[] = {&Rmc};
    for (RESPONSE* response : responses) {
        if (response->Mnemonic() == m_strLastSentenceIdReceived)
            return response->Parse(m_sentence);
    }
    return false;
}

}  // namespace jizdomat

#include "records/Nmea0183.h"

#include <cstdint>
#include <cstring>

#include "records/FieldScanner.h"

namespace jizdomat {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Two characters of the time text as a number (0 when they are not digits).
int TimeGroup(std::string_view time, std::size_t at)
{
    const char tens = time[at];
    const char ones = time[at + 1];
    if (tens >= '0' && tens <= '9' && ones >= '0' && ones <= '9')
        return 10 * (tens - '0') + (ones - '0');
    return ReadLeadingInteger(time.substr(at, 2));  // a sign, or fewer digits
}

FixStatus StatusOf(std::string_view field)
{
    if (field == "A")
        return FixStatus::Valid;
    if (field == "V")
        return FixStatus::Invalid;
    return FixStatus::Unknown;
}

// The exclusive-or of all bytes, eight at a time.
unsigned XorOfBytes(std::string_view bytes)
{
    std::uint64_t wide = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        wide ^= word;
    }
    wide ^= wide >> 32;
    wide ^= wide >> 16;
    wide ^= wide >> 8;
    unsigned x = static_cast<unsigned>(wide & 0xFF);
    for (; i < bytes.size(); ++i)
        x ^= static_cast<unsigned char>(bytes[i]);
    return x;
}

// A receiver repeats its talker, hemispheres and date sentence after sentence.
// These texts are a few characters long: comparing them character by character
// costs less than assigning them again (or than a call to compare them).
void AssignChanged(std::string& field, std::string_view text)
{
    bool bSame = field.size() == text.size();
    for (std::size_t i = 0; bSame && i < text.size(); ++i)
        bSame = field[i] == text[i];
    if (!bSame)
        field.assign(text);
}

}  // namespace

std::string_view SENTENCE::AddressField() const
{
    const std::string_view field = m_fields.Field(0);
    return field.empty() ? field : field.substr(1);
}

bool SENTENCE::IsChecksumGood() const
{
    const std::string_view text = Text();
    const std::size_t star = m_fields.Star();
    if (star == std::string_view::npos)
        return true;
    const std::string_view field = text.substr(star + 1, m_fields.ChecksumFieldEnd() - star - 1);
    if (field.empty())
        return true;

    const unsigned computed = XorOfBytes(text.substr(1, star - 1));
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

    // Fields 1 to 9: time, status, latitude and hemisphere, longitude and
    // hemisphere, speed, course (not used), date.
    const SentenceFields& fields = sentence.Fields();
    const std::string_view time = fields.Field(1);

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
    Status = StatusOf(fields.Field(2));
    Position.Latitude.dValue = fields.Number(3);
    AssignChanged(Position.Latitude.strHemisphere, fields.Field(4));
    Position.Longitude.dValue = fields.Number(5);
    AssignChanged(Position.Longitude.strHemisphere, fields.Field(6));
    dSpeedOverGroundKnots = fields.Number(7);
    AssignChanged(strDate, fields.Field(9));
    return true;
}

bool NMEA0183::Parse()
{
    m_bLastParsed = false;
    const std::string_view text = m_sentence.Text();
    if (text.empty() || text.front() != '$') {
        m_strLastSentenceIdReceived.clear();
        return false;
    }
    const std::string_view address = m_sentence.AddressField();
    if (!address.empty() && address.front() == 'P')
        m_strLastSentenceIdReceived.assign(1, 'P');
    else
        AssignChanged(m_strLastSentenceIdReceived, address.substr(address.size() < 3 ? 0 : address.size() - 3));

    RESPONSE* const responses[] = {&Rmc};
    for (RESPONSE* response : responses) {
        if (response->Mnemonic() == m_strLastSentenceIdReceived)
            return m_bLastParsed = response->Parse(m_sentence);
    }
    return false;
}

}  // namespace jizdomat

#include "xls/DateCells.h"

#include "xls/UnicodeText.h"

#include <map>
#include <string>

namespace jizdomat {

using namespace biff;

namespace {

// The built-in number formats that show a date: 14-17 and 22 everywhere, 27-36
// and 50-58 in East Asian versions; 18-21 and 45-47 are times of day alone.
bool IsBuiltInDate(std::uint16_t format)
{
    return (format >= 14 && format <= 17) || format == 22 || (format >= 27 && format <= 36) ||
           (format >= 50 && format <= 58);
}

// A FORMAT record's code: its index, then a string of 16-bit length, one byte
// of flags and the characters (one or two bytes each).
std::string FormatCode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 5)
        return {};
    const std::size_t count = ReadU16(payload, 2);
    const bool highByte = (payload[4] & 0x01) != 0;
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 5 + i * (highByte ? 2 : 1);
        if (at + (highByte ? 2 : 1) > payload.size())
            break;
        text += highByte ? static_cast<char16_t>(ReadU16(payload, at)) : static_cast<char16_t>(payload[at]);
    }
    return Utf16ToUtf8(text);
}

}  // namespace

bool IsDateFormatCode(std::string_view code)
{
    bool day = false;
    bool month = false;
    bool hourOrSecond = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t end = code.find('"', i + 1);
            i = end == std::string_view::npos ? code.size() : end;
        } else if (c == '[') {
            const std::size_t end = code.find(']', i + 1);
            i = end == std::string_view::npos ? code.size() : end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // an escaped character, a space as wide as one, a fill character
        } else if (c == 'd' || c == 'D' || c == 'y' || c == 'Y') {
            day = true;
        } else if (c == 'm' || c == 'M') {
            month = true;
        } else if (c == 'h' || c == 'H' || c == 's' || c == 'S') {
            hourOrSecond = true;
        }
    }
    // "m" is the minute beside an hour or a second ("hh:mm", "mm:ss").
    return day || (month && !hourOrSecond);
}

DateCells DateCells::FromGlobals(std::span<const Record> globals)
{
    DateCells dates;
    std::map<std::uint16_t, bool> dateFormats;
    for (const Record& record : globals) {
        if (record.type == kDateMode && record.data.size() >= 2)
            dates.from1904_ = ReadU16(record.data, 0) != 0;
        else if (record.type == kFormat && record.data.size() >= 2)
            dateFormats[ReadU16(record.data, 0)] = IsDateFormatCode(FormatCode(record.data));
    }
    for (const Record& record : globals) {
        if (record.type != kXf)
            continue;
        const std::uint16_t format = record.data.size() >= 4 ? ReadU16(record.data, 2) : 0;
        const auto written = dateFormats.find(format);
        dates.dateXfs_.push_back(written != dateFormats.end() ? written->second : IsBuiltInDate(format));
    }
    return dates;
}

}  // namespace jizdomat

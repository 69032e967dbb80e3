#include "cli/ArgumentBytes.h"

#include <cstring>

namespace jizdomat::cli {

namespace {

constexpr char16_t kKeptByte = 0xDC00;

// The length of the valid UTF-8 sequence at `text`, or 0 when there is none:
// no overlong form, no surrogate, nothing beyond U+10FFFF.
std::size_t Utf8SequenceAt(const unsigned char* text, std::size_t left)
{
    const unsigned char lead = text[0];
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (text[i] & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

QString DecodeArgument(const char* argument)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(argument);
    const std::size_t size = std::strlen(argument);
    QString text;
    for (std::size_t i = 0; i < size;) {
        const std::size_t length = Utf8SequenceAt(bytes + i, size - i);
        if (length == 0) {
            text += QChar(static_cast<char16_t>(kKeptByte + bytes[i]));
            ++i;
            continue;
        }
        text += QString::fromUtf8(argument + i, static_cast<qsizetype>(length));
        i += length;
    }
    return text;
}

// Only a lone low surrogate is a kept byte; one after a high surrogate is half a character.
bool IsKeptByte(const QString& argument, qsizetype i)
{
    const char16_t unit = argument.at(i).unicode();
    const bool afterHigh = i > 0 && argument.at(i - 1).isHighSurrogate();
    return unit >= kKeptByte + 0x80 && unit <= kKeptByte + 0xFF && !afterHigh;
}

}  // namespace

QStringList ArgumentsAsGiven(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << DecodeArgument(argv[i]);
    return arguments;
}

std::string PathBytes(const QString& argument)
{
    std::string bytes;
    qsizetype textStart = 0;
    auto flushText = [&](qsizetype end) { bytes += argument.mid(textStart, end - textStart).toUtf8().toStdString(); };
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (IsKeptByte(argument, i)) {
            flushText(i);
            bytes += static_cast<char>(argument.at(i).unicode() - kKeptByte);
            textStart = i + 1;
        }
    }
    flushText(argument.size());
    return bytes;
}

std::optional<std::string> TextBytes(const QString& argument)
{
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (IsKeptByte(argument, i))
            return std::nullopt;
    }
    return argument.toUtf8().toStdString();
}

}  // namespace jizdomat::cli

/*
 * Decoding adds 0xDC00 to each byte that is not UTF-8, and PathBytes takes it off again.
 * IsKeptByte is the one test both readers share: PathBytes writes such a unit back as its raw
 * byte, TextBytes refuses the whole argument.
 */
#include "cli/ArgumentBytes.h"

#include <glib.h>

#include <cstring>

namespace jizdomat::cli {

namespace {

constexpr char16_t kKeptByte = 0xDC00;

QString DecodeArgument(const char* argument)
{
    const std::size_t size = std::strlen(argument);
    QString text;
    for (std::size_t i = 0; i < size;) {
        // GLib's check refuses overlong forms, surrogates and anything beyond U+10FFFF.
        const gchar* validEnd = nullptr;
        // The result is not needed, as validEnd stops at the first bad byte or at the end. With
        // the bytes 61 E9 62, the first pass takes "a" and keeps E9 as U+DCE9, the second takes
        // "b".
        g_utf8_validate_len(argument + i, size - i, &validEnd);
        const auto valid = static_cast<std::size_t>(validEnd - (argument + i));
        text += QString::fromUtf8(argument + i, static_cast<qsizetype>(valid));
        i += valid;
        if (i < size) {
            text += QChar(static_cast<char16_t>(kKeptByte + static_cast<unsigned char>(argument[i])));
            ++i;
        }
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
    // Text goes out in whole runs because a surrogate pair must reach toUtf8 undivided.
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

#include "xls/UnicodeText.h"

#include <glib.h>

#include <memory>

namespace jizdomat::biff {

namespace {

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text)
{
    const std::unique_ptr<gchar, GFreeDeleter> valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    glong length = 0;
    const std::unique_ptr<gunichar2, GFreeDeleter> wide(g_utf8_to_utf16(valid.get(), -1, nullptr, &length, nullptr));
    if (!wide) {
        return {};
    }
    return std::u16string(reinterpret_cast<const char16_t*>(wide.get()), static_cast<std::size_t>(length));
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    // Encoded here rather than by GLib: the booked-trip check of a Load reads
    // tens of thousands of texts, and GLib's conversion (with a cleaned copy
    // first and an allocation of its own) was most of its time. The result is
    // GLib's: the text ends at its first U+0000, and a surrogate without its
    // pair (a damaged string) becomes U+FFFD so that the text stays valid UTF-8.
    std::string out(3 * text.size(), '\0');  // room for the longest: three bytes a unit
    char* at = out.data();
    const auto put = [&at](char32_t byte) { *at++ = static_cast<char>(byte); };
    for (std::size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            put(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

bool FitsOneByte(const std::u16string& text)
{
    for (const char16_t c : text) {
        if (c > 0xFF) {
            return false;
        }
    }
    return true;
}

void PutCharacters(Bytes& out, std::u16string_view text, bool highByte)
{
    // The room made at once: a book's tens of thousands of texts went out a
    // byte at a time before.
    const std::size_t at = out.size();
    out.resize(at + text.size() * (highByte ? 2 : 1));
    std::uint8_t* p = out.data() + at;
    for (const char16_t c : text) {
        *p++ = static_cast<std::uint8_t>(c);
        if (highByte) {
            *p++ = static_cast<std::uint8_t>(c >> 8);
        }
    }
}

void PutShortString(Bytes& out, const std::u16string& text)
{
    const std::u16string cut = text.substr(0, 255);
    const bool highByte = !FitsOneByte(cut);
    PutU8(out, static_cast<std::uint8_t>(cut.size()));
    PutU8(out, highByte ? 1 : 0);
    PutCharacters(out, cut, highByte);
}

void PutLongString(Bytes& out, const std::u16string& text)
{
    const bool highByte = !FitsOneByte(text);
    PutU16(out, static_cast<std::uint16_t>(text.size()));
    PutU8(out, highByte ? 1 : 0);
    PutCharacters(out, text, highByte);
}

}  // namespace jizdomat::biff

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
    // Lone surrogates from a damaged string are replaced so that the text stays valid UTF-8.
    std::u16string clean = text;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const char16_t c = clean[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF) {
            ++i;
        } else if (high || low) {
            clean[i] = 0xFFFD;
        }
    }
    glong length = 0;
    const std::unique_ptr<gchar, GFreeDeleter> narrow(g_utf16_to_utf8(
        reinterpret_cast<const gunichar2*>(clean.data()), static_cast<glong>(clean.size()), nullptr, &length, nullptr));
    if (!narrow) {
        return {};
    }
    return std::string(narrow.get(), static_cast<std::size_t>(length));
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

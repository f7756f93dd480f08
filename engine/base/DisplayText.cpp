#include "base/DisplayText.h"

#include <cstdint>
#include <cstdio>

namespace quiba {

namespace {

// One UTF-8 sequence at the start of text: its code point and length, or a length of
// 0 when the bytes there are not well-formed UTF-8 (overlong forms and surrogates
// included).
struct TCodePoint {
    uint32_t value = 0;
    size_t length = 0;
};

TCodePoint DecodeUtf8(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80)
        return {lead, 1};
    size_t length = 0;
    uint32_t value = 0;
    uint32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length)
        return {};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {};
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {};
    return {value, length};
}

bool IsDirectionControl(uint32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Whether a code point is shown as an escape. A comment keeps its line structure:
// line feeds, tabs and the carriage return right before a line feed.
bool Escaped(uint32_t c, TDisplayKind kind, bool beforeLineFeed)
{
    if (kind == TDisplayKind::Comment && (c == '\n' || c == '\t' || (c == '\r' && beforeLineFeed)))
        return false;
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || IsDirectionControl(c);
}

void AppendEscape(std::string& out, uint32_t c, bool rawByte)
{
    // The C escapes of BEL to CR (0x07-0x0D), in order.
    static constexpr const char* kLetters = "abtnvfr";
    char text[16];
    if (!rawByte && c >= 0x07 && c <= 0x0D) {
        out += '\\';
        out += kLetters[c - 0x07];
        return;
    }
    if (rawByte || c < 0x80)
        std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(c));
    else
        std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(c));
    out += text;
}

}  // namespace

std::string EscapeForDisplay(std::string_view text, TDisplayKind kind)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const TCodePoint cp = DecodeUtf8(text.substr(i));
        if (cp.length == 0) {
            AppendEscape(out, static_cast<uint8_t>(text[i]), true);
            ++i;
            continue;
        }
        const bool beforeLineFeed = i + 1 < text.size() && text[i + 1] == '\n';
        if (Escaped(cp.value, kind, beforeLineFeed))
            AppendEscape(out, cp.value, false);
        else
            out.append(text.substr(i, cp.length));
        i += cp.length;
    }
    return out;
}

bool NeedsEscape(std::string_view text, TDisplayKind kind)
{
    return EscapeForDisplay(text, kind) != text;
}

}  // namespace quiba

/*
 * Converts zip entry names between UTF-8 and the legacy encodings of a fixed table, each entry
 * pairing a display label with the name iconv knows it by. CP437 goes through the engine's own
 * table; every other encoding goes through iconv, and a decoded name is accepted only when
 * encoding it back gives the same bytes. Output strings are assigned only on success.
 */
#include "platform/NameEncoding.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <vector>

#include "platform/CodePage.h"

namespace quiba::platform {
namespace {

constexpr std::array<TNameEncodingInfo, 11> kEncodings = {{
    {TNameEncoding::Cp437, "CP437", "CP437"},
    {TNameEncoding::Cp850, "CP850", "CP850"},
    {TNameEncoding::Cp852, "CP852", "CP852"},
    {TNameEncoding::Cp866, "CP866", "CP866"},
    {TNameEncoding::Windows1250, "Windows-1250", "CP1250"},
    {TNameEncoding::Windows1251, "Windows-1251", "CP1251"},
    {TNameEncoding::Windows1252, "Windows-1252", "CP1252"},
    {TNameEncoding::ShiftJis, "Shift-JIS", "CP932"},  // as Windows writes it: 0x5C is a backslash
    {TNameEncoding::Gbk, "GBK", "GBK"},
    {TNameEncoding::Big5, "Big5", "BIG5"},
    {TNameEncoding::EucKr, "EUC-KR", "EUC-KR"},
}};

// Lower case without "-" and "_", so that "Shift-JIS" and "shift_jis" compare equal.
std::string Folded(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '-' || c == '_')
            continue;
        // Only ASCII letters are lowered; every other byte passes as it is.
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// One strict iconv conversion of the whole text; false on any byte it cannot convert.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out)
{
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // iconv takes a non-const input pointer, so the text is copied first.
    std::vector<char> input(in.begin(), in.end());
    std::string result;
    char* inPtr = input.data();
    size_t inLeft = input.size();
    std::array<char, 256> chunk{};
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        const size_t done = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // What was converted into the chunk is kept before looking at the result; E2BIG only means
        // the 256-byte chunk filled up, so the loop goes on with the remaining input.
        result.append(chunk.data(), chunk.size() - outLeft);
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    if (ok) {
        // Stateful encodings may owe a closing sequence.
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        ok = ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
        result.append(chunk.data(), chunk.size() - outLeft);
    }
    ::iconv_close(cd);
    if (ok)
        out = std::move(result);
    return ok;
}

}  // namespace

std::span<const TNameEncodingInfo> NameEncodings()
{
    return kEncodings;
}

const TNameEncodingInfo& NameEncodingInfo(TNameEncoding encoding)
{
    for (const TNameEncodingInfo& info : kEncodings)
        if (info.Encoding == encoding)
            return info;
    // A value not in the table falls back to the first entry, CP437.
    return kEncodings[0];
}

std::optional<TNameEncoding> NameEncodingByLabel(std::string_view label)
{
    const std::string wanted = Folded(label);
    // Either form is accepted: "cp932" and "shift_jis" both give ShiftJis.
    for (const TNameEncodingInfo& info : kEncodings)
        if (Folded(info.Label) == wanted || Folded(info.IconvName) == wanted)
            return info.Encoding;
    return std::nullopt;
}

bool DecodeLegacyName(TNameEncoding encoding, std::string_view raw, std::string& utf8)
{
    if (encoding == TNameEncoding::Cp437) {
        utf8 = Cp437ToUtf8(raw);
        return true;
    }
    const char* name = NameEncodingInfo(encoding).IconvName;
    std::string decoded;
    std::string back;
    // Bytes the decoder accepts but that do not encode back to themselves are refused, so a name
    // decoded here always re-encodes to exactly its stored bytes.
    if (!Convert("UTF-8", name, raw, decoded) || !Convert(name, "UTF-8", decoded, back) || back != raw)
        return false;
    utf8 = std::move(decoded);
    return true;
}

bool EncodeLegacyName(TNameEncoding encoding, std::string_view utf8, std::string& raw)
{
    // Invalid UTF-8 is refused before either path, so neither iconv nor the CP437 table sees it.
    if (!IsValidUtf8(utf8))
        return false;
    if (encoding == TNameEncoding::Cp437)
        return TryUtf8ToCp437(utf8, raw);
    return Convert(NameEncodingInfo(encoding).IconvName, "UTF-8", utf8, raw);
}

}  // namespace quiba::platform

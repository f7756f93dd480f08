#pragma once
// The legacy code pages a name without the UTF-8 flag may be written in, and the
// conversion of such names to and from the engine's UTF-8. CP437 (the code page of
// MS-DOS tools, and the default) is converted by the engine's own table; the others go
// through the C library's iconv.
//
// Both directions are strict: bytes the code page does not define, or text it cannot
// hold, make the conversion fail rather than turn into "?". A name decodes only when
// encoding the result gives back the very same bytes, so a name read in any code page
// is written back unchanged.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quiba::platform {

enum class TNameEncoding : uint8_t {
    Cp437,
    Cp850,
    Cp852,
    Cp866,
    Windows1250,
    Windows1251,
    Windows1252,
    ShiftJis,
    Gbk,
    Big5,
    EucKr,
};

struct TNameEncodingInfo {
    TNameEncoding Encoding;
    const char* Label;      // as the user sees it: "CP866", "Windows-1251", "Shift-JIS"
    const char* IconvName;  // as iconv knows it
};

// Every code page offered, CP437 first.
std::span<const TNameEncodingInfo> NameEncodings();
const TNameEncodingInfo& NameEncodingInfo(TNameEncoding encoding);

// The code page a label names, ignoring case, "-" and "_" ("cp866", "windows-1251",
// "WINDOWS1251", "shift_jis"); "cp1250".."cp1252" name the Windows pages too.
std::optional<TNameEncoding> NameEncodingByLabel(std::string_view label);

// Legacy bytes to UTF-8; false (utf8 untouched) when the bytes are not a name in this
// code page or would not come back the same.
bool DecodeLegacyName(TNameEncoding encoding, std::string_view raw, std::string& utf8);
// UTF-8 to legacy bytes; false (raw untouched) when the code page cannot hold the text.
bool EncodeLegacyName(TNameEncoding encoding, std::string_view utf8, std::string& raw);

}  // namespace quiba::platform

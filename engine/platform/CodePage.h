#pragma once
// Conversion between the engine's text (UTF-8) and the "OEM" code page of zip names
// (CP437). Names CP437 cannot hold are written as UTF-8 with general purpose flag
// bit 11 set, so nothing is lost on a round trip.

#include <string>
#include <string_view>

namespace quiba::platform {

// Every CP437 byte has a character, so this never fails.
std::string Cp437ToUtf8(std::string_view cp437);

// False (out untouched) when the text is not valid UTF-8 or holds a character CP437
// lacks.
bool TryUtf8ToCp437(std::string_view utf8, std::string& cp437);

// Converts to CP437 and back, replacing what CP437 cannot hold by replacement.
std::string OemRoundTrip(std::string_view utf8, char replacement = '?');

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);

}  // namespace quiba::platform

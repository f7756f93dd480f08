#pragma once
// Stored names: the conversion between the engine's form (UTF-8 text, "\" separators)
// and the bytes in a header ("/" separators, CP437 or UTF-8 with flag bit 11).
//
// Reading: bit 11 set means UTF-8 as it stands; otherwise the bytes are CP437 when the
// caller asks for the OEM conversion (MS-DOS host in a central header, any local
// header), and are kept as they are else.
// Writing mirrors that, so a name read and written again gives the same bytes: an
// MS-DOS-host name goes out as CP437 when it can, and as UTF-8 with bit 11 when CP437
// cannot hold it; a name from another host goes out as it came.

#include <cstdint>
#include <string>
#include <string_view>

namespace quiba {

std::string DecodeStoredName(std::string_view raw, bool convertOem, bool utf8Flag);

struct EncodedName {
    std::string bytes;
    bool utf8 = false;  // flag bit 11 must be set for these bytes
};

EncodedName EncodeStoredName(std::string_view name, bool oemNames, uint8_t host, bool utf8Flag);

// Splits at the last "\" or ":": the directory keeps its trailing separator.
void SplitStoredName(std::string_view name, std::string& directory, std::string& fileName);

}  // namespace quiba

#pragma once
// Stored names: the conversion between the engine's form (UTF-8 text, "\" separators)
// and the bytes in a header ("/" separators, a legacy code page or UTF-8 with flag
// bit 11).
//
// Reading: bit 11 set means UTF-8 as it stands. Otherwise, when the record converts
// names (OemNames), a name from an MS-DOS host (and any local header, which names no
// host) is read in the legacy code page, CP437 unless the user chose another; a name
// from another host is taken as UTF-8 when it is valid UTF-8 (Unix tools write the
// file system's bytes) and read in the code page else. Bytes the chosen code page
// cannot read are read as CP437, which reads every byte, so no name is ever lost.
// Writing mirrors that, so a name read and written again gives the same bytes: an
// MS-DOS-host name goes out in the code page when it can, and as UTF-8 with bit 11
// when the code page cannot hold it; a name from another host goes out as UTF-8 bytes
// without the flag, as Unix tools write it (one read from code page bytes included).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/NameEncoding.h"

namespace quiba {

struct TNameCodec {
    bool Legacy = false;  // names without bit 11 are code page text, not kept bytes
    platform::TNameEncoding Encoding = platform::TNameEncoding::Cp437;
};

std::string DecodeStoredName(std::string_view raw, const TNameCodec& codec, uint8_t host, bool utf8Flag);

struct EncodedName {
    std::string bytes;
    bool utf8 = false;  // flag bit 11 must be set for these bytes
};

EncodedName EncodeStoredName(std::string_view name, const TNameCodec& codec, uint8_t host, bool utf8Flag);

// Splits at the last "\" or ":": the directory keeps its trailing separator.
void SplitStoredName(std::string_view name, std::string& directory, std::string& fileName);

}  // namespace quiba

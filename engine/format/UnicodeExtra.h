#pragma once
// The Info-ZIP Unicode Path (0x7075) and Unicode Comment (0x6375) extra blocks: a
// version byte (1), the CRC-32 of the name or comment bytes in the header, then the
// same text in UTF-8. The CRC ties the block to the header it was written with: a
// program that renamed the entry without knowing the block leaves one whose CRC no
// longer fits, and such a block is ignored.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quiba {

class TZipHeaderInfo;

// The UTF-8 text of the first block with this id (kExtraUnicodePath or
// kExtraUnicodeComment) in extra, when its version is 1, its CRC is that of
// headerBytes and its text is valid UTF-8.
std::optional<std::string> UnicodeExtraText(std::span<const uint8_t> extra, uint16_t id,
                                            std::string_view headerBytes);

// The data of such a block (without id and size) for the header bytes and the text.
std::vector<uint8_t> UnicodeExtraData(std::string_view headerBytes, std::string_view utf8);

// Gives an entry read from a central header without flag bit 11 the name of its
// Unicode Path block when the block fits the name in the header. NameLength keeps the
// length on disk.
void UseUnicodePath(TZipHeaderInfo& entry);

// The comment an entry shows for the bytes in its header: the Unicode Comment block's
// text when the entry has no flag bit 11 and the block fits them, else the bytes.
std::string CommentFromHeader(const TZipHeaderInfo& entry, std::string raw);

}  // namespace quiba

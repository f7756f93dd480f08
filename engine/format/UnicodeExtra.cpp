/*
 * Reads and builds the Unicode Path and Comment blocks and applies them to entries.
 * UnicodeExtraText accepts a block only if its version, its CRC against the header bytes and its
 * UTF-8 all check, and UnicodeExtraData writes the same layout. UseUnicodePath and
 * CommentFromHeader consult only the central extra, and only for entries without flag bit 11.
 */
#include "format/UnicodeExtra.h"

#include <algorithm>

#include "format/Crc32.h"
#include "format/ExtraFields.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"
#include "platform/CodePage.h"

namespace quiba {
namespace {

constexpr uint8_t kUnicodeExtraVersion = 1;
constexpr size_t kUnicodeExtraPrefix = 5;  // version and CRC

}  // namespace

std::optional<std::string> UnicodeExtraText(std::span<const uint8_t> extra, uint16_t id,
                                            std::string_view headerBytes)
{
    const auto block = FindExtraBlock(extra, id);
    // A 5-byte block with a matching CRC yields an empty text, not nullopt.
    if (!block || block->size() < kUnicodeExtraPrefix || (*block)[0] != kUnicodeExtraVersion)
        return std::nullopt;
    if (GetU32(block->data() + 1) != Crc32(headerBytes.data(), headerBytes.size()))
        return std::nullopt;
    // The text begins after the version byte and the four CRC bytes.
    std::string text(reinterpret_cast<const char*>(block->data()) + kUnicodeExtraPrefix,
                     block->size() - kUnicodeExtraPrefix);
    if (!platform::IsValidUtf8(text))
        return std::nullopt;
    return text;
}

std::vector<uint8_t> UnicodeExtraData(std::string_view headerBytes, std::string_view utf8)
{
    std::vector<uint8_t> data(kUnicodeExtraPrefix + utf8.size());
    data[0] = kUnicodeExtraVersion;
    PutU32(data.data() + 1, Crc32(headerBytes.data(), headerBytes.size()));
    std::copy(utf8.begin(), utf8.end(), data.begin() + kUnicodeExtraPrefix);
    return data;
}

void UseUnicodePath(TZipHeaderInfo& entry)
{
    if ((entry.Flags & kFlagUtf8) != 0 || entry.CentralExtra.empty())
        return;
    // This check comes first, so entries without the block never call EncodedName.
    if (!FindExtraBlock(entry.CentralExtra, kExtraUnicodePath))
        return;
    // The header's bytes come back from the name as it was read from them.
    const auto text = UnicodeExtraText(entry.CentralExtra, kExtraUnicodePath, entry.EncodedName());
    if (!text)
        return;
    std::string name = *text;
    std::replace(name.begin(), name.end(), '/', '\\');
    // NameLength is saved before SetStoredName and restored after it, because the UTF-8 name can
    // differ in length from the header's bytes. For example, a one-byte code-page letter becomes
    // two UTF-8 bytes.
    const uint16_t diskLength = entry.NameLength;
    entry.SetStoredName(name);
    entry.NameLength = diskLength;
}

std::string CommentFromHeader(const TZipHeaderInfo& entry, std::string raw)
{
    if ((entry.Flags & kFlagUtf8) != 0 || entry.CentralExtra.empty())
        return raw;
    auto text = UnicodeExtraText(entry.CentralExtra, kExtraUnicodeComment, raw);
    // On any failed check the header bytes are returned unchanged.
    return text ? std::move(*text) : std::move(raw);
}

}  // namespace quiba

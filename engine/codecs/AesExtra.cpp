/*
 * Reads and writes the seven data bytes of the AES extra block: a little-endian version, the
 * vendor bytes 'A' 'E', one strength byte and the little-endian inner compression method.
 * FindAesExtra locates the block by id and hands its data to ParseAesExtra; AesExtraData builds
 * the same layout back.
 */
#include "codecs/AesExtra.h"

#include "format/ExtraFields.h"

namespace quiba {

namespace {

constexpr size_t kDataSize = 7;

uint16_t U16(std::span<const uint8_t> d, size_t at)
{
    // Little-endian: bytes 0x02 0x00 give 2.
    return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

}  // namespace

std::optional<TAesExtra> ParseAesExtra(std::span<const uint8_t> data)
{
    if (data.size() < kDataSize || data[2] != 'A' || data[3] != 'E')
        return std::nullopt;
    TAesExtra aes;
    aes.Version = U16(data, 0);
    if (aes.Version != kAesVersion1 && aes.Version != kAesVersion2)
        return std::nullopt;
    // Only strength bytes 1 to 3 are accepted, so no other byte value is cast to TAesStrength.
    if (data[4] < 1 || data[4] > 3)
        return std::nullopt;
    aes.Strength = static_cast<TAesStrength>(data[4]);
    aes.Method = U16(data, 5);
    return aes;
}

std::optional<TAesExtra> FindAesExtra(std::span<const uint8_t> extra)
{
    if (auto block = FindExtraBlock(extra, kExtraAes))
        return ParseAesExtra(*block);
    return std::nullopt;
}

std::vector<uint8_t> AesExtraData(const TAesExtra& aes)
{
    return {static_cast<uint8_t>(aes.Version), static_cast<uint8_t>(aes.Version >> 8),
            'A',
            'E',
            static_cast<uint8_t>(aes.Strength),
            static_cast<uint8_t>(aes.Method),
            static_cast<uint8_t>(aes.Method >> 8)};
}

}  // namespace quiba

#pragma once
// The 0x9901 extra block of an AES-encrypted entry (method 99): vendor version (AE-1
// keeps the CRC, AE-2 stores 0 instead), vendor id "AE", key strength and the
// compression method of the data under the encryption.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/AesCipher.h"

namespace quiba {

inline constexpr uint16_t kMethodAes = 99;
inline constexpr uint16_t kAesVersion1 = 1;  // AE-1: the CRC is stored and checked
inline constexpr uint16_t kAesVersion2 = 2;  // AE-2: CRC 0, the authentication code alone
// Entries up to this size are written as AE-1: with so few bytes a CRC gives away
// little, and the note advises it.
inline constexpr uint64_t kAesVersion1MaxSize = 20;

struct TAesExtra {
    uint16_t Version = kAesVersion2;
    TAesStrength Strength = TAesStrength::Aes256;
    uint16_t Method = 0;  // the compression method of the decrypted data

    bool ChecksCrc() const { return Version == kAesVersion1; }
};

// The block's data (without id and size); none when it is shorter than 7 bytes, the
// vendor id is not "AE", or version or strength are unknown.
std::optional<TAesExtra> ParseAesExtra(std::span<const uint8_t> data);
// The AES block of an extra field run (found by id), parsed.
std::optional<TAesExtra> FindAesExtra(std::span<const uint8_t> extra);
// The block's 7 data bytes.
std::vector<uint8_t> AesExtraData(const TAesExtra& aes);

}  // namespace quiba

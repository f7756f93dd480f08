#pragma once
// The traditional PKWARE zip stream cipher: three 32-bit keys driven by the password and
// by every plaintext byte, the 12-byte encryption header in front of an entry's data and
// its one-byte password check.

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>

namespace quiba {

class TStream;

class TTraditionalCipher {
public:
    static constexpr size_t kHeaderSize = 12;
    using THeader = std::array<uint8_t, kHeaderSize>;

    static constexpr uint32_t kInitialKey0 = 0x12345678u;
    static constexpr uint32_t kInitialKey1 = 0x23456789u;
    static constexpr uint32_t kInitialKey2 = 0x34567890u;

    // The header generator is seeded from the system's random source; a fixed seed
    // makes the header bytes reproducible (tests).
    TTraditionalCipher();
    explicit TTraditionalCipher(uint64_t seed);

    // Key schedule.
    void InitKeys(std::string_view password);
    void UpdateKeys(uint8_t plain);
    uint8_t StreamByte() const
    {
        uint32_t t = (key2_ & 0xFFFFu) | 2u;
        return static_cast<uint8_t>((t * (t ^ 1u)) >> 8);
    }
    uint32_t Key0() const { return key0_; }
    uint32_t Key1() const { return key1_; }
    uint32_t Key2() const { return key2_; }

    // Data, continuing from the current key state.
    void DecryptBuffer(uint8_t* data, size_t n);
    uint8_t EncryptByte(uint8_t plain)
    {
        uint8_t c = plain ^ StreamByte();
        UpdateKeys(plain);
        return c;
    }
    void EncryptBuffer(uint8_t* data, size_t n);

    // Writing: initialises the keys with the password and returns the encrypted header
    // (ten random bytes, then the CRC's bits 16-23 and 24-31). The keys are then ready
    // for the entry's data.
    THeader MakeHeader(std::string_view password, uint32_t crc);

    // Reading: initialises the keys with the password, decrypts the 12 header bytes and
    // returns the last one (the check byte). The keys are then ready for the data.
    uint8_t DecryptHeader(std::string_view password, const THeader& header);
    // Reads the header from stream (EReadError when it ends early), takes its 12 bytes
    // off compressedSize (not below 0) and returns the check byte as DecryptHeader does.
    uint8_t ReadHeader(std::string_view password, TStream& stream, uint64_t& compressedSize);

    // The check byte an entry must show: with general purpose flag bit 3 (sizes and
    // CRC in a data descriptor) the high byte of the DOS time, else the CRC's high byte.
    static uint8_t ExpectedCheckByte(uint16_t flags, uint32_t dosDateTime, uint32_t crc)
    {
        return (flags & 0x0008u) ? static_cast<uint8_t>(dosDateTime >> 8) : static_cast<uint8_t>(crc >> 24);
    }

private:
    uint32_t key0_ = kInitialKey0;
    uint32_t key1_ = kInitialKey1;
    uint32_t key2_ = kInitialKey2;
    std::mt19937_64 random_;
};

}  // namespace quiba

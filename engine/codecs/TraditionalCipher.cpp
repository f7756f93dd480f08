/*
 * Holds the key schedule, byte encryption and decryption, and the 12-byte header of the
 * traditional zip cipher. InitKeys resets the three keys and feeds them the password. Each later
 * byte, as plaintext in both directions, moves the keys on, so the header and then the data must
 * pass through the same object in stream order.
 */
#include "codecs/TraditionalCipher.h"

#include "format/Crc32.h"
#include "base/Stream.h"

namespace quiba {

namespace {

uint64_t SystemSeed()
{
    std::random_device device;
    // Two 32-bit draws make the 64-bit seed of the header generator.
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

}  // namespace

TTraditionalCipher::TTraditionalCipher() : random_(SystemSeed()) {}

TTraditionalCipher::TTraditionalCipher(uint64_t seed) : random_(seed) {}

void TTraditionalCipher::InitKeys(std::string_view password)
{
    key0_ = kInitialKey0;
    key1_ = kInitialKey1;
    key2_ = kInitialKey2;
    for (char c : password)
        UpdateKeys(static_cast<uint8_t>(c));
}

void TTraditionalCipher::UpdateKeys(uint8_t plain)
{
    key0_ = Crc32Byte(key0_, plain);
    // Adds key0's low byte, then takes one step of a linear congruential generator modulo 2^32.
    key1_ = (key1_ + (key0_ & 0xFFu)) * 134775813u + 1u;
    key2_ = Crc32Byte(key2_, static_cast<uint8_t>(key1_ >> 24));
}

void TTraditionalCipher::DecryptBuffer(uint8_t* data, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        // The keys move on with the recovered plaintext, so it must be computed before UpdateKeys.
        uint8_t plain = data[i] ^ StreamByte();
        UpdateKeys(plain);
        data[i] = plain;
    }
}

void TTraditionalCipher::EncryptBuffer(uint8_t* data, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        data[i] = EncryptByte(data[i]);
}

TTraditionalCipher::THeader TTraditionalCipher::MakeHeader(std::string_view password, uint32_t crc)
{
    InitKeys(password);
    THeader header;
    for (size_t i = 0; i < 10; ++i)
        header[i] = static_cast<uint8_t>(random_() >> 56);
    header[10] = static_cast<uint8_t>(crc >> 16);
    header[11] = static_cast<uint8_t>(crc >> 24);
    EncryptBuffer(header.data(), header.size());
    return header;
}

uint8_t TTraditionalCipher::DecryptHeader(std::string_view password, const THeader& header)
{
    InitKeys(password);
    THeader plain = header;
    DecryptBuffer(plain.data(), plain.size());
    return plain[kHeaderSize - 1];
}

uint8_t TTraditionalCipher::ReadHeader(std::string_view password, TStream& stream, uint64_t& compressedSize)
{
    THeader header;
    stream.ReadBuffer(header.data(), static_cast<int64_t>(header.size()));
    compressedSize = compressedSize >= kHeaderSize ? compressedSize - kHeaderSize : 0;
    return DecryptHeader(password, header);
}

}  // namespace quiba

#pragma once
// CRC-32 as the zip format uses it: reflected polynomial 0xEDB88320, register starting
// at all ones, final value complemented.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quiba {

inline constexpr uint32_t Crc32Polynomial = 0xEDB88320u;
inline constexpr uint32_t Crc32Initial = 0xFFFFFFFFu;

// Advances the running register (not complemented) over data. A whole CRC is
// ~Crc32Update(Crc32Initial, data, size).
uint32_t Crc32Update(uint32_t reg, const void* data, size_t size);

// The finished CRC-32 of one buffer.
inline uint32_t Crc32(const void* data, size_t size)
{
    return ~Crc32Update(Crc32Initial, data, size);
}

// Byte-at-a-time step, for code that feeds single bytes (the traditional cipher).
uint32_t Crc32Byte(uint32_t reg, uint8_t byte);

// The classic 256-entry table, built at compile time (table[0] of the slicing set).
const std::array<uint32_t, 256>& Crc32Table();

// The plain slice-by-8 path, exposed so tests can compare it with the accelerated one.
uint32_t Crc32UpdatePortable(uint32_t reg, const void* data, size_t size);

}  // namespace quiba

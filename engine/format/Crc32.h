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

// The ways Crc32Update can compute, fastest first: folding with carry-less
// multiplication on 256-bit registers (VPCLMULQDQ and AVX2) or on 128-bit ones
// (PCLMULQDQ and SSE4.1), and the portable slicing path. Crc32Update takes the first
// the processor offers; tests hold each available one against the portable path.
enum class TCrc32Method { WideClmul, Clmul, Portable };
bool Crc32MethodAvailable(TCrc32Method method);
// Crc32Update through the given method, which must be available.
uint32_t Crc32UpdateWith(TCrc32Method method, uint32_t reg, const void* data, size_t size);

}  // namespace quiba

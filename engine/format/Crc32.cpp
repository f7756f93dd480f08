#include "format/Crc32.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUIBA_CRC_CLMUL 1
#endif

namespace quiba {
namespace {

using SliceTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr SliceTables MakeSliceTables()
{
    SliceTables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ Crc32Polynomial : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (size_t k = 1; k < 8; ++k)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}

constexpr SliceTables kSlice = MakeSliceTables();
static_assert(kSlice[0][1] == 0x77073096u, "CRC table must match the zip polynomial");

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // little-endian host assumed (x86-64, AArch64)
}

#if QUIBA_CRC_CLMUL
// Folding with carry-less multiplication for the reflected zip polynomial: the data
// is kept as 128-bit lanes, each lane is moved forward over a fold distance of D bits
// by multiplying its two halves with x^(D+32) and x^(D-32) mod P (bit-reflected,
// shifted left by one) and adding the data found there; a Barrett reduction with the
// pair (P', mu) ends it. The constants are computed at compile time from P.
constexpr uint64_t FoldConstant(unsigned power)
{
    uint64_t r = 1;  // x^power mod P, normal bit order
    for (unsigned i = 0; i < power; ++i) {
        r <<= 1;
        if (r & (uint64_t{1} << 32))
            r ^= 0x104C11DB7u;
    }
    uint64_t reflected = 0;
    for (unsigned i = 0; i < 32; ++i)
        if (r & (uint64_t{1} << i))
            reflected |= uint64_t{1} << (31 - i);
    return reflected << 1;
}
static_assert(FoldConstant(4 * 128 + 32) == 0x0154442bd4 && FoldConstant(128 - 32) == 0x00ccaa009e,
              "fold constants must match the zip polynomial");

alignas(16) constexpr uint64_t kFold512[] = {FoldConstant(512 + 32), FoldConstant(512 - 32)};
alignas(16) constexpr uint64_t kFold128[] = {FoldConstant(128 + 32), FoldConstant(128 - 32)};
alignas(16) constexpr uint64_t kFold64[] = {FoldConstant(64), 0};
alignas(16) constexpr uint64_t kBarrett[] = {0x01db710641, 0x01f7011641};
alignas(32) constexpr uint64_t kFold1024x2[] = {FoldConstant(1024 + 32), FoldConstant(1024 - 32),
                                                FoldConstant(1024 + 32), FoldConstant(1024 - 32)};
alignas(32) constexpr uint64_t kFold256x2[] = {FoldConstant(256 + 32), FoldConstant(256 - 32),
                                               FoldConstant(256 + 32), FoldConstant(256 - 32)};

#define QUIBA_TARGET_CLMUL __attribute__((target("pclmul,sse4.1")))
#define QUIBA_TARGET_WIDE_CLMUL __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))

QUIBA_TARGET_CLMUL inline __m128i Fold(__m128i lane, __m128i k, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

QUIBA_TARGET_CLMUL inline __m128i Load128(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The end shared by both widths: one 128-bit lane x1 holds everything before buf;
// folds in the remaining 16-byte blocks, then reduces to 32 bits.
QUIBA_TARGET_CLMUL inline uint32_t FoldRestAndReduce(__m128i x1, const uint8_t* buf, size_t len)
{
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold128));
    while (len >= 16) {
        x1 = Fold(x1, x0, Load128(buf));
        buf += 16;
        len -= 16;
    }

    // 128 bits to 64, then Barrett reduction to 32.
    __m128i x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    const __m128i x3 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, x3);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
    x2 = _mm_and_si128(x1, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
    x2 = _mm_and_si128(x2, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

// Four 128-bit lanes, 64 bytes per round. Entry: size >= 64 and a multiple of 16;
// reg is the running register.
QUIBA_TARGET_CLMUL uint32_t Crc32Clmul(uint32_t reg, const uint8_t* buf, size_t len)
{
    __m128i x1 = _mm_xor_si128(Load128(buf), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i x2 = Load128(buf + 0x10);
    __m128i x3 = Load128(buf + 0x20);
    __m128i x4 = Load128(buf + 0x30);
    buf += 64;
    len -= 64;

    const __m128i k512 = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold512));
    while (len >= 64) {
        x1 = Fold(x1, k512, Load128(buf + 0x00));
        x2 = Fold(x2, k512, Load128(buf + 0x10));
        x3 = Fold(x3, k512, Load128(buf + 0x20));
        x4 = Fold(x4, k512, Load128(buf + 0x30));
        buf += 64;
        len -= 64;
    }

    // Fold the four lanes into one.
    const __m128i k128 = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold128));
    x2 = Fold(x1, k128, x2);
    x3 = Fold(x2, k128, x3);
    x4 = Fold(x3, k128, x4);
    return FoldRestAndReduce(x4, buf, len);
}

QUIBA_TARGET_WIDE_CLMUL inline __m256i Fold(__m256i lanes, __m256i k, __m256i next)
{
    const __m256i low = _mm256_clmulepi64_epi128(lanes, k, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(lanes, k, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

QUIBA_TARGET_WIDE_CLMUL inline __m256i Load256(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The same with 256-bit registers of two lanes each (VPCLMULQDQ): eight lanes, 128
// bytes per round, twice the work per instruction. Entry: size >= 128 and a
// multiple of 16.
QUIBA_TARGET_WIDE_CLMUL uint32_t Crc32WideClmul(uint32_t reg, const uint8_t* buf, size_t len)
{
    const __m256i start = _mm256_setr_epi32(static_cast<int>(reg), 0, 0, 0, 0, 0, 0, 0);
    __m256i y1 = _mm256_xor_si256(Load256(buf), start);
    __m256i y2 = Load256(buf + 0x20);
    __m256i y3 = Load256(buf + 0x40);
    __m256i y4 = Load256(buf + 0x60);
    buf += 128;
    len -= 128;

    const __m256i k1024 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kFold1024x2));
    while (len >= 128) {
        y1 = Fold(y1, k1024, Load256(buf + 0x00));
        y2 = Fold(y2, k1024, Load256(buf + 0x20));
        y3 = Fold(y3, k1024, Load256(buf + 0x40));
        y4 = Fold(y4, k1024, Load256(buf + 0x60));
        buf += 128;
        len -= 128;
    }

    // Four registers into one, then its two lanes into one.
    const __m256i k256 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kFold256x2));
    y2 = Fold(y1, k256, y2);
    y3 = Fold(y2, k256, y3);
    y4 = Fold(y3, k256, y4);
    const __m128i k128 = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold128));
    const __m128i x1 = Fold(_mm256_castsi256_si128(y4), k128, _mm256_extracti128_si256(y4, 1));
    return FoldRestAndReduce(x1, buf, len);
}

bool HasClmul()
{
    // Evaluated once per process; the answer never changes, so this is not shared state.
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

bool HasWideClmul()
{
    static const bool has = HasClmul() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
    return has;
}
#endif

}  // namespace

const std::array<uint32_t, 256>& Crc32Table()
{
    return kSlice[0];
}

uint32_t Crc32Byte(uint32_t reg, uint8_t byte)
{
    return kSlice[0][(reg ^ byte) & 0xFF] ^ (reg >> 8);
}

uint32_t Crc32UpdatePortable(uint32_t reg, const void* data, size_t size)
{
    auto p = static_cast<const uint8_t*>(data);
    while (size >= 8) {
        const uint32_t lo = Load32(p) ^ reg;
        const uint32_t hi = Load32(p + 4);
        reg = kSlice[7][lo & 0xFF] ^ kSlice[6][(lo >> 8) & 0xFF] ^ kSlice[5][(lo >> 16) & 0xFF] ^
              kSlice[4][lo >> 24] ^ kSlice[3][hi & 0xFF] ^ kSlice[2][(hi >> 8) & 0xFF] ^
              kSlice[1][(hi >> 16) & 0xFF] ^ kSlice[0][hi >> 24];
        p += 8;
        size -= 8;
    }
    while (size--)
        reg = Crc32Byte(reg, *p++);
    return reg;
}

bool Crc32MethodAvailable(TCrc32Method method)
{
    switch (method) {
#if QUIBA_CRC_CLMUL
    case TCrc32Method::WideClmul: return HasWideClmul();
    case TCrc32Method::Clmul: return HasClmul();
#endif
    case TCrc32Method::Portable: return true;
    default: return false;
    }
}

uint32_t Crc32UpdateWith(TCrc32Method method, uint32_t reg, const void* data, size_t size)
{
    auto p = static_cast<const uint8_t*>(data);
    // The folding paths take whole 16-byte blocks; the last few bytes go the portable way.
    const size_t blocks = size & ~static_cast<size_t>(15);
#if QUIBA_CRC_CLMUL
    if (method == TCrc32Method::WideClmul && size >= 128) {
        reg = Crc32WideClmul(reg, p, blocks);
        return Crc32UpdatePortable(reg, p + blocks, size - blocks);
    }
    if (method != TCrc32Method::Portable && size >= 64) {
        reg = Crc32Clmul(reg, p, blocks);
        return Crc32UpdatePortable(reg, p + blocks, size - blocks);
    }
#endif
    return Crc32UpdatePortable(reg, p, size);
}

uint32_t Crc32Update(uint32_t reg, const void* data, size_t size)
{
    for (TCrc32Method method : {TCrc32Method::WideClmul, TCrc32Method::Clmul})
        if (Crc32MethodAvailable(method))
            return Crc32UpdateWith(method, reg, data, size);
    return Crc32UpdatePortable(reg, data, size);
}

}  // namespace quiba

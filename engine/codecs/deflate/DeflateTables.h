#pragma once
// The deflate compressor's constants and constant code tables (RFC 1951 alphabets),
// all computed at compile time. The compressor's output depends on every value here,
// so nothing is configurable.

#include <array>
#include <cstdint>

namespace quiba::flate {

// Window and matching.
inline constexpr unsigned kWSize = 32768;                 // distance span; the window holds two
inline constexpr unsigned kWindowBytes = 2 * kWSize;      // sliding input buffer
inline constexpr unsigned kWMask = kWSize - 1;
inline constexpr unsigned kMinMatch = 3;
inline constexpr unsigned kMaxMatch = 258;
inline constexpr unsigned kMinLookahead = kMaxMatch + kMinMatch + 1;  // 262: refill below this
inline constexpr unsigned kMaxDist = kWSize - kMinLookahead;         // 32506
inline constexpr unsigned kHashBits = 15;
inline constexpr unsigned kHashSize = 1u << kHashBits;
inline constexpr unsigned kHashMask = kHashSize - 1;
inline constexpr unsigned kHashShift = 5;                 // (15 + 3 - 1) / 3
inline constexpr unsigned kTooFar = 4096;                 // 3-byte matches farther are dropped (lazy)

// Block buffers.
inline constexpr unsigned kLitBufSize = 32768;
inline constexpr unsigned kDistBufSize = 32768;
inline constexpr unsigned kFlagBufSize = kLitBufSize / 8;
inline constexpr unsigned kOutBufSize = 1024;             // bit-writer staging

// Alphabets.
inline constexpr int kLengthCodes = 29;
inline constexpr int kLiterals = 256;
inline constexpr int kEndBlock = 256;
inline constexpr int kLCodes = kLiterals + 1 + kLengthCodes;  // 286
inline constexpr int kDCodes = 30;
inline constexpr int kBLCodes = 19;
inline constexpr int kHeapSize = 2 * kLCodes + 1;             // 573
inline constexpr int kMaxBits = 15;
inline constexpr int kMaxBLBits = 7;
inline constexpr int kRep3To6 = 16;
inline constexpr int kRepZ3To10 = 17;
inline constexpr int kRepZ11To138 = 18;

inline constexpr int kStoredBlock = 0;
inline constexpr int kStaticTrees = 1;
inline constexpr int kDynTrees = 2;

// Per-level matcher parameters. Index 0 is never used for compression.
struct TDeflateLevelConfig {
    uint16_t GoodLength;  // quarter the chain budget once the previous match is this long
    uint16_t MaxLazy;     // lazy: no search once the previous match is this long;
                          // fast: matches longer than this are not inserted in the hash
    uint16_t NiceLength;  // stop searching at this length
    uint16_t MaxChain;    // chain budget
};

inline constexpr std::array<TDeflateLevelConfig, 10> kLevelConfig = {{
    {0, 0, 0, 0},
    {4, 4, 8, 4},
    {4, 5, 16, 8},
    {4, 6, 32, 32},
    {4, 4, 16, 16},
    {8, 16, 32, 32},
    {8, 16, 128, 128},
    {8, 32, 128, 256},
    {32, 128, 258, 1024},
    {32, 258, 258, 4096},
}};

inline constexpr std::array<uint8_t, kLengthCodes> kExtraLBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<uint8_t, kDCodes> kExtraDBits = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr std::array<uint8_t, kBLCodes> kExtraBLBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
inline constexpr std::array<uint8_t, kBLCodes> kBLOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr unsigned BitReverse(unsigned code, int len)
{
    unsigned res = 0;
    do {
        res |= code & 1;
        code >>= 1;
        res <<= 1;
    } while (--len > 0);
    return res >> 1;
}

struct TDeflateCodeTables {
    std::array<uint8_t, 256> LengthCode{};   // match length - 3 -> length code 0..28
    std::array<uint16_t, kLengthCodes> BaseLength{};
    std::array<uint8_t, 512> DistCode{};     // see DCode()
    std::array<uint16_t, kDCodes> BaseDist{};
    std::array<uint16_t, kLCodes + 2> StaticLCode{};  // bit-reversed, ready to send
    std::array<uint8_t, kLCodes + 2> StaticLLen{};
    std::array<uint16_t, kDCodes> StaticDCode{};
    std::array<uint8_t, kDCodes> StaticDLen{};
    int LengthCount = 0;  // consistency figures checked below
    int DistCount = 0;
    int FarDistCount = 0;
};

constexpr TDeflateCodeTables BuildCodeTables()
{
    TDeflateCodeTables t;
    int length = 0;
    int code = 0;
    for (code = 0; code < kLengthCodes - 1; code++) {
        t.BaseLength[code] = static_cast<uint16_t>(length);
        for (int n = 0; n < (1 << kExtraLBits[code]); n++)
            t.LengthCode[length++] = static_cast<uint8_t>(code);
    }
    t.LengthCount = length;
    // Length 258 (index 255) can be coded as 284 + 5 bits or as 285: use the shorter.
    t.LengthCode[length - 1] = static_cast<uint8_t>(code);
    t.BaseLength[kLengthCodes - 1] = 255;

    int dist = 0;
    for (code = 0; code < 16; code++) {
        t.BaseDist[code] = static_cast<uint16_t>(dist);
        for (int n = 0; n < (1 << kExtraDBits[code]); n++)
            t.DistCode[dist++] = static_cast<uint8_t>(code);
    }
    t.DistCount = dist;
    dist >>= 7;  // from here on, distances are divided by 128
    for (; code < kDCodes; code++) {
        t.BaseDist[code] = static_cast<uint16_t>(dist << 7);
        for (int n = 0; n < (1 << (kExtraDBits[code] - 7)); n++)
            t.DistCode[256 + dist++] = static_cast<uint8_t>(code);
    }
    t.FarDistCount = dist;

    // Fixed literal/length tree: lengths 8, 9, 7, 8; codes assigned canonically.
    std::array<int, kMaxBits + 1> blCount{};
    for (int n = 0; n < kLCodes + 2; n++) {
        const int len = n <= 143 ? 8 : n <= 255 ? 9 : n <= 279 ? 7 : 8;
        t.StaticLLen[n] = static_cast<uint8_t>(len);
        blCount[len]++;
    }
    std::array<unsigned, kMaxBits + 1> nextCode{};
    unsigned c = 0;
    for (int bits = 1; bits <= kMaxBits; bits++) {
        c = (c + blCount[bits - 1]) << 1;
        nextCode[bits] = c;
    }
    for (int n = 0; n < kLCodes + 2; n++) {
        const int len = t.StaticLLen[n];
        t.StaticLCode[n] = static_cast<uint16_t>(BitReverse(nextCode[len]++, len));
    }
    for (int n = 0; n < kDCodes; n++) {
        t.StaticDLen[n] = 5;
        t.StaticDCode[n] = static_cast<uint16_t>(BitReverse(static_cast<unsigned>(n), 5));
    }
    return t;
}

inline constexpr TDeflateCodeTables kCodeTables = BuildCodeTables();

static_assert(kCodeTables.LengthCount == 256, "length table must cover lengths 3..258");
static_assert(kCodeTables.DistCount == 256, "near distance table must cover 1..256");
static_assert(kCodeTables.FarDistCount == 256, "far distance table must end at 512");
static_assert(kCodeTables.LengthCode[255] == 28 && kCodeTables.LengthCode[254] == 27);
static_assert(kCodeTables.StaticLCode[0] == BitReverse(0x30, 8));
static_assert(kCodeTables.StaticLCode[256] == 0 && kCodeTables.StaticLLen[256] == 7);

// Distance code of (distance - 1).
constexpr unsigned DCode(unsigned dist)
{
    return dist < 256 ? kCodeTables.DistCode[dist] : kCodeTables.DistCode[256 + (dist >> 7)];
}

static_assert(DCode(0) == 0 && DCode(32767) == 29 && DCode(24576) == 29 && DCode(24575) == 28);

}  // namespace quiba::flate

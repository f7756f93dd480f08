#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "format/Crc32.h"

using namespace quiba;

TEST(Crc32, KnownValues)
{
    struct Case { std::string text; uint32_t crc; };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Crc32(c.text.data(), c.text.size()), c.crc) << c.text;
}

// The accelerated path and the portable slicing path must agree at every length and
// alignment, including the lengths around the 64-byte and 16-byte fold boundaries,
// and when the data is fed in uneven pieces.
TEST(Crc32, AcceleratedMatchesPortableAtEveryLengthAndSplit)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> data(70000);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng());
    for (size_t offset : {0u, 1u, 3u, 7u}) {
        for (size_t len = 0; len < 300; ++len) {
            const uint32_t fast = Crc32Update(0xFFFFFFFFu, data.data() + offset, len);
            const uint32_t slow = Crc32UpdatePortable(0xFFFFFFFFu, data.data() + offset, len);
            ASSERT_EQ(fast, slow) << "offset " << offset << " length " << len;
        }
    }
    const uint32_t whole = Crc32(data.data(), data.size());
    uint32_t reg = Crc32Initial;
    size_t pos = 0;
    for (size_t piece : {1u, 63u, 64u, 65u, 1000u, 4097u, 30000u}) {
        reg = Crc32Update(reg, data.data() + pos, piece);
        pos += piece;
    }
    reg = Crc32Update(reg, data.data() + pos, data.size() - pos);
    EXPECT_EQ(~reg, whole);
    uint32_t bytewise = Crc32Initial;
    for (uint8_t b : data)
        bytewise = Crc32Byte(bytewise, b);
    EXPECT_EQ(~bytewise, whole);
}

// Each folding method the processor offers agrees with the portable path at every
// length around its block sizes (16, 64 and 128 bytes, and the 256-bit lanes), at
// odd alignments and from a running register that is not the initial one.
TEST(Crc32, EveryAvailableMethodMatchesPortable)
{
    std::mt19937 rng(11);
    std::vector<uint8_t> data(5000);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng());
    const struct {
        TCrc32Method method;
        const char* name;
    } methods[] = {{TCrc32Method::WideClmul, "wide clmul"}, {TCrc32Method::Clmul, "clmul"}};
    for (const auto& m : methods) {
        if (!Crc32MethodAvailable(m.method))
            continue;
        for (size_t offset : {0u, 5u, 16u, 31u}) {
            for (size_t len = 0; len <= 1100; ++len) {
                const uint8_t* p = data.data() + offset;
                ASSERT_EQ(Crc32UpdateWith(m.method, 0x9E3779B9u, p, len), Crc32UpdatePortable(0x9E3779B9u, p, len))
                    << m.name << ", offset " << offset << ", length " << len;
            }
        }
        EXPECT_EQ(~Crc32UpdateWith(m.method, Crc32Initial, data.data(), data.size()),
                  ~Crc32UpdatePortable(Crc32Initial, data.data(), data.size()))
            << m.name;
    }
}

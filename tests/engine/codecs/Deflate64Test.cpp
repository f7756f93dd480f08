// Deflate64 through the decoder it shares with inflate: streams written bit by bit
// with the fixed codes, where Deflate64 differs from deflate (length code 285 with 16
// extra bits, distance codes 30 and 31 reaching back up to 64 KiB), decode to what
// they say; the same streams as plain deflate do not.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DeflateBitWriter.h"
#include "TestSupport.h"
#include "codecs/DecoderDispatch.h"

using namespace quiba;
using namespace quiba::test;

namespace {

using Bytes = std::vector<uint8_t>;

using BitWriter = TDeflateBitWriter;

int Decode(uint16_t method, const Bytes& stream, Bytes& out, size_t expected)
{
    out.clear();
    return DecodeBuffer(method, 0, stream.data(), stream.size(), out, expected);
}

TEST(Deflate64, LengthCode285TakesSixteenExtraBits)
{
    BitWriter w;
    w.Bits(1, 1);  // last block
    w.Bits(1, 2);  // fixed codes
    w.FixedSymbol('a');
    w.FixedSymbol(285);
    w.Bits(1000, 16);  // length 3 + 1000
    w.Code(0, 5);      // distance 1
    w.FixedSymbol(256);
    const Bytes stream = w.Finish();

    Bytes out;
    EXPECT_EQ(Decode(kMethodDeflate64, stream, out, 1004), drOk);
    EXPECT_EQ(out, Bytes(1004, 'a'));
    // As deflate, code 285 is a length of 258 without extra bits: what follows is
    // read as other codes, and the result is not the 1004 bytes.
    const int asDeflate = Decode(kMethodDeflated, stream, out, 1 << 20);
    EXPECT_FALSE(asDeflate == drOk && out == Bytes(1004, 'a'));
}

// Distance code 30 (base 32769) and 31 (base 49153) with 14 extra bits each, after a
// stored block long enough to reach back to.
class Deflate64FarDistance : public ::testing::TestWithParam<unsigned> {};

TEST_P(Deflate64FarDistance, CopiesFromUpTo64KiBBack)
{
    const unsigned distance = GetParam();
    const std::string history = MixedBytes(65535, 9);
    const Bytes first(history.begin(), history.end());
    BitWriter w;
    w.Stored(first, false);
    w.Bits(1, 1);
    w.Bits(1, 2);
    w.FixedSymbol(264);  // length 10
    const unsigned code = distance >= 49153 ? 31 : 30;
    w.Code(code, 5);
    w.Bits(distance - (code == 31 ? 49153 : 32769), 14);
    w.FixedSymbol(256);
    const Bytes stream = w.Finish();

    Bytes expected = first;
    for (int i = 0; i < 10; ++i)
        expected.push_back(expected[expected.size() - distance]);
    Bytes out;
    EXPECT_EQ(Decode(kMethodDeflate64, stream, out, expected.size()), drOk);
    EXPECT_EQ(out, expected);
    // Deflate has no distance codes 30 and 31: damaged data.
    EXPECT_EQ(Decode(kMethodDeflated, stream, out, expected.size()), drBadData);
}

INSTANTIATE_TEST_SUITE_P(Distances, Deflate64FarDistance, ::testing::Values(32769u, 40000u, 49153u, 65535u));

// A match may not reach before the entry's first byte in Deflate64 either.
TEST(Deflate64, MatchBeforeTheFirstByteIsDamaged)
{
    BitWriter w;
    w.Stored(Bytes(100, 'x'), false);
    w.Bits(1, 1);
    w.Bits(1, 2);
    w.FixedSymbol(264);
    w.Code(30, 5);
    w.Bits(0, 14);  // 32769 back, but only 100 bytes exist
    w.FixedSymbol(256);
    Bytes out;
    EXPECT_EQ(Decode(kMethodDeflate64, w.Finish(), out, 1000), drBadData);
}

}  // namespace

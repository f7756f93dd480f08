// Deflate64 through the decoder it shares with inflate: streams written bit by bit
// with the fixed codes, where Deflate64 differs from deflate (length code 285 with 16
// extra bits, distance codes 30 and 31 reaching back up to 64 KiB), decode to what
// they say; the same streams as plain deflate do not.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TestSupport.h"
#include "codecs/DecoderDispatch.h"

using namespace quiba;
using namespace quiba::test;

namespace {

using Bytes = std::vector<uint8_t>;

// Bits least significant first, as deflate packs them; Huffman codes most
// significant bit first.
class BitWriter {
public:
    void Bits(uint32_t value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            Bit((value >> i) & 1);
    }
    void Code(uint32_t code, unsigned length)
    {
        for (unsigned i = length; i-- > 0;)
            Bit((code >> i) & 1);
    }
    void AlignToByte()
    {
        while (used_ != 0)
            Bit(0);
    }
    void Byte(uint8_t b) { Bits(b, 8); }
    // The fixed literal/length code of a symbol (RFC 1951, 3.2.6).
    void Symbol(unsigned s)
    {
        if (s < 144)
            Code(0x30 + s, 8);
        else if (s < 256)
            Code(0x190 + s - 144, 9);
        else if (s < 280)
            Code(s - 256, 7);
        else
            Code(0xC0 + s - 280, 8);
    }
    void Stored(const Bytes& data, bool last)
    {
        Bits(last ? 1 : 0, 1);
        Bits(0, 2);
        AlignToByte();
        Bits(static_cast<uint32_t>(data.size()), 16);
        Bits(static_cast<uint32_t>(~data.size() & 0xFFFF), 16);
        for (uint8_t b : data)
            Byte(b);
    }
    Bytes Finish()
    {
        AlignToByte();
        return out_;
    }

private:
    void Bit(unsigned b)
    {
        if (used_ == 0)
            out_.push_back(0);
        out_.back() |= static_cast<uint8_t>(b << used_);
        used_ = (used_ + 1) & 7;
    }
    Bytes out_;
    unsigned used_ = 0;
};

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
    w.Symbol('a');
    w.Symbol(285);
    w.Bits(1000, 16);  // length 3 + 1000
    w.Code(0, 5);      // distance 1
    w.Symbol(256);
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
    w.Symbol(264);  // length 10
    const unsigned code = distance >= 49153 ? 31 : 30;
    w.Code(code, 5);
    w.Bits(distance - (code == 31 ? 49153 : 32769), 14);
    w.Symbol(256);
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
    w.Symbol(264);
    w.Code(30, 5);
    w.Bits(0, 14);  // 32769 back, but only 100 bytes exist
    w.Symbol(256);
    Bytes out;
    EXPECT_EQ(Decode(kMethodDeflate64, w.Finish(), out, 1000), drBadData);
}

}  // namespace

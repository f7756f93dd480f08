// The legacy decoders on small hand-made streams: the format's corner cases and
// damaged data. Real archives are in LegacyFixturesTest.cpp.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "codecs/DecoderDispatch.h"
#include "codecs/Explode.h"
#include "codecs/Inflate.h"
#include "codecs/Unreduce.h"
#include "codecs/Unshrink.h"

using namespace quiba;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes fields least significant bit first, as every legacy method reads them.
class BitWriter {
public:
    void Bits(uint32_t value, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            if (used_ == 0)
                bytes_.push_back(0);
            bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << used_);
            used_ = (used_ + 1) & 7;
        }
    }
    Bytes Take() { return bytes_; }

private:
    Bytes bytes_;
    unsigned used_ = 0;
};

// ---- unshrink ------------------------------------------------------------------------

struct TCode {
    unsigned value;
    unsigned bits = 9;
};

Bytes ShrinkStream(const std::vector<TCode>& codes)
{
    BitWriter w;
    for (TCode c : codes)
        w.Bits(c.value, c.bits);
    return w.Take();
}

int Unshrunk(const Bytes& in, Bytes& out, size_t maxOut = 1 << 20)
{
    out.clear();
    return UnshrinkBuffer(in.data(), in.size(), out, maxOut);
}

constexpr unsigned a = 'a', b = 'b', c = 'c', d = 'd', e = 'e';

TEST(Unshrink, BuildsStringsAndHandlesTheCodeBeingDefined)
{
    Bytes out;
    // a b 257 (ab, defines 258 = ba), then 259: the code about to be defined, ab + a.
    EXPECT_EQ(Unshrunk(ShrinkStream({{a}, {b}, {257}, {259}}), out), irComplete);
    EXPECT_EQ(out, B("ab" "ab" "aba"));
    // An empty stream and a lone byte.
    EXPECT_EQ(Unshrunk({}, out), irComplete);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(Unshrunk(ShrinkStream({{'x'}}), out), irComplete);
    EXPECT_EQ(out, B("x"));
}

TEST(Unshrink, CodeSizeGrowsOnTheControlCode)
{
    Bytes out;
    // After 256,1 codes are 10 bits wide; 257 = ab.
    EXPECT_EQ(Unshrunk(ShrinkStream({{a}, {b}, {256}, {1}, {257, 10}, {'z', 10}}), out), irComplete);
    EXPECT_EQ(out, B("ababz"));
}

// The table after a b c 258 d: 257 ab, 258 bc, 259 cb, 260 bcd. Only 258 is a prefix,
// so the partial clear frees 257, 259 and 260: the next code defined is 257, then 259
// (258 is still in use and keeps its meaning).
TEST(Unshrink, PartialClearReusesTheLowestFreedCode)
{
    Bytes out;
    EXPECT_EQ(Unshrunk(ShrinkStream({{a}, {b}, {c}, {258}, {d}, {256}, {2}, {e}, {257}, {258}, {260}}), out),
              irComplete);
    // e defines 257 = de; 257 defines 259 = ed; 258 defines 260 = (257) + b = deb.
    EXPECT_EQ(out, B("abcbcd" "e" "de" "bc" "deb"));
}

// Only the codes below the next free code take part in a partial clear. Right after
// the clear above, 258 is in use above the next free code (257): a second clear at once
// frees nothing, so 258 still means bc. Info-ZIP's unzip accepts the CRC of exactly this
// output for this stream (7-Zip frees 258 too and gets xy instead).
TEST(Unshrink, PartialClearLooksBelowTheNextFreeCodeOnly)
{
    Bytes out;
    EXPECT_EQ(Unshrunk(ShrinkStream({{a}, {b}, {c}, {258}, {d}, {256}, {2}, {256}, {2}, {'x'}, {'y'}, {258}}), out),
              irComplete);
    EXPECT_EQ(out, B("abcbcd" "x" "y" "bc"));
}

TEST(Unshrink, DamagedStreamsEndWithoutHarm)
{
    Bytes out;
    // Code size beyond 13 bits.
    EXPECT_EQ(Unshrunk(ShrinkStream({{a}, {256}, {1}, {256, 10}, {1, 10}, {256, 11}, {1, 11}, {256, 12}, {1, 12},
                                     {256, 13}, {1, 13}, {'q', 14}}),
                       out),
              irBadData);
    // A first code that is not a byte.
    EXPECT_EQ(Unshrunk(ShrinkStream({{300}, {a}}), out), irBadData);
    // The previous code freed by a partial clear and then met again: its string
    // would repeat without end; decoding stops instead.
    EXPECT_EQ(Unshrunk(ShrinkStream({{a}, {b}, {257}, {256}, {2}, {257}}), out), irBadData);
    // Output beyond the entry's size is refused by the frame's guard.
    EXPECT_EQ(Unshrunk(ShrinkStream({{a}, {b}, {257}}), out, 3), irBadData);
}

// ---- unreduce ------------------------------------------------------------------------

// A reduced stream with every follower set empty: each byte is then 8 plain bits.
Bytes ReduceStream(const Bytes& symbols)
{
    BitWriter w;
    for (int i = 0; i < 256; ++i)
        w.Bits(0, 6);
    for (uint8_t s : symbols)
        w.Bits(s, 8);
    return w.Take();
}

int Unreduced(const Bytes& in, int factor, Bytes& out, size_t size)
{
    out.clear();
    return UnreduceBuffer(in.data(), in.size(), factor, out, size);
}

TEST(Unreduce, EscapesLengthsAndDistancesForEachFactor)
{
    struct TRow {
        int factor;
        uint8_t v;        // length in the low bits, distance high bits above them
        uint8_t extra;    // added to the length when the low bits are all ones
        unsigned length;  // bytes copied
        size_t distance;  // high bits x 256 + the distance byte (3) + 1
    };
    for (TRow row : {TRow{1, 0x05, 0, 8, 4}, TRow{2, 0x3F, 2, 63 + 2 + 3, 4}, TRow{3, 0x1F, 0, 31 + 3, 4},
                     TRow{4, 0x0F, 200, 15 + 200 + 3, 4}, TRow{1, 0x81, 0, 4, 256 + 4}, TRow{2, 0xC0, 0, 3, 768 + 4},
                     TRow{3, 0xE0, 0, 3, 7 * 256 + 4}, TRow{4, 0xF0, 0, 3, 15 * 256 + 4}}) {
        SCOPED_TRACE(testing::Message() << "factor " << row.factor << " V " << int{row.v});
        Bytes symbols = B("xyz");
        symbols.push_back(144);
        symbols.push_back(0);  // 144 0 is the byte 144 itself
        symbols.push_back(144);
        symbols.push_back(row.v);
        if ((row.v & (0xFF >> row.factor)) == (0xFFu >> row.factor))
            symbols.push_back(row.extra);
        symbols.push_back(3);
        Bytes expected = B("xyz");
        expected.push_back(144);
        for (unsigned i = 0; i < row.length; ++i)
            expected.push_back(expected.size() >= row.distance ? expected[expected.size() - row.distance] : 0);
        Bytes out;
        EXPECT_EQ(Unreduced(ReduceStream(symbols), row.factor, out, expected.size()), irComplete);
        EXPECT_EQ(out, expected);
    }
}

TEST(Unreduce, FollowerSetsPredictTheNextByte)
{
    BitWriter w;
    // Sets from byte 255 down to 0; byte 0 (the start) has followers 'p','q','r' and
    // 'q' has the single follower 's'.
    for (int value = 255; value >= 0; --value) {
        if (value == 0) {
            w.Bits(3, 6);
            w.Bits('p', 8), w.Bits('q', 8), w.Bits('r', 8);
        } else if (value == 'q') {
            w.Bits(1, 6);
            w.Bits('s', 8);
        } else {
            w.Bits(0, 6);
        }
    }
    w.Bits(0, 1), w.Bits(1, 2);   // follower 1 of byte 0: q
    w.Bits(0, 1), w.Bits(0, 1);   // follower 0 of q: s
    w.Bits('!', 8);               // s has no set: a plain byte
    Bytes in = w.Take(), out;
    EXPECT_EQ(Unreduced(in, 4, out, 3), irComplete);
    EXPECT_EQ(out, B("qs!"));
}

// A copy reaching before the start of the data yields zeros for that part.
TEST(Unreduce, MatchBeforeTheStartGivesZeros)
{
    // Factor 4: V = 0x01 is length 1 + 3 with distance high bits 0; distance = byte + 1.
    Bytes out;
    EXPECT_EQ(Unreduced(ReduceStream({'A', 144, 0x01, 4, 'B'}), 4, out, 6), irComplete);
    EXPECT_EQ(out, Bytes({'A', 0, 0, 0, 0, 'B'}));
    // Straddling the start: two zeros, then the data itself.
    EXPECT_EQ(Unreduced(ReduceStream({'A', 144, 0x01, 2}), 4, out, 5), irComplete);
    EXPECT_EQ(out, Bytes({'A', 0, 0, 'A', 0}));
    // The largest distance of factor 4 (4096) before any output.
    EXPECT_EQ(Unreduced(ReduceStream({144, 0xF0, 0xFF, 'C'}), 4, out, 4), irComplete);
    EXPECT_EQ(out, Bytes({0, 0, 0, 'C'}));
}

TEST(Unreduce, StopsAtTheUncompressedSize)
{
    Bytes out;
    // A copy longer than the output still due is cut; extra input is not looked at.
    EXPECT_EQ(Unreduced(ReduceStream({'x', 144, 0x0E, 0, 'y', 'z'}), 4, out, 5), irComplete);
    EXPECT_EQ(out, B("xxxxx"));
    // Data that runs out long before the size ends decoding instead of inventing bytes.
    EXPECT_EQ(Unreduced(ReduceStream({'x'}), 4, out, 1u << 30), irBadData);
    EXPECT_LT(out.size(), 1u << 20);
}

// ---- explode -------------------------------------------------------------------------

// Builds an imploded stream: tree descriptions, then items with every code bit
// inverted. Codes are canonical over the lengths (shorter first, then symbol order).
class ImplodeWriter {
public:
    void Tree(const std::vector<uint8_t>& lengths, std::vector<uint32_t>& codes)
    {
        std::vector<std::pair<unsigned, unsigned>> runs;  // (count, length)
        for (uint8_t len : lengths) {
            if (!runs.empty() && runs.back().second == len && runs.back().first < 16)
                ++runs.back().first;
            else
                runs.push_back({1, len});
        }
        w_.Bits(static_cast<uint32_t>(runs.size() - 1), 8);
        for (auto [count, len] : runs)
            w_.Bits(((count - 1) << 4) | (len - 1), 8);
        unsigned maxLen = 0;
        for (uint8_t len : lengths)
            maxLen = std::max<unsigned>(maxLen, len);
        codes.assign(lengths.size(), 0);
        uint32_t code = 0;
        for (unsigned len = 1; len <= maxLen; ++len) {
            for (size_t s = 0; s < lengths.size(); ++s)
                if (lengths[s] == len)
                    codes[s] = code++;
            code <<= 1;
        }
    }

    void Code(uint32_t code, unsigned len)
    {
        for (unsigned i = len; i-- > 0;)
            w_.Bits(((code >> i) & 1) ^ 1, 1);
    }

    BitWriter& Raw() { return w_; }

private:
    BitWriter w_;
};

// 64 lengths of a complete code with codes from 1 to 15 bits.
std::vector<uint8_t> SkewedLengths()
{
    std::vector<uint8_t> l;
    for (uint8_t len = 1; len <= 9; ++len)
        l.push_back(len);
    l.insert(l.end(), 9, 14);
    l.insert(l.end(), 46, 15);
    return l;
}

// An imploded stream (4 KiB window, two trees) of random literals and matches whose
// distance codes use every symbol, so that codes longer than the root lookup are
// met; returns the expected output, reaching before the start with zeros.
Bytes TwoTreeStream(std::mt19937& rng, size_t items, Bytes& expected, std::vector<uint8_t> distLengths)
{
    ImplodeWriter w;
    std::vector<uint32_t> lenCodes, distCodes;
    std::vector<uint8_t> lenLengths(64, 6);
    w.Tree(lenLengths, lenCodes);
    w.Tree(distLengths, distCodes);
    expected.clear();
    for (size_t i = 0; i < items; ++i) {
        if (rng() % 3 != 0) {
            uint8_t byte = static_cast<uint8_t>(rng());
            w.Raw().Bits(1, 1);
            w.Raw().Bits(byte, 8);  // plain literal: not inverted
            expected.push_back(byte);
            continue;
        }
        unsigned dsym = rng() % 64, low = rng() % 64, lsym = rng() % 64;
        unsigned extra = lsym == 63 ? rng() % 256 : 0;
        size_t distance = (dsym << 6 | low) + 1;
        size_t length = lsym + 2 + extra;
        w.Raw().Bits(0, 1);
        w.Raw().Bits(low, 6);
        w.Code(distCodes[dsym], distLengths[dsym]);
        w.Code(lenCodes[lsym], 6);
        if (lsym == 63)
            w.Raw().Bits(extra, 8);
        for (size_t k = 0; k < length; ++k)
            expected.push_back(expected.size() >= distance ? expected[expected.size() - distance] : 0);
    }
    return w.Raw().Take();
}

int Exploded(const Bytes& in, uint16_t flags, Bytes& out, size_t size)
{
    out.clear();
    return ExplodeBuffer(in.data(), in.size(), flags, out, size);
}

TEST(Explode, TwoTreesReadPlainLiteralsAndLongCodes)
{
    std::mt19937 rng(7);
    Bytes expected, out;
    Bytes in = TwoTreeStream(rng, 3000, expected, SkewedLengths());
    EXPECT_EQ(Exploded(in, 0, out, expected.size()), irComplete);
    EXPECT_EQ(out, expected);
}

TEST(Explode, ThreeTreesAndTheBigWindow)
{
    ImplodeWriter w;
    std::vector<uint8_t> litLengths(256, 8), lenLengths(64, 6);
    std::vector<uint32_t> litCodes, lenCodes, distCodes;
    w.Tree(litLengths, litCodes);
    w.Tree(lenLengths, lenCodes);
    w.Tree(SkewedLengths(), distCodes);
    Bytes expected = B("abc");
    for (char ch : std::string("abc")) {
        w.Raw().Bits(1, 1);
        w.Code(litCodes[static_cast<uint8_t>(ch)], 8);
    }
    // Match: distance 3 (code 0, low 2 in 7 bits), length code 0 = 3 bytes.
    w.Raw().Bits(0, 1);
    w.Raw().Bits(2, 7);
    w.Code(distCodes[0], 1);
    w.Code(lenCodes[0], 6);
    // Match: distance (1 << 7 | 0) + 1 = 129, longest length 63 + 3 + 255.
    w.Raw().Bits(0, 1);
    w.Raw().Bits(0, 7);
    w.Code(distCodes[1], 2);
    w.Code(lenCodes[63], 6);
    w.Raw().Bits(255, 8);
    expected.insert(expected.end(), {'a', 'b', 'c'});
    for (int i = 0; i < 63 + 3 + 255; ++i)
        expected.push_back(expected.size() >= 129 ? expected[expected.size() - 129] : 0);
    Bytes out;
    EXPECT_EQ(Exploded(w.Raw().Take(), kImplodeBigWindow | kImplodeLiteralTree, out, expected.size()), irComplete);
    EXPECT_EQ(out, expected);
}

// The distance tree's root lookup is 8 bits wide from 200001 compressed bytes on, 7
// below; the same stream must decode the same either way (the unused tail of the
// entry's data is not read).
TEST(Explode, DistanceRootWidthAtTheSizeBoundary)
{
    EXPECT_EQ(ExplodeDistanceRootBits(200000), 7u);
    EXPECT_EQ(ExplodeDistanceRootBits(200001), 8u);
    std::mt19937 rng(11);
    Bytes expected;
    Bytes stream = TwoTreeStream(rng, 20000, expected, SkewedLengths());
    ASSERT_LT(stream.size(), 200000u);
    for (size_t size : {size_t{200000}, size_t{200001}}) {
        Bytes in = stream, out;
        in.resize(size, 0x5A);
        EXPECT_EQ(Exploded(in, 0, out, expected.size()), irComplete) << size;
        EXPECT_EQ(out, expected) << size;
    }
}

TEST(Explode, BadTreesEndTheEntryWithoutOutput)
{
    struct TRow {
        const char* what;
        Bytes stream;
        int result;
    };
    // 64 lengths of 6 is complete: 4 runs of 16.
    Bytes complete = {3, 0xF5, 0xF5, 0xF5, 0xF5};
    auto two = [&](Bytes lengthTree, Bytes distTree) {
        Bytes s = lengthTree;
        s.insert(s.end(), distTree.begin(), distTree.end());
        s.insert(s.end(), 16, 0);
        return s;
    };
    std::vector<TRow> rows = {
        {"too many lengths", two({4, 0xF5, 0xF5, 0xF5, 0xF5, 0x05}, complete), irBadData},
        {"too few lengths", two({2, 0xF5, 0xF5, 0xF5}, complete), irBadData},
        {"incomplete code", two({3, 0xF6, 0xF6, 0xF6, 0xF6}, complete), irBadData},
        {"over-subscribed code", two(complete, {3, 0xF4, 0xF4, 0xF4, 0xF4}), irBadLengths},
    };
    for (const TRow& row : rows) {
        Bytes out;
        EXPECT_EQ(Exploded(row.stream, 0, out, 100), row.result) << row.what;
        EXPECT_TRUE(out.empty()) << row.what;
    }
}

TEST(Explode, DataThatRunsOutStopsDecoding)
{
    std::mt19937 rng(3);
    Bytes expected, out;
    Bytes in = TwoTreeStream(rng, 50, expected, SkewedLengths());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exploded(in, 0, out, 1u << 30), irBadData);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// ---- any input -----------------------------------------------------------------------

// Random and truncated data: every decoder returns, within the output size, without
// reading or writing out of bounds (the sanitizer build checks the latter).
TEST(LegacyDecoders, RandomInputEnds)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 60; ++round) {
        Bytes in(rng() % 600);
        for (uint8_t& x : in)
            x = static_cast<uint8_t>(rng());
        for (uint16_t method : {1, 2, 3, 4, 5, 6}) {
            for (uint16_t flags : {0, 2, 4, 6}) {
                Bytes out;
                int r = DecodeBuffer(method, flags, in.data(), in.size(), out, 100000);
                EXPECT_LE(out.size(), 100000u);
                EXPECT_TRUE(r >= drOk && r <= drBadLengths) << r;
                if (method != 6)
                    break;
            }
        }
    }
}

TEST(LegacyDecoders, UnknownMethodReadsNothing)
{
    Bytes in = {1, 2, 3}, out;
    for (uint16_t method : {7, 10, 97, 99, 0xFFFF}) {
        EXPECT_FALSE(IsKnownMethod(method));
        EXPECT_EQ(DecodeBuffer(method, 0, in.data(), in.size(), out, 10), drUnknownMethod);
    }
    EXPECT_TRUE(out.empty());
    for (uint16_t method : {0, 1, 2, 3, 4, 5, 6, 8, 9, 12, 14, 93, 95, 98})
        EXPECT_TRUE(IsKnownMethod(method));
}

}  // namespace

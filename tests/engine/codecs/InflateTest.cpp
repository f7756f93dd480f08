#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "format/Crc32.h"
#include "codecs/DecoderDispatch.h"
#include "codecs/DecompressFrame.h"
#include "codecs/Inflate.h"
#include "DeflateBitWriter.h"

using namespace quiba;

namespace {

using Bytes = std::vector<uint8_t>;

// Raw deflate (no zlib header) by zlib, the reference encoder.
Bytes ZlibDeflate(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
    Bytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// zlib's raw inflate: returns its status and the output.
int ZlibInflate(const Bytes& in, Bytes& out, size_t maxOut)
{
    z_stream z{};
    inflateInit2(&z, -15);
    out.assign(maxOut + 1, 0);
    z.next_in = const_cast<uint8_t*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int r = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return r;
}

Bytes Inflated(const Bytes& in, int& code, size_t maxOut = 1u << 24)
{
    Bytes out;
    code = InflateBuffer(in.data(), in.size(), out, maxOut);
    return out;
}

using BitWriter = quiba::test::TDeflateBitWriter;

Bytes TextLike(size_t n, unsigned seed)
{
    static const char* words[] = {"archive ", "entry ", "window ", "the ", "of ", "deflate ",
                                  "block\n", "Quiba ", "zip ", "header ", "data ", "42 "};
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        const char* w = words[rng() % 12];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    }
    out.resize(n);
    return out;
}

Bytes RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

}  // namespace

// Round trips through zlib's encoder across levels, strategies and data kinds, at sizes
// around the 32 KiB flush points and past the decoder's buffer turnover (160 KiB).
TEST(Inflate, DecodesWhatZlibEncodes)
{
    struct Data { const char* name; Bytes bytes; };
    Bytes mixed = TextLike(120000, 3);
    Bytes noise = RandomBytes(50000, 4);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    const Data datas[] = {
        {"empty", {}},
        {"one", {0x41}},
        {"text-32767", TextLike(32767, 1)},
        {"text-32768", TextLike(32768, 1)},
        {"text-32769", TextLike(32769, 1)},
        {"text-400k", TextLike(400000, 2)},
        {"random-70k", RandomBytes(70000, 5)},
        {"zeros-300k", Bytes(300000, 0)},
        {"mixed", mixed},
    };
    const struct { int level; int strategy; } modes[] = {
        {0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY}, {6, Z_DEFAULT_STRATEGY},
        {9, Z_DEFAULT_STRATEGY}, {6, Z_FIXED}, {6, Z_HUFFMAN_ONLY}, {6, Z_RLE},
    };
    for (const auto& d : datas) {
        for (const auto& m : modes) {
            Bytes packed = ZlibDeflate(d.bytes, m.level, m.strategy);
            int code = -1;
            Bytes out = Inflated(packed, code);
            EXPECT_EQ(code, irComplete) << d.name << " level " << m.level << " strategy " << m.strategy;
            EXPECT_TRUE(out == d.bytes) << d.name << " level " << m.level << " strategy " << m.strategy;
        }
    }
}

// Data repeated every 32000 bytes: every match reaches back almost the whole window
// (zlib's farthest), across the chunk boundaries and across the move of history to the
// buffer's front.
TEST(Inflate, MatchesReachAcrossTheWindowWrap)
{
    Bytes unit = RandomBytes(32000, 9);
    Bytes data;
    for (int i = 0; i < 7; ++i)
        data.insert(data.end(), unit.begin(), unit.end());
    Bytes packed = ZlibDeflate(data, 9);
    ASSERT_LT(packed.size(), 60000u);  // zlib really used distance-32768 matches
    int code = -1;
    EXPECT_TRUE(Inflated(packed, code) == data);
    EXPECT_EQ(code, irComplete);
}

TEST(Inflate, HandWrittenStreams)
{
    struct Case { const char* name; Bytes stream; Bytes expected; };
    std::vector<Case> cases;

    // One final stored block of length 0.
    cases.push_back({"stored empty", {0x01, 0x00, 0x00, 0xFF, 0xFF}, {}});

    {   // Distance 1, length 258: the last byte repeated.
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(1, 2);
        w.FixedSymbol('x');
        w.FixedMatch(258, 1);
        w.FixedSymbol(256);
        Bytes expected(259, 'x');
        cases.push_back({"distance 1", w.Finish(), expected});
    }
    {   // Literals up to just before a chunk boundary, then matches that cross it with
        // every short distance and one of the full 32768.
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(1, 2);
        Bytes expected;
        for (int i = 0; i < 32700; ++i) {
            uint8_t b = static_cast<uint8_t>((i * 7) ^ (i >> 5));
            w.FixedSymbol(b);
            expected.push_back(b);
        }
        for (unsigned d = 1; d <= 20; ++d) {
            w.FixedMatch(37, d);
            for (int i = 0; i < 37; ++i)
                expected.push_back(expected[expected.size() - d]);
        }
        for (int k = 0; k < 3; ++k) {
            w.FixedMatch(258, 32768);
            for (int i = 0; i < 258; ++i)
                expected.push_back(expected[expected.size() - 32768]);
        }
        w.FixedSymbol(256);
        cases.push_back({"across chunk", w.Finish(), expected});
    }
    {   // A single distance code of length 1 (RFC 1951 allows it) in a dynamic block.
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(2, 2);
        w.Bits(1, 5);   // 258 literal/length codes
        w.Bits(0, 5);   // 1 distance code
        w.Bits(14, 4);  // 18 code-length codes, enough to reach symbols 2 and 1
        // Code-length code: symbol 0 -> "0", 1 -> "10", 2 -> "11".
        uint8_t cl[19] = {};
        cl[0] = 1; cl[1] = 2; cl[2] = 2;
        static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (unsigned i = 0; i < 18; ++i)
            w.Bits(cl[order[i]], 3);
        // Literal/length: 'a' length 1 ("0"), 256 length 2 ("10"), 257 length 2 ("11").
        for (unsigned s = 0; s < 258; ++s) {
            if (s == 'a')
                w.Code(2, 2);
            else if (s >= 256)
                w.Code(3, 2);
            else
                w.Code(0, 1);
        }
        w.Code(2, 2);  // the distance code: length 1 ("0")
        w.Code(0, 1);  // 'a'
        w.Code(3, 2);  // 257: length 3
        w.Code(0, 1);  // distance 1
        w.Code(2, 2);  // end of block
        cases.push_back({"lone distance code", w.Finish(), {'a', 'a', 'a', 'a'}});
    }

    for (const auto& c : cases) {
        int code = -1;
        Bytes out = Inflated(c.stream, code);
        EXPECT_EQ(code, irComplete) << c.name;
        EXPECT_TRUE(out == c.expected) << c.name << ": " << out.size() << " bytes";
        Bytes zout;
        EXPECT_EQ(ZlibInflate(c.stream, zout, 1 << 20), Z_STREAM_END) << c.name;
        EXPECT_TRUE(zout == c.expected) << c.name;
    }
}

// Damaged streams end with the right result code, without an exception, and produce only
// the whole 32 KiB chunks completed before the damage.
TEST(Inflate, DamagedStreamsGiveTheirResultCodes)
{
    struct Case { const char* name; Bytes stream; int code; size_t outSize; };
    std::vector<Case> cases;
    cases.push_back({"block type 3", {0x07, 0x00}, irBadLengths, 0});
    cases.push_back({"stored length mismatch", {0x01, 0x05, 0x00, 0xFA, 0xFE}, irBadData, 0});
    {
        BitWriter w;  // 30 literal/length codes too many (257 + 31 = 288 > 286)
        w.Bits(1, 1);
        w.Bits(2, 2);
        w.Bits(31, 5);
        w.Bits(0, 5);
        w.Bits(0, 4);
        w.Bits(0, 32);
        cases.push_back({"too many literal codes", w.Finish(), irBadData, 0});
    }
    {
        BitWriter w;  // code-length code over-subscribed: three codes of length 1
        w.Bits(1, 1);
        w.Bits(2, 2);
        w.Bits(0, 5);
        w.Bits(0, 5);
        w.Bits(0, 4);  // 4 code-length codes: 16, 17, 18, 0
        w.Bits(1, 3);
        w.Bits(1, 3);
        w.Bits(1, 3);
        w.Bits(0, 3);
        w.Bits(0, 16);
        cases.push_back({"over-subscribed", w.Finish(), irBadLengths, 0});
    }
    {
        BitWriter w;  // code-length code incomplete: lengths 2, 2, 2 for 16, 17, 18
        w.Bits(1, 1);
        w.Bits(2, 2);
        w.Bits(0, 5);
        w.Bits(0, 5);
        w.Bits(0, 4);
        w.Bits(2, 3);
        w.Bits(2, 3);
        w.Bits(2, 3);
        w.Bits(0, 3);
        w.Bits(0, 16);
        cases.push_back({"incomplete", w.Finish(), irBadData, 0});
    }
    {
        BitWriter w;  // a repeat running past the total of 258 lengths
        w.Bits(1, 1);
        w.Bits(2, 2);
        w.Bits(0, 5);
        w.Bits(0, 5);
        w.Bits(0, 4);
        w.Bits(0, 3);  // 16: none
        w.Bits(1, 3);  // 17: length 1
        w.Bits(1, 3);  // 18: length 1
        w.Bits(0, 3);  // 0: none
        for (int i = 0; i < 3; ++i) {  // 18 with 7 bits 127: 138 zeros each
            w.Code(1, 1);
            w.Bits(127, 7);
        }
        w.Bits(0, 16);
        cases.push_back({"repeat past total", w.Finish(), irBadData, 0});
    }
    {
        BitWriter w;  // fixed literal/length symbol 286 is not a code
        w.Bits(1, 1);
        w.Bits(1, 2);
        w.FixedSymbol('q');
        w.FixedSymbol(286);
        w.Bits(0, 16);
        cases.push_back({"symbol 286", w.Finish(), irBadData, 0});
    }
    {
        BitWriter w;  // 40000 literals, then fixed distance code 30: one chunk survives
        w.Bits(1, 1);
        w.Bits(1, 2);
        for (int i = 0; i < 40000; ++i)
            w.FixedSymbol(i & 0xFF);
        w.FixedSymbol(257);
        w.Code(30, 5);
        w.Bits(0, 16);
        cases.push_back({"distance 30 after a chunk", w.Finish(), irBadData, 32768});
    }
    for (const auto& c : cases) {
        int code = -1;
        Bytes out = Inflated(c.stream, code);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(out.size(), c.outSize) << c.name;
    }
}

// A stream cut short (the data ends, the remaining bits come from the repeated last
// byte) gives a shorter or different output, never an exception or a hang.
TEST(Inflate, TruncatedStreamsEndQuietly)
{
    Bytes data = TextLike(200000, 11);
    Bytes packed = ZlibDeflate(data, 6);
    const uint32_t crc = Crc32(data.data(), data.size());
    for (size_t cut : {size_t{1}, size_t{2}, size_t{100}, packed.size() / 3, packed.size() / 2,
                       packed.size() - 10}) {
        Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
        Bytes out;
        EXPECT_NO_THROW(InflateBuffer(part.data(), part.size(), out, data.size())) << cut;
        EXPECT_NE(Crc32(out.data(), out.size()), crc) << cut;
        EXPECT_LE(out.size(), data.size()) << cut;
    }
}

// Random damage must never crash or run away; when zlib decodes the stream fully, so
// do we, to the same bytes (zlib is stricter in a few places, never more lenient).
TEST(Inflate, AgreesWithZlibOnDamagedInput)
{
    Bytes base = ZlibDeflate(TextLike(60000, 21), 6);
    std::mt19937 rng(22);
    for (int round = 0; round < 300; ++round) {
        Bytes s = base;
        int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i)
            s[rng() % s.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        Bytes ours, theirs;
        int code = InflateBuffer(s.data(), s.size(), ours, 1 << 20);
        if (ZlibInflate(s, theirs, 1 << 20) == Z_STREAM_END) {
            EXPECT_EQ(code, irComplete) << round;
            EXPECT_TRUE(ours == theirs) << round;
        }
    }
}

namespace {

// A host that keeps the order of block reads and chunk writes.
class OrderHost : public TDecompressHost {
public:
    OrderHost(const Bytes& in) : in_(in) {}
    size_t ReadArchive(uint8_t* buffer, size_t n) override
    {
        n = std::min(n, in_.size() - pos_);
        std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer);
        pos_ += n;
        writesBeforeRead.push_back(writes.size());
        return n;
    }
    size_t WriteOutput(const uint8_t* data, size_t n) override
    {
        writes.push_back(n);
        out.insert(out.end(), data, data + n);
        return n;
    }
    std::vector<size_t> writesBeforeRead;  // per input block: chunks written before it was read
    std::vector<size_t> writes;
    Bytes out;

private:
    const Bytes& in_;
    size_t pos_ = 0;
};

// zlib's output after each 32 KiB of input: everything the input up to there decodes to.
std::vector<size_t> ZlibOutputPerInputBlock(const Bytes& packed, size_t outSize)
{
    z_stream z{};
    inflateInit2(&z, -15);
    Bytes out(outSize + 1);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    std::vector<size_t> totals;
    for (size_t pos = 0; pos < packed.size(); pos += 32768) {
        z.next_in = const_cast<uint8_t*>(packed.data() + pos);
        z.avail_in = static_cast<uInt>(std::min<size_t>(32768, packed.size() - pos));
        inflate(&z, Z_NO_FLUSH);
        totals.push_back(z.total_out);
    }
    inflateEnd(&z);
    return totals;
}

}  // namespace

// The decoder may run on past the end of a 32 KiB output chunk, but every chunk the
// input read so far completes reaches the sink, whole, before the next input block is
// read (where the cancel check sits). zlib, fed block by block, says how much output
// each stretch of input holds; all but the last symbols of a block (at most a few
// hundred bytes) must be out in whole chunks before the next read.
TEST(Inflate, ChunksReachTheSinkBeforeTheNextInputBlock)
{
    const struct { const char* name; Bytes data; int level; } rows[] = {
        {"text, level 6", TextLike(1500000, 31), 6},
        {"text, level 1", TextLike(1000000, 32), 1},
        {"long runs", [] {
             Bytes b = TextLike(3000000, 33);
             for (size_t i = 0; i < b.size(); i += 5000)
                 std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(i), 2000, uint8_t{'z'});
             return b;
         }(), 9},
    };
    for (const auto& r : rows) {
        const Bytes packed = ZlibDeflate(r.data, r.level);
        const std::vector<size_t> zlibTotals = ZlibOutputPerInputBlock(packed, r.data.size());
        OrderHost host(packed);
        TDecompressFrame frame(host);
        TDecompressFrame::TEntry entry;
        entry.compressedSize = packed.size();
        entry.uncompressedSize = static_cast<int64_t>(r.data.size());
        frame.BeginEntry(entry);
        ASSERT_EQ(Inflate(frame), irComplete) << r.name;
        ASSERT_TRUE(host.out == r.data) << r.name;
        ASSERT_GE(host.writesBeforeRead.size(), 4u) << r.name;

        for (size_t i = 0; i + 1 < host.writes.size(); ++i)
            EXPECT_EQ(host.writes[i], 32768u) << r.name << ", write " << i;
        for (size_t block = 1; block < host.writesBeforeRead.size(); ++block) {
            const size_t decodable = zlibTotals[block - 1];
            const size_t written = host.writesBeforeRead[block] * 32768;
            EXPECT_LE(written, decodable) << r.name << ", block " << block;
            EXPECT_GE(written + 32768 + 300, decodable) << r.name << ", block " << block;
        }
    }
}

// Long fixed-code streams written symbol by symbol, so that the hot loop decodes them:
// literals and matches at every distance class (1, 2 to 7, 8 to 15, 16 and more, the
// farthest), and for Deflate64 lengths above 258 (code 285 with 16 extra bits, which
// the hot loop hands to the slow path) and distances up to 64 KiB (codes 30 and 31),
// over several turns of the decoder's buffer.
TEST(Inflate, LongFixedCodeStreamsWithEveryMatchKind)
{
    const struct { const char* name; uint16_t method; unsigned seed; bool longLengths; size_t maxDistance; } rows[] = {
        {"deflate", kMethodDeflated, 41, false, 32768},
        {"Deflate64, far distances", kMethodDeflate64, 42, false, 65536},
        {"Deflate64, long lengths", kMethodDeflate64, 43, true, 65536},
    };
    for (const auto& r : rows) {
        const bool deflate64 = r.method == kMethodDeflate64;
        std::mt19937 rng(r.seed);
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(1, 2);
        Bytes expected;
        while (expected.size() < 900000) {
            const unsigned kind = rng() % 16;
            if (kind < 6 || expected.size() < 16) {
                const uint8_t b = static_cast<uint8_t>(kind < 3 ? 'a' + rng() % 4 : rng());
                w.FixedSymbol(b);
                expected.push_back(b);
                continue;
            }
            size_t distance;
            switch (kind) {
            case 6: distance = 1; break;
            case 7: distance = 2 + rng() % 6; break;
            case 8: distance = 8 + rng() % 8; break;
            case 9: distance = r.maxDistance; break;
            default: distance = 16 + rng() % 400; break;
            }
            distance = std::min(distance, expected.size());
            unsigned length = 3 + rng() % (kind % 2 ? 40 : 256);
            if (r.longLengths && rng() % 8 == 0)
                length = 259 + rng() % 20000;
            w.FixedMatch(length, static_cast<unsigned>(distance), deflate64);
            for (unsigned i = 0; i < length; ++i)
                expected.push_back(expected[expected.size() - distance]);
        }
        w.FixedSymbol(256);
        const Bytes stream = w.Finish();

        Bytes out;
        EXPECT_EQ(DecodeBuffer(r.method, 0, stream.data(), stream.size(), out, expected.size()), drOk) << r.name;
        EXPECT_TRUE(out == expected) << r.name << ": " << out.size() << " of " << expected.size() << " bytes";
        if (!deflate64) {
            Bytes zout;
            EXPECT_EQ(ZlibInflate(stream, zout, expected.size()), Z_STREAM_END) << r.name;
            EXPECT_TRUE(zout == expected) << r.name;
        }
    }
}

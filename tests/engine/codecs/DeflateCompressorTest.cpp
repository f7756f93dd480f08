// The deflate compressor: round trips through zlib's raw inflate, the byte-level rules
// (stored fall-backs, flags, the too-far rule, block ends, text detection), repeat and
// isolation between files, the output call pattern, byte equality with Info-ZIP zip,
// and a golden checksum table that pins the exact output.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/Crc32.h"
#include "base/Exception.h"
#include "TestSupport.h"
#include "format/ZipHeaderInfo.h"
#include "codecs/deflate/DeflateCompressor.h"

using namespace quiba;
using Bytes = std::vector<uint8_t>;

namespace {

// ---------------------------------------------------------------------------------
// Generated corpus (fixed seeds, so the golden table below stays valid).

Bytes TextData(size_t size, unsigned seed)
{
    static const char* const kWords[] = {
        "the", "archive", "entry", "window", "match", "length", "of", "and", "to", "in",
        "compress", "deflate", "block", "tree", "code", "literal", "distance", "hash",
        "chain", "a", "is", "for", "with", "file", "data", "stored", "method", "level",
        "Quiba", "zip", "header", "central", "directory", "bytes", "input", "output"};
    std::mt19937 rng(seed);
    Bytes out;
    size_t column = 0;
    while (out.size() < size) {
        const char* w = kWords[rng() % (sizeof(kWords) / sizeof(kWords[0]))];
        out.insert(out.end(), w, w + std::strlen(w));
        column += std::strlen(w) + 1;
        if (column > 60 + rng() % 20) {
            out.push_back('.');
            out.push_back('\n');
            column = 0;
        } else {
            out.push_back(rng() % 13 == 0 ? ',' : ' ');
        }
        if (rng() % 50 == 0) {  // a number now and then
            const std::string n = std::to_string(rng() % 100000);
            out.insert(out.end(), n.begin(), n.end());
            out.push_back(' ');
        }
    }
    out.resize(size);
    return out;
}

Bytes RandomData(size_t size, unsigned seed, unsigned alphabet = 256)
{
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng() % alphabet);
    return out;
}

// Looks like an executable: tables of growing little-endian numbers, zero padding,
// repeated instruction-like patterns and embedded strings.
Bytes BinaryData(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out;
    uint32_t counter = 0x401000;
    while (out.size() < size) {
        switch (rng() % 5) {
        case 0:
            for (int i = 0; i < 16; i++) {
                counter += rng() % 64;
                for (int k = 0; k < 4; k++)
                    out.push_back(static_cast<uint8_t>(counter >> (8 * k)));
            }
            break;
        case 1:
            out.insert(out.end(), rng() % 300, 0);
            break;
        case 2: {
            static const uint8_t kOps[] = {0x55, 0x48, 0x89, 0xE5, 0x48, 0x83, 0xEC, 0x20, 0xE8};
            for (int i = 0; i < 8; i++) {
                out.insert(out.end(), kOps, kOps + 1 + rng() % sizeof(kOps));
                out.push_back(static_cast<uint8_t>(rng()));
            }
            break;
        }
        case 3: {
            const Bytes t = TextData(20 + rng() % 60, rng());
            out.insert(out.end(), t.begin(), t.end());
            out.push_back(0);
            break;
        }
        default:
            for (int i = 0; i < 32; i++)
                out.push_back(static_cast<uint8_t>(rng()));
        }
    }
    out.resize(size);
    return out;
}

Bytes ZlibCompressed(const Bytes& data)
{
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    Bytes out(n);
    compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), 9);
    out.resize(n);
    return out;
}

struct CorpusFile {
    std::string name;
    Bytes data;
};

const std::vector<CorpusFile>& Corpus()
{
    static const std::vector<CorpusFile> corpus = [] {
        std::vector<CorpusFile> c;
        c.push_back({"empty", {}});
        c.push_back({"one-byte", {'Q'}});
        c.push_back({"text-small", TextData(3000, 1)});
        c.push_back({"text-large", TextData(180000, 2)});
        c.push_back({"binary", BinaryData(150000, 3)});
        c.push_back({"compressed", ZlibCompressed(TextData(200000, 4))});
        c.push_back({"random", RandomData(70000, 5)});
        c.push_back({"one-byte-200k", Bytes(200000, 'z')});
        Bytes mixed = TextData(40000, 6);
        for (const Bytes& part : {RandomData(30000, 7), BinaryData(60000, 8), Bytes(5000, 0),
                                  TextData(40000, 9), RandomData(300, 10, 64)})
            mixed.insert(mixed.end(), part.begin(), part.end());
        c.push_back({"mixed", mixed});
        return c;
    }();
    return corpus;
}

// ---------------------------------------------------------------------------------
// Running the compressor and checking with zlib.

struct Outcome {
    TDeflateResult result;
    Bytes out;
    std::vector<uint32_t> writes;  // sizes of the output routine's calls
    uint32_t largestRead = 0;
};

Outcome Compress(TDeflateCompressor& c, const Bytes& data, int level, uint16_t attrs = 2)
{
    Outcome run;
    size_t pos = 0;
    auto read = [&](uint8_t* dest, uint32_t count) -> uint32_t {
        run.largestRead = std::max(run.largestRead, count);
        const size_t n = std::min<size_t>(count, data.size() - pos);
        if (n)
            std::memcpy(dest, data.data() + pos, n);
        pos += n;
        return static_cast<uint32_t>(n);
    };
    auto write = [&](const uint8_t* p, uint32_t n) {
        run.writes.push_back(n);
        run.out.insert(run.out.end(), p, p + n);
    };
    run.result = c.Compress(level, attrs, read, write);
    return run;
}

Outcome Compress(const Bytes& data, int level, uint16_t attrs = 2)
{
    TDeflateCompressor c;
    return Compress(c, data, level, attrs);
}

// Raw inflate with zlib; fails the test when the stream is not a complete, valid
// deflate stream that ends exactly at the end of the data.
Bytes ZlibInflate(const Bytes& in, size_t expectedSize)
{
    Bytes out(expectedSize + 64);
    z_stream s{};
    EXPECT_EQ(inflateInit2(&s, -15), Z_OK);
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&s, Z_FINISH);
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(s.avail_in, 0u) << "bytes after the end of the deflate stream";
    out.resize(s.total_out);
    inflateEnd(&s);
    return out;
}

// The entry's data as an extractor would see it.
Bytes Decode(const Outcome& run, size_t size)
{
    if (run.result.CompressionMethod == 0)
        return run.out;
    return ZlibInflate(run.out, size);
}

// ---------------------------------------------------------------------------------
// A small raw-deflate parser that lists each block's kind and symbols, to check how
// the compressor coded things (zlib only says whether the stream is valid).

struct Token {
    unsigned length;  // 0 for a literal
    unsigned value;   // the literal byte, or the distance
};

struct Block {
    int type;  // 0 stored, 1 fixed, 2 dynamic
    bool final;
    size_t inputStart;  // offset of the block's first byte in the decoded data
    std::vector<Token> tokens;
};

class DeflateParser {
public:
    explicit DeflateParser(const Bytes& in) : in_(in) {}

    std::vector<Block> Parse(Bytes& data)
    {
        std::vector<Block> blocks;
        bool final = false;
        while (!final) {
            Block b;
            b.final = final = Bits(1) != 0;
            b.type = static_cast<int>(Bits(2));
            b.inputStart = data.size();
            if (b.type == 0) {
                bitCount_ = 0;
                const unsigned len = Bits(16);
                const unsigned nlen = Bits(16);
                if ((len ^ 0xFFFF) != nlen)
                    throw std::runtime_error("stored length mismatch");
                for (unsigned i = 0; i < len; i++)
                    data.push_back(static_cast<uint8_t>(Bits(8)));
            } else {
                Huffman lit, dist;
                if (b.type == 1) {
                    std::vector<int> l(288);
                    for (int i = 0; i < 288; i++)
                        l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
                    lit = Build(l);
                    dist = Build(std::vector<int>(30, 5));
                } else if (b.type == 2) {
                    ReadDynamic(lit, dist);
                } else {
                    throw std::runtime_error("bad block type");
                }
                Symbols(lit, dist, b, data);
            }
            blocks.push_back(std::move(b));
        }
        return blocks;
    }

private:
    struct Huffman {
        std::vector<int> count = std::vector<int>(16);
        std::vector<int> symbol;
    };

    unsigned Bits(int n)
    {
        while (bitCount_ < n) {
            if (pos_ >= in_.size())
                throw std::runtime_error("out of input");
            bitBuf_ |= static_cast<uint64_t>(in_[pos_++]) << bitCount_;
            bitCount_ += 8;
        }
        const unsigned v = static_cast<unsigned>(bitBuf_ & ((1u << n) - 1));
        bitBuf_ >>= n;
        bitCount_ -= n;
        return v;
    }

    static Huffman Build(const std::vector<int>& lengths)
    {
        Huffman h;
        for (int len : lengths)
            h.count[len]++;
        std::vector<int> offs(16);
        for (int len = 1; len < 15; len++)
            offs[len + 1] = offs[len] + h.count[len];
        h.symbol.resize(lengths.size());
        for (size_t s = 0; s < lengths.size(); s++)
            if (lengths[s])
                h.symbol[offs[lengths[s]]++] = static_cast<int>(s);
        return h;
    }

    int Decode(const Huffman& h)
    {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= 15; len++) {
            code |= static_cast<int>(Bits(1));
            const int count = h.count[len];
            if (code - count < first)
                return h.symbol[index + (code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        throw std::runtime_error("bad code");
    }

    void ReadDynamic(Huffman& lit, Huffman& dist)
    {
        static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        const int nlen = static_cast<int>(Bits(5)) + 257;
        const int ndist = static_cast<int>(Bits(5)) + 1;
        const int ncode = static_cast<int>(Bits(4)) + 4;
        std::vector<int> cl(19);
        for (int i = 0; i < ncode; i++)
            cl[kOrder[i]] = static_cast<int>(Bits(3));
        const Huffman clh = Build(cl);
        std::vector<int> lengths;
        while (static_cast<int>(lengths.size()) < nlen + ndist) {
            const int sym = Decode(clh);
            if (sym < 16) {
                lengths.push_back(sym);
            } else {
                int rep = 0, val = 0;
                if (sym == 16) {
                    val = lengths.back();
                    rep = 3 + static_cast<int>(Bits(2));
                } else if (sym == 17) {
                    rep = 3 + static_cast<int>(Bits(3));
                } else {
                    rep = 11 + static_cast<int>(Bits(7));
                }
                lengths.insert(lengths.end(), rep, val);
            }
        }
        lit = Build(std::vector<int>(lengths.begin(), lengths.begin() + nlen));
        dist = Build(std::vector<int>(lengths.begin() + nlen, lengths.end()));
    }

    void Symbols(const Huffman& lit, const Huffman& dist, Block& b, Bytes& data)
    {
        static const int kLBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                       35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int kLExt[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const int kDBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
                                       257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145,
                                       8193, 12289, 16385, 24577};
        static const int kDExt[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                      7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            const int sym = Decode(lit);
            if (sym < 256) {
                b.tokens.push_back({0, static_cast<unsigned>(sym)});
                data.push_back(static_cast<uint8_t>(sym));
            } else if (sym == 256) {
                return;
            } else {
                const int li = sym - 257;
                const unsigned len = kLBase[li] + Bits(kLExt[li]);
                const int di = Decode(dist);
                const unsigned d = kDBase[di] + Bits(kDExt[di]);
                if (d > data.size())
                    throw std::runtime_error("distance too far");
                b.tokens.push_back({len, d});
                for (unsigned i = 0; i < len; i++)
                    data.push_back(data[data.size() - d]);
            }
        }
    }

    const Bytes& in_;
    size_t pos_ = 0;
    uint64_t bitBuf_ = 0;
    int bitCount_ = 0;
};

std::vector<Block> ParseBlocks(const Outcome& run, const Bytes& original)
{
    Bytes data;
    std::vector<Block> blocks = DeflateParser(run.out).Parse(data);
    EXPECT_EQ(data, original) << "the parser's decoding disagrees with the input";
    return blocks;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// ---------------------------------------------------------------------------------

TEST(DeflateCompressor, EveryLevelRoundTripsTheCorpusThroughZlib)
{
    TDeflateCompressor c;  // one object for everything, as the archive writer uses it
    for (int level = 1; level <= 9; level++) {
        for (const auto& f : Corpus()) {
            SCOPED_TRACE(f.name + " level " + std::to_string(level));
            const Outcome run = Compress(c, f.data, level);
            EXPECT_EQ(run.result.CompressedSize, run.out.size());
            EXPECT_EQ(Decode(run, f.data.size()), f.data);
            if (run.result.CompressionMethod == 0)
                EXPECT_EQ(run.result.CompressedSize, f.data.size());
            else
                EXPECT_EQ(run.result.CompressionMethod, 8);
            EXPECT_LE(run.largestRead, kDeflateMaxRead);
        }
    }
}

// Real files made by other tools: archives (already-compressed data) and texts.
TEST(DeflateCompressor, RealFilesRoundTripThroughZlib)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(test::SharedFixtures()) / "legacy";
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "shared fixtures not found at " << folder;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    TDeflateCompressor c;
    size_t budget = 500000;  // keeps the test short under the sanitizers
    for (const auto& path : files) {
        const Bytes data = test::ReadFile(path.string());
        if (data.size() > budget)
            continue;
        budget -= data.size();
        for (int level : {1, 6, 9}) {
            SCOPED_TRACE(path.filename().string() + " level " + std::to_string(level));
            const Outcome run = Compress(c, data, level);
            EXPECT_EQ(run.result.CompressedSize, run.out.size());
            EXPECT_EQ(Decode(run, data.size()), data);
        }
    }
}

// The exact bytes are fixed by the compressor's rules. These figures (CRC-32 and size
// of the output of each corpus file at each level) were recorded from the first,
// straightforward version of this compressor, whose output is byte-identical to
// Info-ZIP zip 3.0 wherever zip's output does not depend on bytes past the end of the
// input (see DeflateZipInterop). Any later change that alters one byte fails here.
TEST(DeflateCompressor, OutputMatchesTheGoldenTable)
{
    struct Row {
        const char* name;
        uint32_t crc[9];
        uint32_t size[9];
    };
    static const Row kGolden[] = {
        {"empty",
         {0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one-byte",
         {0xCE6E8EEFu, 0xCE6E8EEFu, 0xCE6E8EEFu, 0xCE6E8EEFu, 0xCE6E8EEFu, 0xCE6E8EEFu, 0xCE6E8EEFu, 0xCE6E8EEFu, 0xCE6E8EEFu},
         {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"text-small",
         {0x6ED30515u, 0x15457D6Cu, 0xEE816426u, 0x72694D39u, 0x478F0A2Du, 0x478F0A2Du, 0x478F0A2Du, 0x478F0A2Du, 0x478F0A2Du},
         {1066, 1042, 1034, 992, 988, 988, 988, 988, 988}},
        {"text-large",
         {0x0B89DF59u, 0x68B4FCBAu, 0xCC2B1A59u, 0xD181A5E2u, 0xCB8665FCu, 0x1D67C264u, 0x0FC4856Eu, 0x8BB3C22Eu, 0x8BB3C22Eu},
         {54013, 52784, 49455, 48310, 45737, 41669, 41334, 41293, 41293}},
        {"binary",
         {0x6D748AC4u, 0xA7442EF9u, 0x5C53A91Fu, 0x7801F483u, 0x6B788FE0u, 0xFA83A42Au, 0xB06272C8u, 0x3CDA15B7u, 0x3D6D9416u},
         {49611, 49497, 49486, 49112, 48365, 48082, 47980, 47485, 47414}},
        {"compressed",
         {0x98F177A1u, 0x98F177A1u, 0x98F177A1u, 0x55A3F824u, 0x55A3F824u, 0x55A3F824u, 0x55A3F824u, 0x55A3F824u, 0x55A3F824u},
         {46060, 46060, 46060, 46060, 46060, 46060, 46060, 46060, 46060}},
        {"random",
         {0xCCFEE244u, 0xCCFEE244u, 0xCCFEE244u, 0x9728D4B1u, 0x9728D4B1u, 0x9728D4B1u, 0x9728D4B1u, 0x9728D4B1u, 0x9728D4B1u},
         {70015, 70015, 70015, 70015, 70015, 70015, 70015, 70015, 70015}},
        {"one-byte-200k",
         {0x15292FFDu, 0x15292FFDu, 0x15292FFDu, 0x63F35F91u, 0x63F35F91u, 0x63F35F91u, 0x63F35F91u, 0x63F35F91u, 0x63F35F91u},
         {890, 890, 890, 211, 211, 211, 211, 211, 211}},
        {"mixed",
         {0x45167ACDu, 0x0C279216u, 0x8155B058u, 0x7699D6DBu, 0x4402193Du, 0x6316B2A3u, 0x695F2C88u, 0xEA637443u, 0xC1B5735Eu},
         {79326, 78461, 75213, 74505, 73049, 71111, 71009, 70828, 70786}},
    };
    TDeflateCompressor c;
    for (const auto& row : kGolden) {
        const auto it = std::find_if(Corpus().begin(), Corpus().end(),
                                     [&](const CorpusFile& f) { return f.name == row.name; });
        ASSERT_NE(it, Corpus().end()) << row.name;
        for (int level = 1; level <= 9; level++) {
            const Outcome run = Compress(c, it->data, level);
            EXPECT_EQ(run.out.size(), row.size[level - 1]) << row.name << " level " << level;
            EXPECT_EQ(Crc32(run.out.data(), run.out.size()), row.crc[level - 1])
                << row.name << " level " << level;
        }
    }
}

TEST(DeflateCompressor, EmptyFileGivesNoBytesAndIsStored)
{
    for (int level : {1, 6, 9}) {
        const Outcome run = Compress({}, level);
        EXPECT_TRUE(run.out.empty());
        EXPECT_TRUE(run.writes.empty()) << "the output routine is not called for nothing";
        EXPECT_EQ(run.result.CompressedSize, 0u);
        EXPECT_EQ(run.result.CompressionMethod, 0);
    }
}

TEST(DeflateCompressor, IncompressibleSmallFileIsStoredAsIsAndKeepsTheLevelFlag)
{
    const Bytes data = RandomData(5000, 11);
    struct Case { int level; uint16_t flags; };
    for (const Case& k : {Case{1, 4}, Case{2, 4}, Case{3, 0}, Case{6, 0}, Case{7, 0},
                          Case{8, 2}, Case{9, 2}}) {
        SCOPED_TRACE(k.level);
        const Outcome run = Compress(data, k.level);
        EXPECT_EQ(run.result.CompressionMethod, 0);
        EXPECT_EQ(run.result.CompressedSize, data.size());
        EXPECT_EQ(run.out, data);
        EXPECT_EQ(run.result.FlagBits, k.flags);
        EXPECT_EQ(run.writes.size(), 1u) << "stored data goes out in one piece from the window";
    }
}

TEST(DeflateCompressor, LevelSetsTheCompressionOptionFlag)
{
    const Bytes data = TextData(10000, 12);
    const uint16_t expected[10] = {0, 4, 4, 0, 0, 0, 0, 0, 2, 2};
    for (int level = 1; level <= 9; level++) {
        const Outcome run = Compress(data, level);
        EXPECT_EQ(run.result.CompressionMethod, 8);
        EXPECT_EQ(run.result.FlagBits, expected[level]) << level;
    }
}

TEST(DeflateCompressor, InvalidLevelIsRefused)
{
    TDeflateCompressor c;
    for (int level : {0, -1, 10})
        EXPECT_THROW(Compress(c, TextData(100, 1), level), Exception) << level;
}

// "abc" twice, 4000 or 5000 bytes apart, with nothing else repeating in between: the
// lazy levels code the farther 3-byte repeat as literals, the fast levels as a match.
// (The data starts with another byte: position 0 is never a match candidate.)
TEST(DeflateCompressor, FarThreeByteMatchIsCodedAsLiteralsInLazyLevels)
{
    for (unsigned distance : {4000u, 4096u, 4097u, 5000u}) {
        Bytes data = {'#', 'a', 'b', 'c'};
        const Bytes filler = RandomData(distance - 3, 13, 64);
        for (uint8_t b : filler)
            data.push_back(static_cast<uint8_t>(0x80 + b));  // never 'a', 'b', 'c'
        data.insert(data.end(), {'a', 'b', 'c', 'Z'});
        for (int level = 1; level <= 9; level++) {
            SCOPED_TRACE("distance " + std::to_string(distance) + " level " + std::to_string(level));
            const Outcome run = Compress(data, level);
            ASSERT_EQ(run.result.CompressionMethod, 8);
            bool found = false;
            for (const Block& b : ParseBlocks(run, data))
                for (const Token& t : b.tokens)
                    if (t.length == 3 && t.value == distance)
                        found = true;
            EXPECT_EQ(found, level <= 3 || distance <= 4096);
        }
    }
}

// Symbols from a 64-letter alphabet: few matches, so the block-end estimate never ends
// a block; the literal buffer does, after exactly 32767 entries.
TEST(DeflateCompressor, BlockEndsAt32767LiteralBufferEntries)
{
    const Bytes data = RandomData(100000, 14, 64);
    for (int level : {1, 4, 6, 9}) {
        SCOPED_TRACE(level);
        const Outcome run = Compress(data, level);
        const std::vector<Block> blocks = ParseBlocks(run, data);
        ASSERT_GE(blocks.size(), 3u);
        for (size_t i = 0; i + 1 < blocks.size(); i++) {
            EXPECT_NE(blocks[i].type, 0);
            EXPECT_EQ(blocks[i].tokens.size(), 32767u) << "block " << i;
        }
    }
}

// At levels above 2 the estimate may end a block every 4096 entries, when matches are
// few but the data still halves. Here ten random bytes alternate with a 50-byte copy
// of something recent: one match in eleven entries and a ratio near 1/4.
Bytes FewLongMatches(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out = RandomData(4000, seed + 1);
    while (out.size() < size) {
        for (int i = 0; i < 10; i++)
            out.push_back(static_cast<uint8_t>(rng()));
        const size_t from = out.size() - 100 - rng() % 3000;
        for (size_t i = 0; i < 50; i++)
            out.push_back(out[from + i]);
    }
    return out;
}

TEST(DeflateCompressor, EstimateEndsBlocksOnlyAboveLevelTwo)
{
    const Bytes data = FewLongMatches(250000, 15);
    for (int level : {1, 2, 3, 6, 9}) {
        SCOPED_TRACE(level);
        const Outcome run = Compress(data, level);
        const std::vector<Block> blocks = ParseBlocks(run, data);
        ASSERT_GE(blocks.size(), 2u);
        for (size_t i = 0; i + 1 < blocks.size(); i++) {
            if (level <= 2)
                EXPECT_EQ(blocks[i].tokens.size(), 32767u) << "block " << i;
            else
                EXPECT_EQ(blocks[i].tokens.size() % 4096, 0u) << "block " << i;
        }
    }
}

// Random bytes (so nearly everything is a literal) from the printable range, with a
// given share replaced by bytes of the binary ranges (0-6 and 128-255).
Bytes TextWithBinaryShare(double share, unsigned seed, bool lowControl = false)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Bytes out(6000);
    for (auto& b : out) {
        if (u(rng) < share)
            b = static_cast<uint8_t>(lowControl ? rng() % 7 : 128 + rng() % 128);
        else
            b = static_cast<uint8_t>(32 + rng() % 95);
    }
    return out;
}

TEST(DeflateCompressor, TextDetection)
{
    struct Case {
        const char* name;
        Bytes data;
        uint16_t passed;
        uint16_t expected;
    };
    const Case cases[] = {
        {"printable ascii", TextData(6000, 21), 2, 1},
        {"random printable", TextWithBinaryShare(0.0, 22), 2, 1},
        {"one in ten high", TextWithBinaryShare(0.10, 23), 2, 1},
        {"one in three high", TextWithBinaryShare(0.33, 24), 2, 0},
        {"mostly high", TextWithBinaryShare(0.9, 25), 2, 0},
        {"one in three control", TextWithBinaryShare(0.33, 26, true), 2, 0},
        {"tab, newline and DEL are text", Bytes(3000, 0x7F), 2, 1},
        {"decided before: binary stays", TextData(6000, 27), 0, 0},
        {"decided before: text stays", TextWithBinaryShare(0.9, 28), 1, 1},
    };
    for (const Case& k : cases) {
        for (int level : {1, 9})
            EXPECT_EQ(Compress(k.data, level, k.passed).result.InternalAttributes, k.expected)
                << k.name << " level " << level;
    }
}

// The output routine receives full 1024-byte pieces while a block is being coded, and
// the remainder when the file ends; stored blocks leave the window directly.
TEST(DeflateCompressor, OutputGoesOutIn1024BytePieces)
{
    const Bytes data = Corpus()[3].data;  // text-large: dynamic blocks only
    const Outcome run = Compress(data, 6);
    ASSERT_GT(run.writes.size(), 10u);
    for (size_t i = 0; i + 1 < run.writes.size(); i++)
        ASSERT_EQ(run.writes[i], 1024u) << "call " << i;
    EXPECT_LE(run.writes.back(), 1024u);

    // Random data after text: stored blocks, each preceded by its staged header.
    Bytes mixed = TextData(30000, 23);
    const Bytes rnd = RandomData(30000, 24);
    mixed.insert(mixed.end(), rnd.begin(), rnd.end());
    const Outcome r2 = Compress(mixed, 6);
    EXPECT_EQ(Decode(r2, mixed.size()), mixed);
    bool sawRawPiece = false;
    for (uint32_t n : r2.writes)
        sawRawPiece |= n > 1024;
    EXPECT_TRUE(sawRawPiece) << "a stored block's bytes are passed in one call";
}

TEST(DeflateCompressor, SameInputTwiceInOneObjectGivesIdenticalBytes)
{
    TDeflateCompressor shared;
    for (int level : {2, 7}) {
        for (const auto& f : Corpus()) {
            const Outcome a = Compress(shared, f.data, level);
            const Outcome b = Compress(shared, f.data, level);
            const Outcome fresh = Compress(f.data, level);
            EXPECT_EQ(a.out, b.out) << f.name << " level " << level;
            EXPECT_EQ(a.out, fresh.out) << f.name << " level " << level;
        }
    }
}

// A match search near the end of the input compares bytes past it. Here the last 100
// bytes repeat at two earlier places that continue differently past that point: only
// the byte at window position 65535, which the previous file wrote, decides which of
// the two the longest-match search prefers. The result must not depend on it.
TEST(DeflateCompressor, NoDataOfOneFileInfluencesTheNext)
{
    Bytes first = RandomData(65536, 25);
    first[65535] = 0x55;

    Bytes second = RandomData(65400, 26);
    const Bytes key = RandomData(100, 27);
    auto place = [&](size_t at, uint8_t mark) {
        std::copy(key.begin(), key.end(), second.begin() + static_cast<ptrdiff_t>(at));
        std::fill_n(second.begin() + static_cast<ptrdiff_t>(at + 100), 158, 0);
        second[at + 235] = mark;
    };
    place(40000, 0x00);
    place(50000, 0x55);
    std::copy(key.begin(), key.end(), second.end() - 100);

    for (int level : {8, 9}) {
        TDeflateCompressor shared;
        Compress(shared, first, level);
        const Outcome after = Compress(shared, second, level);
        const Outcome fresh = Compress(second, level);
        EXPECT_EQ(Decode(after, second.size()), second);
        EXPECT_EQ(after.out, fresh.out) << "level " << level;
    }
}

TEST(DeflateCompressor, RoutineErrorsPropagateAndLeaveTheObjectClean)
{
    const Bytes data = Corpus()[4].data;
    TDeflateCompressor c;
    size_t calls = 0;
    auto read = TMemoryDeflateInput(data.data(), data.size());
    auto failingWrite = [&](const uint8_t*, uint32_t) {
        if (++calls == 3)
            throw EWriteError("Not enough room to write archive");
    };
    EXPECT_THROW(c.Compress(6, 2, read.Routine(), failingWrite), EWriteError);

    size_t reads = 0;
    auto failingRead = [&](uint8_t* d, uint32_t n) -> uint32_t {
        if (++reads == 2)
            throw Exception("User Aborted Operation");
        std::memset(d, 'x', n);
        return n;
    };
    Bytes sink;
    TVectorDeflateOutput out(sink);
    EXPECT_THROW(c.Compress(6, 2, failingRead, out.Routine()), Exception);

    for (const auto& f : Corpus())
        EXPECT_EQ(Compress(c, f.data, 6).out, Compress(f.data, 6).out) << f.name;
}

TEST(DeflateCompressor, EndOfInputMarkerAndStreamRoutines)
{
    const Bytes data = Corpus()[8].data;  // mixed
    const Outcome reference = Compress(data, 6);

    // 0xFFFF ends the input like 0 does.
    size_t pos = 0;
    auto read = [&](uint8_t* d, uint32_t n) -> uint32_t {
        if (pos == data.size())
            return kDeflateEndOfInput;
        const size_t k = std::min<size_t>(n, data.size() - pos);
        std::memcpy(d, data.data() + pos, k);
        pos += k;
        return static_cast<uint32_t>(k);
    };
    Bytes out;
    TVectorDeflateOutput sink(out);
    TDeflateCompressor c;
    c.Compress(6, 2, read, sink.Routine());
    EXPECT_EQ(out, reference.out);

    // Engine streams in and out.
    TMemoryStream source(data);
    TMemoryStream target;
    TStreamDeflateInput in(source);
    TStreamDeflateOutput to(target);
    const TDeflateResult r = c.Compress(6, 2, in.Routine(), to.Routine());
    EXPECT_EQ(target.Bytes(), reference.out);
    EXPECT_EQ(r.CompressedSize, target.Bytes().size());
}

TEST(DeflateCompressor, CompressEntrySetsTheRecord)
{
    TDeflateCompressor c;
    struct Case { Bytes data; int level; uint16_t method; uint16_t flags; uint16_t attrs; };
    const Case cases[] = {
        {TextData(20000, 28), 9, 8, 0x0802 /* bit 11 kept */, 1},
        {RandomData(3000, 29), 1, 0, 0x0804, 0},
        {{}, 2, 0, 0x0804, 1},
    };
    for (const Case& k : cases) {
        TZipHeaderInfo entry;
        entry.Flags = 0x0800;
        entry.InternalAttributes = 2;
        entry.CompressionMethod = 8;
        TMemoryDeflateInput in(k.data.data(), k.data.size());
        Bytes out;
        TVectorDeflateOutput sink(out);
        const uint32_t size = c.CompressEntry(entry, k.level, in.Routine(), sink.Routine());
        EXPECT_EQ(size, out.size());
        EXPECT_EQ(entry.CompressedSize, out.size());
        EXPECT_EQ(entry.CompressionMethod, k.method);
        EXPECT_EQ(entry.Flags, k.flags);
        EXPECT_EQ(entry.InternalAttributes, k.attrs);
    }
}

// A block whose start has slid out of the window cannot be stored, however little
// the coding gains; with its bytes at hand the same block is stored.
TEST(DeflateTrees, BlockOutOfTheWindowIsNeverStored)
{
    const Bytes data = RandomData(3000, 30);
    for (bool inWindow : {true, false}) {
        flate::TDeflateTrees trees;
        Bytes out;
        TVectorDeflateOutput sink(out);
        const TDeflateWriteRoutine routine = sink.Routine();
        trees.StartFile(6, 2, routine);
        for (size_t i = 0; i < 1000; i++)
            trees.TallyLiteral(data[i], static_cast<uint32_t>(i + 1));
        trees.FlushBlock(inWindow ? data.data() : nullptr, 1000, false);
        for (size_t i = 1000; i < data.size(); i++)
            trees.TallyLiteral(data[i], static_cast<uint32_t>(i - 999));
        const uint32_t size = trees.FlushBlock(data.data() + 1000, 2000, true);
        EXPECT_EQ(size, out.size());

        Outcome run;
        run.out = out;
        const std::vector<Block> blocks = ParseBlocks(run, data);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[0].type == 0, inWindow);
        EXPECT_EQ(blocks[1].type, 0);
    }
}

// Info-ZIP zip 3.0 uses the same classic compressor. Its output differs from ours
// only where a match search runs past the end of the input (zip stops such searches
// at the end of the input, we compare the window's cleared bytes); each file here
// ends in bytes that occur nowhere else, so no match can reach the end and the two
// outputs must agree byte for byte, as must the method and flags. (zip's text guess follows
// other rules and is not compared.)
TEST(DeflateZipInterop, OutputEqualsInfoZipZipAtEveryLevel)
{
    if (!test::HasTool("zip"))
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    test::TempDir dir;
    Bytes uniqueTail;
    for (int i = 0; i < 40; i++)
        uniqueTail.insert(uniqueTail.end(), {0xFF, static_cast<uint8_t>(i)});
    struct Input { const char* name; Bytes data; };
    std::vector<Input> inputs = {
        {"text", TextData(80000, 31)},
        {"binary", BinaryData(70000, 32)},
        {"runs", Bytes(70000, 'r')},
        {"small", RandomData(900, 33, 200)},
        // Barely compressible for its first 128 KiB, then text: the long-chain levels
        // drop their search aid part way and must still match zip.
        {"random_then_text", Concat(RandomData(131072, 34, 256), TextData(90000, 35))},
    };
    for (auto& in : inputs) {
        for (auto& b : in.data)
            b = b == 0xFF ? 0xFE : b;
        in.data.insert(in.data.end(), uniqueTail.begin(), uniqueTail.end());
    }
    TDeflateCompressor c;
    for (int level = 1; level <= 9; level++) {
        for (const auto& in : inputs) {
            SCOPED_TRACE(std::string(in.name) + " level " + std::to_string(level));
            const std::string file = dir / in.name;
            const std::string zip = dir / "z.zip";
            test::WriteFile(file, in.data);
            std::remove(zip.c_str());
            const auto rc = test::RunCommand("cd " + test::Quote(dir.Path().string()) +
                                             " && zip -q -X -n : -" + std::to_string(level) +
                                             " z.zip " + in.name);
            ASSERT_EQ(rc.exitCode, 0) << rc.output;
            const Bytes archive = test::ReadFile(zip);
            ASSERT_GE(archive.size(), 30u);
            auto u16 = [&](size_t at) { return archive[at] | (archive[at + 1] << 8); };
            auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
            const uint16_t zipFlags = static_cast<uint16_t>(u16(6));
            const uint16_t zipMethod = static_cast<uint16_t>(u16(8));
            const uint32_t zipSize = u32(18);
            const size_t dataAt = 30 + u16(26) + u16(28);
            const Bytes zipData(archive.begin() + static_cast<ptrdiff_t>(dataAt),
                                archive.begin() + static_cast<ptrdiff_t>(dataAt + zipSize));

            const Outcome run = Compress(c, in.data, level);
            EXPECT_EQ(run.result.CompressionMethod, zipMethod);
            EXPECT_EQ(run.result.FlagBits, zipFlags & 0x0006);
            EXPECT_TRUE(run.out == zipData) << "sizes " << run.out.size() << " / " << zipData.size();
        }
    }
}

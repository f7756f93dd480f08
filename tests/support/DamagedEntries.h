#pragma once
// Entries whose damage a CRC check alone cannot see. Each one's stored CRC is the CRC
// of the bytes a decoder that overlooks the fault would produce (for most, nothing at
// all, whose CRC is 0), so only the decoder's own verdict, the produced size or the
// method tells that the entry is bad. Shared by the engine's verdict tests, the
// command line's tests and the writer of the fuzz targets' seeds.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "ExtractTestArchive.h"
#include "TestSupport.h"

namespace quiba::test {

// Packs bits least significant first, as every zip method does; Huffman codes of
// deflate go most significant bit first (RFC 1951, 3.1.1).
class BitWriter {
public:
    BitWriter& Bits(uint32_t value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            Bit((value >> i) & 1);
        return *this;
    }
    BitWriter& Code(uint32_t code, unsigned length)
    {
        for (unsigned i = length; i-- > 0;)
            Bit((code >> i) & 1);
        return *this;
    }
    BitWriter& Bytes(const std::string& bytes)
    {
        for (char c : bytes)
            Bits(static_cast<uint8_t>(c), 8);
        return *this;
    }
    // The bytes written, the last one padded with zero bits.
    std::string Take() const { return bytes_; }

private:
    void Bit(uint32_t bit)
    {
        if (used_ % 8 == 0)
            bytes_ += '\0';
        if (bit)
            bytes_.back() = static_cast<char>(bytes_.back() | (1 << (used_ % 8)));
        ++used_;
    }

    std::string bytes_;
    size_t used_ = 0;
};

struct DamagedEntry {
    std::string name;        // says what is wrong
    uint16_t method;
    uint16_t flags;          // general purpose bits the method reads
    std::string payload;     // the data as stored
    std::string overlooked;  // what a decoder blind to the fault produces: the CRC is theirs
    uint32_t statedSize;     // the uncompressed size in the headers
    // Info-ZIP unzip -t fails the archive too. (Its inflate reads a distance before the
    // start as zeros, it checks the size of no deflated or shrunk entry, and it has no
    // unreduce; 7-Zip fails every entry whose method it has.)
    bool unzipRejects;
};

inline void PrintTo(const DamagedEntry& d, std::ostream* os)
{
    *os << d.name;
}

namespace damaged {

// Deflate block headers: the final-block bit, then the type.
inline BitWriter FinalBlock(unsigned type)
{
    BitWriter w;
    w.Bits(1, 1).Bits(type, 2);
    return w;
}

// A fixed-code block: literal 'a', then a copy of 3 from distance 2 when only one
// byte exists, then the end of the block.
inline std::string DistanceBeforeStart()
{
    return FinalBlock(1)
        .Code(0x30 + 'a', 8)  // literals 0-143: 8-bit codes from 0x30
        .Code(1, 7)           // symbol 257: length 3
        .Code(1, 5)           // distance code 1: distance 2
        .Code(0, 7)           // symbol 256: end of block
        .Take();
}

// A dynamic block whose four code-length codes all have length 1.
inline std::string OverSubscribedCodeLengths()
{
    return FinalBlock(2).Bits(0, 5).Bits(0, 5).Bits(0, 4).Bits(1, 3).Bits(1, 3).Bits(1, 3).Bits(1, 3).Take();
}

// A dynamic block whose literal/length code holds only 'A' and the end of the block,
// both of length 2: half the code space is left over.
inline std::string IncompleteLiteralCode()
{
    BitWriter w = FinalBlock(2);
    w.Bits(0, 5).Bits(0, 5).Bits(12, 4);  // 257 literal/length codes, 1 distance code, 16 code-length codes
    // Code-length code lengths in the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2:
    // symbol 2 gets 1 bit, symbols 0 and 18 get 2 bits.
    for (unsigned length : {0u, 0u, 2u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 1u})
        w.Bits(length, 3);
    const auto two = [&] { w.Code(0b0, 1); };                           // a length of 2
    const auto zero = [&] { w.Code(0b10, 2); };                         // a length of 0
    const auto zeros = [&](unsigned n) { w.Code(0b11, 2).Bits(n - 11, 7); };  // 11 to 138 zeros
    zeros(65);   // symbols 0-64
    two();       // 'A'
    zeros(138);  // symbols 66-203
    zeros(52);   // symbols 204-255
    two();       // end of block
    zero();      // the one distance code is unused
    return w.Take();
}

// Shrink codes of 9 bits.
inline std::string ShrinkCodes(std::initializer_list<unsigned> codes)
{
    BitWriter w;
    for (unsigned code : codes)
        w.Bits(code, 9);
    return w.Take();
}

// Reduce follower sets, value 255 first: every set empty except the one of 0, which
// holds one follower, 'x'.
inline BitWriter ReduceSets(bool zeroFollowsItself)
{
    BitWriter w;
    for (int value = 255; value > 0; --value)
        w.Bits(0, 6);
    if (zeroFollowsItself)
        w.Bits(1, 6).Bits('x', 8);
    else
        w.Bits(0, 6);
    return w;
}

// An implode tree description: 64 code lengths of the same value, 16 per byte.
inline std::string ImplodeTree(unsigned length)
{
    const char run = static_cast<char>(0xF0 | (length - 1));
    return std::string(1, '\x03') + std::string(4, run);
}

}  // namespace damaged

inline std::vector<DamagedEntry> DamagedEntries()
{
    using namespace damaged;
    const std::string stored40k = MixedBytes(40000, 16);
    return {
        {"deflate-bad-block-type.bin", 8, 0, FinalBlock(3).Take(), "", 0, true},
        {"deflate-stored-block-length-mismatch.bin", 8, 0, std::string("\x01\x05\x00\x00\x00hello", 10), "", 0,
         true},
        {"deflate-over-subscribed-code.bin", 8, 0, OverSubscribedCodeLengths(), "", 0, true},
        {"deflate-incomplete-code.bin", 8, 0, IncompleteLiteralCode(), "", 0, true},
        {"deflate-distance-before-start.bin", 8, 0, DistanceBeforeStart(), std::string("a\0a\0", 4), 4, false},
        {"deflate-shorter-than-stated.bin", 8, 0, RawDeflate("hello"), "hello", 10, false},
        {"deflate-longer-than-stated.bin", 8, 0, RawDeflate("hello world"), "", 5, true},
        {"stored-shorter-than-stated.bin", 0, 0, "hello", "hello", 11, true},
        {"stored-longer-than-stated.bin", 0, 0, stored40k, stored40k.substr(0, 32768), 32768, true},
        {"unknown-method.bin", 12, 0, "whatever", "", 0, false},  // unzip takes 12 for bzip2 and stops
        {"shrunk-unknown-control-code.bin", 1, 0, ShrinkCodes({'a', 256, 3, 'b'}), "ab", 2, false},
        {"shrunk-free-code.bin", 1, 0, ShrinkCodes({'a', 300}), "aaa", 3, false},
        {"shrunk-shorter-than-stated.bin", 1, 0, ShrinkCodes({'a', 'b'}), "ab", 5, false},
        // After 0 the one follower is announced (bit 0), then its index is 1.
        {"reduced-follower-past-set.bin", 2, 0, ReduceSets(true).Bits(0, 1).Bits(1, 1).Take(), std::string(1, '\0'),
         1, false},
        // Three bytes stated, two stored: the third comes from reading past the end.
        {"reduced-cut-short.bin", 5, 0, ReduceSets(false).Bytes("ab").Take(), "abb", 3, false},
        {"imploded-incomplete-tree.bin", 6, 0, ImplodeTree(7), "", 0, true},
        {"imploded-over-subscribed-tree.bin", 6, 0, ImplodeTree(5), "", 0, true},
    };
}

// The entry as the archive builder takes it: the CRC written is the overlooked bytes'.
inline EntrySpec SpecOf(const DamagedEntry& d)
{
    EntrySpec spec = Entry(d.name, d.overlooked, d.method);
    spec.payload = d.payload;
    spec.methodFlags = d.flags;
    spec.declaredSize = d.statedSize;
    return spec;
}

// An archive of the damaged entry followed by a good one, "good.txt" holding "fine".
inline std::string DamagedArchive(const DamagedEntry& d)
{
    ExtractArchive a;
    a.Add(SpecOf(d));
    a.Add(Entry("good.txt", "fine", 8));
    return a.Finish();
}

}  // namespace quiba::test

#include "codecs/Inflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "codecs/DecompressFrame.h"
#include "base/ZipExceptions.h"

namespace quiba {
namespace {

// ---------------------------------------------------------------------------------
// Decoding tables
//
// One 32-bit entry per index value:
//   bits  0-7   bits the symbol takes: its whole code length (also in a sub-table)
//               plus, for a length or distance, its extra bits
//   bits  8-11  kind flags (literal, sub-table link, end of block, invalid)
//   bits 12-15  the code length alone, where the extra bits start; for a sub-table
//               link, the sub-table's width
//   bits 16-31  literal byte, base length, base distance, or sub-table start
// Consuming a symbol is then one shift by the low byte, and its value is
// base + (bits >> code length) over the bits it took.
// A root table is indexed by kRootBits low bits of the bit buffer; codes longer than
// that go through one sub-table, as wide as the longest code sharing the root prefix.
// Index values that no code reaches are invalid. Tables have fixed worst-case sizes,
// so building one never allocates.
// ---------------------------------------------------------------------------------

constexpr uint32_t kLiteral = 0x100;
constexpr uint32_t kSubtable = 0x200;
constexpr uint32_t kEndOfBlock = 0x400;
constexpr uint32_t kInvalid = 0x800;
constexpr uint32_t kSpecial = kEndOfBlock | kInvalid;

constexpr uint32_t MakeEntry(unsigned total, uint32_t kind, unsigned codeLen, uint32_t value)
{
    return total | kind | (codeLen << 12) | (value << 16);
}
constexpr unsigned EntryBits(uint32_t e) { return e & 0xFF; }
constexpr unsigned EntryCodeLen(uint32_t e) { return (e >> 12) & 0xF; }
constexpr unsigned EntryWidth(uint32_t e) { return (e >> 12) & 0xF; }
constexpr unsigned EntryValue(uint32_t e) { return e >> 16; }
// The value of a length or distance entry from the bits it took (bits >> total unused).
constexpr unsigned EntryDecode(uint32_t e, uint64_t bits)
{
    return EntryValue(e) + static_cast<unsigned>((bits & ((uint64_t{1} << EntryBits(e)) - 1)) >> EntryCodeLen(e));
}

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLitLenRootBits = 11;
constexpr unsigned kDistRootBits = 8;
constexpr unsigned kCodeLenRootBits = 7;  // code-length codes are at most 7 bits long

// Worst case: a full root table plus one widest sub-table per symbol.
constexpr size_t TableCapacity(unsigned rootBits, unsigned symbols)
{
    return (size_t{1} << rootBits) + symbols * (size_t{1} << (kMaxCodeBits - rootBits));
}
constexpr size_t kLitLenCapacity = TableCapacity(kLitLenRootBits, 288);
constexpr size_t kDistCapacity = TableCapacity(kDistRootBits, 32);  // Deflate64 uses all 32
constexpr size_t kCodeLenCapacity = size_t{1} << kCodeLenRootBits;
static_assert(kLitLenCapacity <= 0xFFFF && kDistCapacity <= 0xFFFF,
              "sub-table starts must fit the 16-bit value field");

// RFC 1951 length and distance codes. Deflate64 (PKWARE's "enhanced deflating")
// differs only in length code 285, which takes 16 extra bits over a base of 3, and in
// distance codes 30 and 31, which reach back 64 KiB.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kLength64Base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr uint8_t kLength64Extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr uint16_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,   25,   33,
                                    49,   65,   97,   129,  193,  257,   385,   513,   769,  1025, 1537,
                                    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr uint8_t kCodeLenOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// What the symbols of one alphabet decode to.
struct TAlphabet {
    unsigned simpleCount;    // symbols below this are literals
    bool endAt256;           // symbol 256 ends the block (literal/length alphabet)
    const uint16_t* base;    // for symbols from simpleCount on
    const uint8_t* extra;
    unsigned baseCount;      // symbols beyond simpleCount + baseCount are invalid
};

constexpr TAlphabet kLitLenAlphabet{257, true, kLengthBase, kLengthExtra, 29};
constexpr TAlphabet kDistAlphabet{0, false, kDistBase, kDistExtra, 30};
constexpr TAlphabet kLitLen64Alphabet{257, true, kLength64Base, kLength64Extra, 29};
constexpr TAlphabet kDist64Alphabet{0, false, kDistBase, kDistExtra, 32};
constexpr TAlphabet kCodeLenAlphabet{19, false, nullptr, nullptr, 0};

constexpr uint32_t SymbolEntry(const TAlphabet& a, unsigned symbol, unsigned len)
{
    if (symbol < a.simpleCount) {
        if (a.endAt256 && symbol == 256)
            return MakeEntry(len, kEndOfBlock, len, 0);
        return MakeEntry(len, kLiteral, len, symbol);
    }
    unsigned i = symbol - a.simpleCount;
    if (i >= a.baseCount)
        return MakeEntry(0, kInvalid, 0, 0);
    return MakeEntry(len + a.extra[i], 0, len, a.base[i]);
}

constexpr std::array<uint8_t, 256> MakeByteReversal()
{
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned b = 0; b < 8; ++b)
            if (i & (1u << b))
                t[i] |= static_cast<uint8_t>(0x80u >> b);
    return t;
}
constexpr std::array<uint8_t, 256> kByteReversal = MakeByteReversal();

// The low `bits` bits of code (1 <= bits <= 16) in reverse order.
constexpr unsigned Reverse(unsigned code, unsigned bits)
{
    return ((unsigned{kByteReversal[code & 0xFF]} << 8) | kByteReversal[(code >> 8) & 0xFF]) >> (16 - bits);
}
static_assert(Reverse(0b0000001, 7) == 0b1000000 && Reverse(0b110, 3) == 0b011);

// Builds the canonical code of lengths[0, count) into table. Returns irComplete,
// irBadData for an incomplete code (left-over codes, unless the longest length is 1,
// which RFC 1951 allows for a lone distance code), irBadLengths for an over-subscribed
// one. All lengths 0 give an empty table (every index invalid) and irComplete.
constexpr int BuildTable(const uint8_t* lengths, unsigned count, const TAlphabet& alphabet, uint32_t* table,
               unsigned rootBits)
{
    unsigned counts[kMaxCodeBits + 1] = {};
    for (unsigned i = 0; i < count; ++i)
        ++counts[lengths[i]];

    const size_t rootSize = size_t{1} << rootBits;
    if (counts[0] == count) {
        std::fill(table, table + rootSize, MakeEntry(0, kInvalid, 0, 0));
        return irComplete;
    }

    unsigned maxLen = kMaxCodeBits;
    while (counts[maxLen] == 0)
        --maxLen;
    int left = 1;
    int leftAtMax = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
        left = (left << 1) - static_cast<int>(counts[len]);
        if (left < 0)
            return irBadLengths;
        if (len == maxLen)
            leftAtMax = left;
    }
    // A complete code writes every entry; an incomplete one leaves holes: invalid.
    const bool incomplete = leftAtMax != 0;
    if (incomplete)
        std::fill(table, table + rootSize, MakeEntry(0, kInvalid, 0, 0));

    // Symbols sorted by (length, symbol), and the first canonical code of each length.
    unsigned offsets[kMaxCodeBits + 2] = {};
    for (unsigned len = 1; len <= kMaxCodeBits; ++len)
        offsets[len + 1] = offsets[len] + counts[len];
    uint16_t sorted[288] = {};
    for (unsigned s = 0; s < count; ++s)
        if (lengths[s] != 0)
            sorted[offsets[lengths[s]]++] = static_cast<uint16_t>(s);
    const unsigned used = count - counts[0];

    unsigned codes[288] = {};  // canonical code of each sorted symbol, MSB first
    unsigned code = 0;
    for (unsigned k = 0, len = 0; k < used; ++k) {
        unsigned l = lengths[sorted[k]];
        if (k > 0)
            code = (code + 1) << (l - len);
        else
            code = 0;
        len = l;
        codes[k] = code;
    }

    // Short codes fill the root table directly, replicated over the unused high bits.
    unsigned k = 0;
    for (; k < used && lengths[sorted[k]] <= rootBits; ++k) {
        unsigned l = lengths[sorted[k]];
        uint32_t e = SymbolEntry(alphabet, sorted[k], l);
        for (size_t i = Reverse(codes[k], l); i < rootSize; i += size_t{1} << l)
            table[i] = e;
    }

    // Long codes: the codes sharing a root prefix are consecutive in canonical order;
    // each group gets one sub-table as wide as its longest (last) code needs.
    size_t next = rootSize;
    while (k < used) {
        unsigned l0 = lengths[sorted[k]];
        unsigned prefix = codes[k] >> (l0 - rootBits);
        unsigned end = k;
        unsigned widest = l0;
        while (end < used) {
            unsigned l = lengths[sorted[end]];
            if ((codes[end] >> (l - rootBits)) != prefix)
                break;
            widest = l;
            ++end;
        }
        unsigned width = widest - rootBits;
        size_t size = size_t{1} << width;
        if (incomplete)
            std::fill(table + next, table + next + size, MakeEntry(0, kInvalid, 0, 0));
        table[Reverse(prefix, rootBits)] = MakeEntry(0, kSubtable, width, static_cast<uint32_t>(next));
        for (; k < end; ++k) {
            unsigned l = lengths[sorted[k]];
            uint32_t e = SymbolEntry(alphabet, sorted[k], l);
            unsigned low = Reverse(codes[k], l) >> rootBits;
            for (size_t i = low; i < size; i += size_t{1} << (l - rootBits))
                table[next + i] = e;
        }
        next += size;
    }

    return (leftAtMax != 0 && maxLen != 1) ? irBadData : irComplete;
}

// Raised when damaged data keeps the decoder reading far past the end of the input;
// absorbed like any other failure inside a block.
class EInflateOverrun : public Exception {
public:
    EInflateOverrun() : Exception("inflate read past the end of the data") {}
};

// Real streams read at most a few bytes past their end (a table lookup may look ahead
// further than the last code needs). Beyond this the data is damaged: stop, so that a
// stream of empty blocks decoded from the repeated last byte cannot run forever.
constexpr uint64_t kMaxPastEndBytes = 4096;

// The tables of a dynamic block.
struct TTables {
    uint32_t litLen[kLitLenCapacity];
    uint32_t dist[kDistCapacity];
    uint32_t codeLen[kCodeLenCapacity];
};

// The fixed codes' tables, built at compile time. Their codes are at most 9 bits
// long, so the root tables hold them whole.
struct TFixedTables {
    uint32_t litLen[size_t{1} << kLitLenRootBits] = {};
    uint32_t dist[size_t{1} << kDistRootBits] = {};
    int litLenResult = -1;
    int distResult = -1;
};

constexpr TFixedTables MakeFixedTables(const TAlphabet& litLen, const TAlphabet& dist)
{
    TFixedTables t;
    uint8_t lengths[288] = {};
    for (unsigned i = 0; i < 288; ++i)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    t.litLenResult = BuildTable(lengths, 288, litLen, t.litLen, kLitLenRootBits);
    for (unsigned i = 0; i < dist.baseCount; ++i)
        lengths[i] = 5;
    t.distResult = BuildTable(lengths, dist.baseCount, dist, t.dist, kDistRootBits);
    return t;
}

constexpr TFixedTables kFixedTables = MakeFixedTables(kLitLenAlphabet, kDistAlphabet);
constexpr TFixedTables kFixed64Tables = MakeFixedTables(kLitLen64Alphabet, kDist64Alphabet);
// The fixed literal/length code is complete; deflate's fixed distance code leaves codes
// 30 and 31 unused, which is accepted (they decode as invalid); Deflate64 uses all 32.
static_assert(kFixedTables.litLenResult == irComplete && kFixedTables.distResult == irBadData);
static_assert(kFixed64Tables.litLenResult == irComplete && kFixed64Tables.distResult == irComplete);

// What tells deflate and Deflate64 apart; everything else is shared.
struct TDeflateVariant {
    const TAlphabet& litLen;
    const TAlphabet& dist;
    const TFixedTables& fixed;
    size_t history;      // how far a match may reach back
    unsigned matchBits;  // the most bits a fast-path length and distance take with their extra bits
};

// The hot loop takes lengths whose code and extra bits fit this many bits; Deflate64's
// length code 285 (16 extra bits) is taken by the slow path.
constexpr unsigned kMaxFastLengthBits = 15 + 5;

constexpr TDeflateVariant kDeflate{kLitLenAlphabet, kDistAlphabet, kFixedTables, 32768, kMaxFastLengthBits + 15 + 13};
constexpr TDeflateVariant kDeflate64{kLitLen64Alphabet, kDist64Alphabet, kFixed64Tables, 65536,
                                     kMaxFastLengthBits + 15 + 14};

enum class TStep { Continue, EndOfBlock, Bad };

// The entry for the code at the bottom of bb (which must hold enough valid bits);
// consumes nothing.
inline uint32_t Lookup(const uint32_t* table, unsigned rootBits, uint64_t bb)
{
    uint32_t e = table[bb & ((1u << rootBits) - 1)];
    if (e & kSubtable)
        e = table[EntryValue(e) + ((bb >> rootBits) & ((1u << EntryWidth(e)) - 1))];
    return e;
}

}  // namespace

// ---------------------------------------------------------------------------------
// The decoder. Output goes into the frame's work area used as one linear buffer:
// [0, history) holds the last 32 KiB produced (64 KiB for Deflate64; nothing before
// the entry's first byte: a match reaching there is damaged data), and new bytes are
// written from there on. Each time a 32 KiB chunk is complete it goes to
// the sink at once, exactly where a circular 32 KiB window would have been flushed;
// when the buffer is full its last history bytes are moved to the front. A match therefore
// never wraps: its source is always pos - distance in the same buffer.
// ---------------------------------------------------------------------------------
class TInflater {
public:
    TInflater(TDecompressFrame& frame, const TDeflateVariant& variant)
        : frame_(frame), variant_(variant), buf_(frame.Window()), tables_(new TTables)
    {
        pos_ = chunkStart_ = historyStart_ = variant.history;
    }

    int Run();

private:
    static constexpr size_t kChunk = TDecompressFrame::kBlockSize;
    static constexpr size_t kBufferEnd = TDecompressFrame::kWindowSize * (1 + TDecompressFrame::kInflateChunks);
    // Whole chunks follow either history.
    static_assert((kBufferEnd - 32768) % kChunk == 0 && (kBufferEnd - 65536) % kChunk == 0);

    int Block(bool& last);
    int Stored();
    int Fixed();
    int Dynamic();
    int Codes(const uint32_t* litLen, const uint32_t* dist);
    bool FastCodes(const uint32_t* litLen, const uint32_t* dist, TStep& step);
    TStep SlowSymbol(const uint32_t* litLen, const uint32_t* dist);
    uint32_t SlowLookup(const uint32_t* table, unsigned rootBits);

    void Need(unsigned n)
    {
        frame_.NeedBits(n);
        if (frame_.pastEnd_ > kMaxPastEndBytes)
            throw EInflateOverrun();
    }
    uint32_t Bits(unsigned n)
    {
        Need(n);
        uint32_t v = frame_.PeekBits(n);
        frame_.DumpBits(n);
        return v;
    }

    void PutByte(uint8_t b)
    {
        buf_[pos_++] = b;
        if (pos_ == chunkStart_ + kChunk)
            ChunkDone();
    }
    void ChunkDone();

    // A match must stay inside what the entry has produced: one reaching before its
    // first byte is damaged data (there is no preset history to copy from).
    bool ReachesBeforeStart(size_t distance) const { return pos_ - distance < historyStart_; }

    TDecompressFrame& frame_;
    const TDeflateVariant& variant_;
    uint8_t* buf_;
    std::unique_ptr<TTables> tables_;
    size_t pos_;
    size_t chunkStart_;
    // The first position a match may copy from: the entry's first byte until the
    // buffer first wraps, the buffer's start (32 KiB of history) after that.
    size_t historyStart_;
};

void TInflater::ChunkDone()
{
    size_t start = chunkStart_;
    chunkStart_ = pos_;
    if (pos_ == kBufferEnd) {
        // Hand the chunk out, then keep the last history bytes at the front.
        frame_.Sink(buf_ + start, kChunk);
        std::memmove(buf_, buf_ + kBufferEnd - variant_.history, variant_.history);
        pos_ = chunkStart_ = variant_.history;
        historyStart_ = 0;
        return;
    }
    // Inflated entries are never decrypted in the sink, so the chunk can be handed
    // over in place without passing through the output buffer.
    frame_.Sink(buf_ + start, kChunk);
}

int TInflater::Run()
{
    bool last = false;
    do {
        int result;
        try {
            result = Block(last);
        } catch (const EUserCanceled&) {
            throw;
        } catch (const std::exception&) {
            result = irBadData;
        }
        if (result != irComplete)
            return result;
    } while (!last);
    // Outside the protection: a failing final write ends the run, not just the entry.
    frame_.Sink(buf_ + chunkStart_, pos_ - chunkStart_);
    chunkStart_ = pos_;
    return irComplete;
}

int TInflater::Block(bool& last)
{
    last = Bits(1) != 0;
    switch (Bits(2)) {
    case 0: return Stored();
    case 1: return Fixed();
    case 2: return Dynamic();
    default: return irBadLengths;
    }
}

int TInflater::Stored()
{
    frame_.DumpBits(frame_.bitCount_ & 7);
    unsigned len = Bits(16);
    unsigned complement = Bits(16);
    if (len != (~complement & 0xFFFF))
        return irBadData;
    while (len > 0) {
        if (frame_.bitCount_ >= 8) {
            PutByte(static_cast<uint8_t>(Bits(8)));
            --len;
        } else if (frame_.inPos_ < frame_.inEnd_) {
            size_t room = chunkStart_ + kChunk - pos_;
            size_t n = std::min({static_cast<size_t>(len), room, static_cast<size_t>(frame_.inEnd_ - frame_.inPos_)});
            std::memcpy(buf_ + pos_, frame_.inPos_, n);
            frame_.inPos_ += n;
            frame_.lastByte_ = frame_.inPos_[-1];
            pos_ += n;
            len -= static_cast<unsigned>(n);
            if (n == room)
                ChunkDone();
        } else {
            PutByte(static_cast<uint8_t>(Bits(8)));  // reads the next block, or past the end
            --len;
        }
    }
    return irComplete;
}

int TInflater::Fixed()
{
    return Codes(variant_.fixed.litLen, variant_.fixed.dist);
}

int TInflater::Dynamic()
{
    TTables& t = *tables_;
    unsigned litLenCount = 257 + Bits(5);
    unsigned distCount = 1 + Bits(5);
    unsigned codeLenCount = 4 + Bits(4);
    if (litLenCount > 286 || distCount > variant_.dist.baseCount)
        return irBadData;

    uint8_t lengths[286 + 32] = {};
    for (unsigned i = 0; i < codeLenCount; ++i)
        lengths[kCodeLenOrder[i]] = static_cast<uint8_t>(Bits(3));
    int r = BuildTable(lengths, 19, kCodeLenAlphabet, t.codeLen, kCodeLenRootBits);
    if (r != irComplete)
        return r;

    const unsigned total = litLenCount + distCount;
    unsigned previous = 0;
    for (unsigned i = 0; i < total;) {
        Need(kCodeLenRootBits);
        uint32_t e = t.codeLen[frame_.PeekBits(kCodeLenRootBits)];
        if (e & kInvalid)
            return irBadData;  // a lone 1-bit code-length code and its unused twin
        frame_.DumpBits(EntryBits(e));
        unsigned symbol = EntryValue(e);
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(previous = symbol);
            continue;
        }
        unsigned repeat;
        uint8_t value = 0;
        if (symbol == 16) {
            repeat = 3 + Bits(2);
            value = static_cast<uint8_t>(previous);
        } else if (symbol == 17) {
            repeat = 3 + Bits(3);
            previous = 0;
        } else {
            repeat = 11 + Bits(7);
            previous = 0;
        }
        if (i + repeat > total)
            return irBadData;
        std::fill(lengths + i, lengths + i + repeat, value);
        i += repeat;
    }

    r = BuildTable(lengths, litLenCount, variant_.litLen, t.litLen, kLitLenRootBits);
    if (r != irComplete)
        return r;
    r = BuildTable(lengths + litLenCount, distCount, variant_.dist, t.dist, kDistRootBits);
    if (r != irComplete)
        return r;
    return Codes(t.litLen, t.dist);
}

int TInflater::Codes(const uint32_t* litLen, const uint32_t* dist)
{
    for (;;) {
        TStep step = TStep::Continue;
        if (!FastCodes(litLen, dist, step))
            step = SlowSymbol(litLen, dist);
        if (step == TStep::EndOfBlock)
            return irComplete;
        if (step == TStep::Bad)
            return irBadData;
    }
}

uint32_t TInflater::SlowLookup(const uint32_t* table, unsigned rootBits)
{
    Need(rootBits);
    uint32_t e = table[frame_.PeekBits(rootBits)];
    if (e & kSubtable) {
        unsigned width = EntryWidth(e);
        Need(rootBits + width);
        e = table[EntryValue(e) + (frame_.PeekBits(rootBits + width) >> rootBits)];
    }
    Need(EntryBits(e));  // the extra bits of a length or distance too
    return e;            // nothing consumed yet: the caller dumps EntryBits(e)
}

// One symbol through the frame's byte-at-a-time bit fetch: used near the end of the
// input block, near a chunk boundary and past the end of the data.
TStep TInflater::SlowSymbol(const uint32_t* litLen, const uint32_t* dist)
{
    uint32_t e = SlowLookup(litLen, kLitLenRootBits);
    if (e & kInvalid)
        return TStep::Bad;
    if (e & kLiteral) {
        frame_.DumpBits(EntryBits(e));
        PutByte(static_cast<uint8_t>(EntryValue(e)));
        return TStep::Continue;
    }
    if (e & kEndOfBlock) {
        frame_.DumpBits(EntryBits(e));
        return TStep::EndOfBlock;
    }
    unsigned length = EntryDecode(e, frame_.bitBuf_);
    frame_.DumpBits(EntryBits(e));
    e = SlowLookup(dist, kDistRootBits);
    if (e & kInvalid)
        return TStep::Bad;
    size_t distance = EntryDecode(e, frame_.bitBuf_);
    frame_.DumpBits(EntryBits(e));
    if (ReachesBeforeStart(distance))
        return TStep::Bad;
    while (length > 0) {
        size_t room = chunkStart_ + kChunk - pos_;
        size_t n = std::min<size_t>(length, room);
        const uint8_t* src = buf_ + pos_ - distance;
        uint8_t* dst = buf_ + pos_;
        for (size_t i = 0; i < n; ++i)
            dst[i] = src[i];
        pos_ += n;
        length -= static_cast<unsigned>(n);
        if (n == room)
            ChunkDone();
    }
    return TStep::Continue;
}

// ---------------------------------------------------------------------------------
// The hot loop.
//
// Contract on entry: the frame's bit buffer holds bitCount_ (< 64) valid bits and the
// input block has unread bytes [inPos_, inEnd_). It runs only while
//   - at least 8 input bytes are left, so the bit buffer is refilled with one
//     unaligned 64-bit load (up to 56 bits valid afterwards; a length code with its
//     extra bits and a distance code with its extra bits take at most 48, 49 in
//     Deflate64, whose 16-extra-bit length goes the slow way), and
//   - the current chunk has room for a whole match plus a 16-byte overrun, so
//     neither the chunk boundary nor the end of the buffer is crossed inside it.
// Bytes taken from the input block this way are bytes the archive already delivered,
// so reading them early changes nothing outside: the block reads, cancel checks and
// chunk flushes happen at the same points as with byte-at-a-time fetching. Whenever a
// condition fails, the caller decodes one symbol through the slow path instead.
// On exit the bit state is written back to the frame; it returns false when it
// stopped without finishing a step (the caller then takes the slow path).
//
// Tried and kept: an 11-bit literal/length root and 8-bit distance root (most codes
// resolve in one lookup); up to three literals per refill; entries that carry code
// length plus extra bits, so a length or distance is consumed with one shift;
// 16-byte copies when the distance allows, 8-byte ones otherwise, a byte broadcast for
// distance 1; tables for the fixed codes built at compile time, and a history that
// is never cleared, since a match may not reach before the entry's start (both count
// for small entries). A circular 32 KiB window was rejected: every match would need a wrap test
// and copies could not overrun, since the bytes ahead of the write position are still
// history there. Tried and dropped, as they measured no faster here: looking the next
// symbol up before a match is copied (so that the table load overlaps the copy), and
// a clone of this function compiled for BMI2.
// ---------------------------------------------------------------------------------
bool TInflater::FastCodes(const uint32_t* litLen, const uint32_t* dist, TStep& step)
{
    constexpr size_t kOutMargin = 258 + 16;
    const uint8_t* in = frame_.inPos_;
    const uint8_t* const inEnd = frame_.inEnd_;
    uint64_t bb = frame_.bitBuf_;
    unsigned bc = frame_.bitCount_;
    uint8_t* const buf = buf_;
    size_t pos = pos_;
    const size_t outLimit = chunkStart_ + kChunk - kOutMargin;
    const unsigned matchBits = variant_.matchBits;
    bool finished = false;

    auto refill = [&] {
        uint64_t word;
        std::memcpy(&word, in, 8);
        bb |= word << bc;
        in += (63 - bc) >> 3;
        bc |= 56;
    };

    while (inEnd - in >= 8 && pos <= outLimit) {
        refill();
        uint32_t e = Lookup(litLen, kLitLenRootBits, bb);
        if (e & kLiteral) {
            // Up to three literals per refill (3 x 15 bits <= 56).
            bb >>= EntryBits(e);
            bc -= EntryBits(e);
            buf[pos++] = static_cast<uint8_t>(EntryValue(e));
            e = Lookup(litLen, kLitLenRootBits, bb);
            if (e & kLiteral) {
                bb >>= EntryBits(e);
                bc -= EntryBits(e);
                buf[pos++] = static_cast<uint8_t>(EntryValue(e));
                e = Lookup(litLen, kLitLenRootBits, bb);
                if (e & kLiteral) {
                    bb >>= EntryBits(e);
                    bc -= EntryBits(e);
                    buf[pos++] = static_cast<uint8_t>(EntryValue(e));
                    continue;
                }
            }
            // A length and distance need up to matchBits bits: refill first.
            if (bc < matchBits) {
                if (inEnd - in < 8)
                    break;  // looked up but not consumed: the slow path takes it
                refill();
            }
        }
        if (e & kSpecial) {
            if (e & kInvalid) {
                step = TStep::Bad;
            } else {
                bb >>= EntryBits(e);
                bc -= EntryBits(e);
                step = TStep::EndOfBlock;
            }
            finished = true;
            break;
        }
        if (EntryBits(e) > kMaxFastLengthBits)
            break;  // Deflate64's long length: looked up but not consumed
        size_t length = EntryDecode(e, bb);
        bb >>= EntryBits(e);
        bc -= EntryBits(e);

        e = Lookup(dist, kDistRootBits, bb);
        if (e & kInvalid) {
            step = TStep::Bad;
            finished = true;
            break;
        }
        size_t distance = EntryDecode(e, bb);
        bb >>= EntryBits(e);
        bc -= EntryBits(e);

        if (pos - distance < historyStart_) [[unlikely]] {
            step = TStep::Bad;
            finished = true;
            break;
        }
        uint8_t* dst = buf + pos;
        const uint8_t* src = dst - distance;
        uint8_t* const end = dst + length;
        pos += length;
        if (distance >= 16) {
            do {
                std::memcpy(dst, src, 16);
                dst += 16;
                src += 16;
            } while (dst < end);
        } else if (distance >= 8) {
            do {
                std::memcpy(dst, src, 8);
                dst += 8;
                src += 8;
            } while (dst < end);
        } else if (distance == 1) {
            uint64_t v = src[0] * 0x0101010101010101ull;
            do {
                std::memcpy(dst, &v, 8);
                dst += 8;
            } while (dst < end);
        } else {
            do
                *dst++ = *src++;
            while (dst < end);
        }
    }
    frame_.inPos_ = in;
    frame_.bitBuf_ = bc == 0 ? 0 : bb & (~uint64_t{0} >> (64 - bc));
    frame_.bitCount_ = bc;
    pos_ = pos;
    return finished;
}

namespace {

int RunInflater(TDecompressFrame& frame, const TDeflateVariant& variant)
{
    std::unique_ptr<TInflater> inflater;
    try {
        inflater = std::make_unique<TInflater>(frame, variant);
    } catch (const std::bad_alloc&) {
        return irNoMemory;  // the only allocation: the dynamic tables, once per entry
    }
    return inflater->Run();
}

}  // namespace

int Inflate(TDecompressFrame& frame)
{
    return RunInflater(frame, kDeflate);
}

int Inflate64(TDecompressFrame& frame)
{
    return RunInflater(frame, kDeflate64);
}

namespace {

class TMemoryHost : public TDecompressHost {
public:
    TMemoryHost(const uint8_t* in, size_t size, std::vector<uint8_t>& out) : in_(in), left_(size), out_(out) {}
    size_t ReadArchive(uint8_t* buffer, size_t n) override
    {
        n = std::min(n, left_);
        std::memcpy(buffer, in_, n);
        in_ += n;
        left_ -= n;
        return n;
    }
    size_t WriteOutput(const uint8_t* data, size_t n) override
    {
        out_.insert(out_.end(), data, data + n);
        return n;
    }

private:
    const uint8_t* in_;
    size_t left_;
    std::vector<uint8_t>& out_;
};

}  // namespace

int InflateBuffer(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, size_t maxOut)
{
    TMemoryHost host(in, inSize, out);
    TDecompressFrame frame(host);
    TDecompressFrame::TEntry entry;
    entry.compressedSize = inSize;
    entry.uncompressedSize = static_cast<int64_t>(std::min<size_t>(maxOut, INT64_MAX));
    frame.BeginEntry(entry);
    try {
        return Inflate(frame);
    } catch (const EBiggerThanUncompressed&) {
        return irBadData;  // the final flush went beyond maxOut
    }
}

}  // namespace quiba

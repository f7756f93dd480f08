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
//   bits  0-4   bits the symbol takes: its whole code length (also in a sub-table)
//               plus, for a length or distance, its extra bits
//   bit   6     sub-table link          bit  7  invalid (no code reaches the index)
//   bits  8-11  the code length alone, where the extra bits start; for a sub-table
//               link, the sub-table's width
//   bit  14     end of block            bit 15  a length too long for the hot loop
//                                               (Deflate64's code 285)
//   bits 16-31  literal byte (or code-length symbol), base length, base distance, or
//               sub-table start; bit 31 marks a literal in the literal/length and
//               code-length tables, whose values need at most 15 bits
// Bits 5 and 12-13 stay clear, so that the low byte and the second byte used as shift
// counts need no masking: consuming a symbol is one shift by the entry, and its value
// is base + (bits >> code length) over the bits it took. The low byte of an entry
// that is consumed holds only its bit count, so it can be subtracted whole from a
// bit count kept in a byte.
// A root table is indexed by kRootBits low bits of the bit buffer; codes longer than
// that go through one sub-table, as wide as the longest code sharing the root prefix.
// Index values that no code reaches are invalid. Tables have fixed worst-case sizes,
// so building one never allocates.
// ---------------------------------------------------------------------------------

constexpr uint32_t kSubtable = 0x40;
constexpr uint32_t kInvalid = 0x80;
constexpr uint32_t kEndOfBlock = 0x4000;
constexpr uint32_t kLongLength = 0x8000;
constexpr uint32_t kLiteral = 0x80000000;
// What the hot loop leaves to its caller after a literal/length lookup.
constexpr uint32_t kSpecial = kEndOfBlock | kInvalid | kLongLength;

constexpr uint32_t MakeEntry(unsigned total, uint32_t kind, unsigned codeLen, uint32_t value)
{
    return total | kind | (codeLen << 8) | (value << 16);
}
constexpr unsigned EntryBits(uint32_t e) { return e & 0x3F; }
constexpr unsigned EntryCodeLen(uint32_t e) { return (e >> 8) & 0x3F; }
constexpr unsigned EntryWidth(uint32_t e) { return (e >> 8) & 0x3F; }
constexpr unsigned EntryValue(uint32_t e) { return e >> 16; }
constexpr unsigned EntryLiteral(uint32_t e) { return (e >> 16) & 0xFF; }
// The value of a length or distance entry from the bits it took (bits >> total unused).
constexpr unsigned EntryDecode(uint32_t e, uint64_t bits)
{
    return EntryValue(e) + static_cast<unsigned>((bits & ~(~uint64_t{0} << EntryBits(e))) >> EntryCodeLen(e));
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
static_assert(kLitLenCapacity <= 0x7FFF && kDistCapacity <= 0xFFFF,
              "sub-table starts must fit the value field (15 bits beside the literal mark)");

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
    // A length with more extra bits than deflate's five (Deflate64's code 285) is
    // decoded outside the hot loop, which budgets for at most 20 bits per length.
    const uint32_t kind = a.endAt256 && a.extra[i] > 5 ? kLongLength : 0;
    return MakeEntry(len + a.extra[i], kind, len, a.base[i]);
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
    size_t history;     // how far a match may reach back
    unsigned distBits;  // the most bits a distance takes with its extra bits
};

constexpr TDeflateVariant kDeflate{kLitLenAlphabet, kDistAlphabet, kFixedTables, 32768, 15 + 13};
constexpr TDeflateVariant kDeflate64{kLitLen64Alphabet, kDist64Alphabet, kFixed64Tables, 65536, 15 + 14};

enum class TStep { Continue, EndOfBlock, Bad };

// Copies 8 bytes through a register: source and destination may overlap.
inline void CopyWord(uint8_t* dst, const uint8_t* src)
{
    uint64_t word;
    std::memcpy(&word, src, 8);
    std::memcpy(dst, &word, 8);
}

// The entry a sub-table link leads to for the code at the bottom of bb.
inline uint32_t SubtableEntry(const uint32_t* table, unsigned rootBits, uint32_t link, uint64_t bb)
{
    return table[EntryValue(link) + ((bb >> rootBits) & ((1u << EntryWidth(link)) - 1))];
}

// The entry for the code at the bottom of bb (which must hold enough valid bits);
// consumes nothing.
inline uint32_t Lookup(const uint32_t* table, unsigned rootBits, uint64_t bb)
{
    uint32_t e = table[bb & ((1u << rootBits) - 1)];
    if (e & kSubtable)
        e = SubtableEntry(table, rootBits, e, bb);
    return e;
}

// The same for a root literal/length entry already looked up, testing for a literal
// first: most literals are in the root table and then take a single branch.
inline uint32_t ResolveLitLen(const uint32_t* table, uint32_t e, uint64_t bb)
{
    if (!(e & kLiteral) && (e & kSubtable)) [[unlikely]]
        e = SubtableEntry(table, kLitLenRootBits, e, bb);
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
    void FlushChunks();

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

// Hands every whole chunk the fast loop produced to the sink. The fast loop stops short
// of the buffer's end, so the last chunk, after which the history moves to the front,
// is always completed through ChunkDone.
void TInflater::FlushChunks()
{
    while (pos_ - chunkStart_ >= kChunk) {
        frame_.Sink(buf_ + chunkStart_, kChunk);
        chunkStart_ += kChunk;
    }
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
        unsigned symbol = EntryLiteral(e);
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
        PutByte(static_cast<uint8_t>(EntryLiteral(e)));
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
//   - at least kInMargin input bytes are left, so that the up to three refills of one
//     round can each load an unaligned 64-bit word without a bounds check (a refill
//     leaves 56 to 63 bits valid and moves on by at most 7 bytes; the one before the
//     first round leaves nothing for the first round's own first refill to move), and
//   - the buffer has room for two literals, a whole match and the overrun of its
//     copy, so that no round needs an output check.
// It may run past the end of the current chunk: the chunks it completes go to the
// sink when it stops, before anything else happens (no input block is read inside
// it), so the sink sees the same 32 KiB pieces in the same order as when they are
// handed out byte by byte, and the cancel checks of the input reads fall between the
// same pieces. Only the end of the buffer (every 256 KiB) and the last bytes of an
// input block are left to the slow path.
//
// The entry for the next symbol is always looked up before the bit buffer is
// refilled, from the bits already held: the refill (an input load whose address
// depends on the bits consumed) then overlaps the table load instead of preceding
// it, and the next lookup also overlaps the copy of a match. That lookup uses the
// root table only (at least kLitLenRootBits bits are held then); a sub-table link is
// followed after the refill.
//
// Bit budget per round: the refill at its top gives at least 56 bits. Up to three
// literals (15 bits each at most) leave 11 for the next root lookup. After one or two
// literals a length follows only after a second refill. A length takes at most 20 bits
// (longer ones, Deflate64's code 285 with 16 extra bits, go the slow way); before the
// distance a third refill tops up whenever fewer bits are held than the longest
// distance plus the next root lookup need.
//
// Tried and kept: an 11-bit literal/length root and 8-bit distance root (most codes
// resolve in one lookup); entries that carry code length plus extra bits, so a length
// or distance is consumed with one shift; three literals per round (two measured
// slower); for distances from 8, five 8-byte words copied at once (most matches need
// no loop; 16-byte steps and a first copy of three words measured slower), a byte
// broadcast for distance 1; tables for the fixed codes built at compile time, and a
// history that is never cleared, since a match may not reach before the entry's
// start (both count for small entries). A circular 32 KiB window was rejected: every
// match would need a wrap test and copies could not overrun, since the bytes ahead of
// the write position are still history there. Tried and dropped, as it measured no
// faster here: compiling for BMI2.
// ---------------------------------------------------------------------------------
bool TInflater::FastCodes(const uint32_t* litLen, const uint32_t* dist, TStep& step)
{
    constexpr size_t kInMargin = 3 * 8;
    constexpr size_t kOutMargin = 2 + 258 + 32;
    constexpr uint64_t kRootMask = (uint64_t{1} << kLitLenRootBits) - 1;
    const uint8_t* in = frame_.inPos_;
    const uint8_t* const inEnd = frame_.inEnd_;
    uint8_t* const buf = buf_;
    uint8_t* out = buf + pos_;
    uint8_t* const outLimit = buf + kBufferEnd - kOutMargin;
    const uint8_t* const firstSource = buf + historyStart_;
    const unsigned distRefillBelow = variant_.distBits + kLitLenRootBits;
    if (static_cast<size_t>(inEnd - in) < kInMargin || out > outLimit)
        return false;
    const uint8_t* const inLimit = inEnd - kInMargin;

    // Only the low byte of bc counts: consuming subtracts a whole entry from it.
    uint64_t bb = frame_.bitBuf_;
    unsigned bc = frame_.bitCount_;
    auto refill = [&] {
        uint64_t word;
        std::memcpy(&word, in, 8);
        bb |= word << (bc & 63);
        in += 7 - ((bc >> 3) & 7);
        bc |= 56;
    };
    auto consume = [&](uint32_t e) {
        bb >>= EntryBits(e);
        bc -= e;
    };

    bool finished = false;
    refill();
    uint32_t e = litLen[bb & kRootMask];
    for (;;) {
        refill();
        e = ResolveLitLen(litLen, e, bb);
        if (e & kLiteral) {
            consume(e);
            *out++ = static_cast<uint8_t>(EntryLiteral(e));
            e = ResolveLitLen(litLen, litLen[bb & kRootMask], bb);
            if (e & kLiteral) {
                consume(e);
                *out++ = static_cast<uint8_t>(EntryLiteral(e));
                e = ResolveLitLen(litLen, litLen[bb & kRootMask], bb);
                if (e & kLiteral) {
                    consume(e);
                    *out++ = static_cast<uint8_t>(EntryLiteral(e));
                    e = litLen[bb & kRootMask];
                    if (in > inLimit || out > outLimit)
                        break;  // looked up but not consumed: dropped
                    continue;
                }
            }
            refill();
        }
        if (e & kSpecial) {
            if (e & kLongLength)
                break;  // looked up but not consumed: the slow path takes it
            if (e & kInvalid) {
                step = TStep::Bad;
            } else {
                consume(e);
                step = TStep::EndOfBlock;
            }
            finished = true;
            break;
        }
        const size_t length = EntryDecode(e, bb);
        consume(e);
        if ((bc & 0xFF) < distRefillBelow)
            refill();
        const uint32_t d = Lookup(dist, kDistRootBits, bb);
        if (d & kInvalid) {
            step = TStep::Bad;
            finished = true;
            break;
        }
        const size_t distance = EntryDecode(d, bb);
        consume(d);
        if (static_cast<size_t>(out - firstSource) < distance) [[unlikely]] {
            step = TStep::Bad;
            finished = true;
            break;
        }
        e = litLen[bb & kRootMask];

        uint8_t* dst = out;
        const uint8_t* src = out - distance;
        out += length;
        if (distance >= 8) {
            // Word by word: each word is read only after the words it overlaps were
            // written. Most matches are done after the first five.
            CopyWord(dst, src);
            CopyWord(dst + 8, src + 8);
            CopyWord(dst + 16, src + 16);
            CopyWord(dst + 24, src + 24);
            CopyWord(dst + 32, src + 32);
            if (length > 40) {
                dst += 40;
                src += 40;
                do {
                    CopyWord(dst, src);
                    CopyWord(dst + 8, src + 8);
                    dst += 16;
                    src += 16;
                } while (dst < out);
            }
        } else if (distance == 1) {
            const uint64_t v = src[0] * 0x0101010101010101ull;
            do {
                std::memcpy(dst, &v, 8);
                dst += 8;
            } while (dst < out);
        } else {
            do
                *dst++ = *src++;
            while (dst < out);
        }
        if (in > inLimit || out > outLimit)
            break;  // the next entry was looked up but not consumed: dropped
    }
    bc &= 0xFF;
    frame_.inPos_ = in;
    frame_.bitBuf_ = bc == 0 ? 0 : bb & (~uint64_t{0} >> (64 - bc));
    frame_.bitCount_ = bc;
    pos_ = static_cast<size_t>(out - buf);
    FlushChunks();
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

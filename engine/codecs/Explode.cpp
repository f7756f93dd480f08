#include "codecs/Explode.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codecs/DecompressFrame.h"
#include "codecs/Inflate.h"
#include "codecs/LegacyWindow.h"
#include "codecs/MemoryDecode.h"

namespace quiba {
namespace {

constexpr size_t kExplodeWindow = TDecompressFrame::kWindowSize;
constexpr unsigned kMaxCodeBits = 16;  // a tree description gives lengths 1 to 16
constexpr unsigned kLiteralSymbols = 256;
constexpr unsigned kTreeSymbols = 64;  // length and distance trees
constexpr unsigned kLiteralRootBits = 9;
constexpr unsigned kLengthRootBits = 7;
constexpr unsigned kLongLengthCode = kTreeSymbols - 1;  // followed by 8 more bits of length
// Bytes that may be read past the end of the data before it counts as damaged: a
// complete stream reads at most a root lookup's width beyond its last code.
constexpr uint64_t kPastEndSlack = 8;

// ---------------------------------------------------------------------------------
// Decoding tables
//
// The trees are canonical codes over the given lengths (shorter codes first, equal
// lengths in symbol order), sent with every bit inverted, least significant bit
// first. A table is indexed by the inverted next bits: a root table of rootBits bits,
// and for codes longer than that one sub-table per root prefix, as wide as the
// longest code under that prefix. Only complete codes are accepted, so every index
// value of a built table decodes to a symbol; the invalid kind guards the rest.
// ---------------------------------------------------------------------------------

enum TCodeKind : uint8_t { ckSymbol, ckLink, ckInvalid };

struct TCode {
    uint32_t value = 0;  // symbol, or the first entry of the sub-table
    uint8_t bits = 0;    // code bits taken at this level, or the sub-table's width
    TCodeKind kind = ckInvalid;
};

class TTree {
public:
    // Builds the table for lengths[0, n) (each 1 to 16). Returns irComplete,
    // irBadData for an incomplete code, irBadLengths for an over-subscribed one.
    int Build(const uint8_t* lengths, unsigned n, unsigned rootBits)
    {
        std::array<unsigned, kMaxCodeBits + 1> count{};
        for (unsigned s = 0; s < n; ++s)
            ++count[lengths[s]];
        unsigned minLen = 1;
        while (count[minLen] == 0)
            ++minLen;
        unsigned maxLen = kMaxCodeBits;
        while (count[maxLen] == 0)
            --maxLen;

        int64_t left = 1;
        for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
            left = (left << 1) - count[len];
            if (left < 0)
                return irBadLengths;
        }
        if (left > 0)
            return irBadData;

        root_ = std::clamp(rootBits, minLen, maxLen);
        std::array<uint32_t, kMaxCodeBits + 2> next{};
        for (unsigned len = 1, code = 0; len <= kMaxCodeBits; ++len) {
            code = (code + count[len - 1]) << 1;
            next[len] = code;
        }
        std::array<uint32_t, kLiteralSymbols> reversed{};
        for (unsigned s = 0; s < n; ++s)
            reversed[s] = Reverse(next[lengths[s]]++, lengths[s]);

        // Sub-table widths, then their places after the root table.
        const uint32_t rootMask = (1u << root_) - 1;
        std::vector<uint8_t> subBits(size_t{1} << root_, 0);
        for (unsigned s = 0; s < n; ++s)
            if (lengths[s] > root_) {
                uint8_t& w = subBits[reversed[s] & rootMask];
                w = std::max<uint8_t>(w, static_cast<uint8_t>(lengths[s] - root_));
            }
        size_t size = size_t{1} << root_;
        codes_.assign(size, TCode{});
        for (size_t i = 0; i < subBits.size(); ++i)
            if (subBits[i] != 0) {
                codes_[i] = TCode{static_cast<uint32_t>(size), subBits[i], ckLink};
                size += size_t{1} << subBits[i];
            }
        codes_.resize(size);

        for (unsigned s = 0; s < n; ++s) {
            unsigned len = lengths[s];
            uint32_t code = reversed[s];
            if (len <= root_) {
                for (uint32_t i = code; i <= rootMask; i += 1u << len)
                    codes_[i] = TCode{s, static_cast<uint8_t>(len), ckSymbol};
            } else {
                const TCode& link = codes_[code & rootMask];
                unsigned subLen = len - root_;
                for (uint32_t i = code >> root_; i < (1u << link.bits); i += 1u << subLen)
                    codes_[link.value + i] = TCode{s, static_cast<uint8_t>(subLen), ckSymbol};
            }
        }
        return irComplete;
    }

    // Decodes one symbol from the frame's bits; false for an invalid code.
    bool Decode(TDecompressFrame& frame, unsigned& symbol) const
    {
        frame.NeedBits(root_);
        TCode e = codes_[~frame.PeekBits(root_) & ((1u << root_) - 1)];
        if (e.kind == ckLink) {
            frame.DumpBits(root_);
            frame.NeedBits(e.bits);
            e = codes_[e.value + (~frame.PeekBits(e.bits) & ((1u << e.bits) - 1))];
        }
        if (e.kind != ckSymbol)
            return false;
        frame.DumpBits(e.bits);
        symbol = e.value;
        return true;
    }

private:
    static uint32_t Reverse(uint32_t code, unsigned len)
    {
        uint32_t r = 0;
        for (unsigned i = 0; i < len; ++i, code >>= 1)
            r = (r << 1) | (code & 1);
        return r;
    }

    std::vector<TCode> codes_;
    unsigned root_ = 1;
};

// Contract of Run: on entry the frame is at the start of the entry's data. Every item
// consumes at least one bit, output stops at the uncompressed size and reading far
// past the end of the data stops decoding, so the loop is bounded.
class TExploder {
public:
    TExploder(TDecompressFrame& frame, uint16_t flags) : frame_(frame), flags_(flags) {}

    int Run()
    {
        const bool literalTree = (flags_ & kImplodeLiteralTree) != 0;
        const unsigned lowBits = (flags_ & kImplodeBigWindow) != 0 ? 7 : 6;
        const unsigned minMatch = literalTree ? 3 : 2;

        std::array<uint8_t, kLiteralSymbols> lengths{};
        int r;
        if (literalTree && (r = ReadTree(lengths.data(), kLiteralSymbols, literals_, kLiteralRootBits)) != 0)
            return r;
        if ((r = ReadTree(lengths.data(), kTreeSymbols, lengthTree_, kLengthRootBits)) != 0)
            return r;
        if ((r = ReadTree(lengths.data(), kTreeSymbols, distances_,
                          ExplodeDistanceRootBits(frame_.Entry().compressedSize))) != 0)
            return r;

        TLegacyWindow<kExplodeWindow> out(frame_);
        while (out.Left() > 0) {
            if (frame_.PastEndBytes() > kPastEndSlack)
                return irBadData;
            unsigned symbol;
            if (frame_.GetBits(1) != 0) {
                if (!literalTree)
                    symbol = frame_.GetBits(8);
                else if (!literals_.Decode(frame_, symbol))
                    return irBadData;
                out.Put(static_cast<uint8_t>(symbol));
                continue;
            }
            size_t distance = frame_.GetBits(lowBits);
            if (!distances_.Decode(frame_, symbol))
                return irBadData;
            distance |= size_t{symbol} << lowBits;
            if (!lengthTree_.Decode(frame_, symbol))
                return irBadData;
            uint64_t length = symbol + minMatch;
            if (symbol == kLongLengthCode)
                length += frame_.GetBits(8);
            out.Copy(distance + 1, length);
        }
        out.Finish();
        return irComplete;
    }

private:
    // A tree description: one byte giving the number of bytes that follow, minus one;
    // each following byte gives a count (high nibble + 1) of equal lengths (low nibble
    // + 1). It must give exactly n lengths.
    int ReadTree(uint8_t* lengths, unsigned n, TTree& tree, unsigned rootBits)
    {
        unsigned bytes = frame_.GetBits(8) + 1;
        unsigned k = 0;
        for (unsigned i = 0; i < bytes; ++i) {
            unsigned b = frame_.GetBits(8);
            unsigned count = (b >> 4) + 1;
            if (k + count > n)
                return irBadData;
            std::fill_n(lengths + k, count, static_cast<uint8_t>((b & 0x0F) + 1));
            k += count;
        }
        if (k != n)
            return irBadData;
        return tree.Build(lengths, n, rootBits);
    }

    TDecompressFrame& frame_;
    uint16_t flags_;
    TTree literals_;
    TTree lengthTree_;
    TTree distances_;
};

}  // namespace

unsigned ExplodeDistanceRootBits(uint64_t compressedSize)
{
    return compressedSize >= 200001 ? 8 : 7;
}

int Explode(TDecompressFrame& frame, uint16_t flags)
{
    try {
        return TExploder(frame, flags).Run();
    } catch (const std::bad_alloc&) {
        return irNoMemory;  // the decoding tables
    }
}

int ExplodeBuffer(const uint8_t* in, size_t inSize, uint16_t flags, std::vector<uint8_t>& out,
                  size_t uncompressedSize)
{
    return DecodeInMemory(in, inSize, out, uncompressedSize,
                          [flags](TDecompressFrame& frame) { return Explode(frame, flags); });
}

}  // namespace quiba

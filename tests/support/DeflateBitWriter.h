#pragma once
// A deflate (and Deflate64) bit stream written by hand, for decoder tests that need
// streams no encoder writes.

#include <cstdint>
#include <vector>

namespace quiba::test {

// Writes a deflate bit stream by hand: fields LSB first, Huffman codes MSB first.
class TDeflateBitWriter {
public:
    void Bits(uint32_t value, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i)
            Bit((value >> i) & 1);
    }
    void Code(uint32_t code, unsigned n)
    {
        for (unsigned i = n; i-- > 0;)
            Bit((code >> i) & 1);
    }
    void AlignByte()
    {
        while (count_ != 0)
            Bit(0);
    }
    void Byte(uint8_t b) { Bits(b, 8); }
    // Fixed-code literal/length symbol.
    void FixedSymbol(unsigned s)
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
    // Fixed-code match (length 3..258, distance 1..32768). With deflate64, Deflate64's
    // codes: code 285 takes lengths above 258 (up to 65538) with 16 extra bits, and
    // distance codes 30 and 31 reach back up to 65536.
    void FixedMatch(unsigned length, unsigned distance, bool deflate64 = false)
    {
        static const unsigned lbase[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const unsigned lext[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        if (deflate64 && length > 258) {
            FixedSymbol(285);
            Bits(length - 3, 16);
        } else {
            unsigned i = deflate64 ? 27 : 28;
            while (lbase[i] > length)
                --i;
            FixedSymbol(257 + i);
            Bits(length - lbase[i], lext[i]);
        }
        unsigned d = 0, base = 1;
        for (;; ++d) {
            unsigned extra = d < 4 ? 0 : d / 2 - 1;
            if (distance < base + (1u << extra))
                break;
            base += 1u << extra;
        }
        Code(d, 5);
        Bits(distance - base, d < 4 ? 0 : d / 2 - 1);
    }
    // A stored block holding data (its header bits, then the aligned length fields).
    void Stored(const std::vector<uint8_t>& data, bool last)
    {
        Bits(last ? 1 : 0, 1);
        Bits(0, 2);
        AlignByte();
        Bits(static_cast<uint32_t>(data.size()), 16);
        Bits(static_cast<uint32_t>(~data.size() & 0xFFFF), 16);
        for (uint8_t b : data)
            Byte(b);
    }
    std::vector<uint8_t> Finish()
    {
        AlignByte();
        return bytes_;
    }

private:
    void Bit(unsigned b)
    {
        if (count_ == 0)
            bytes_.push_back(0);
        bytes_.back() |= static_cast<uint8_t>(b << count_);
        count_ = (count_ + 1) & 7;
    }
    std::vector<uint8_t> bytes_;
    unsigned count_ = 0;
};

}  // namespace quiba::test

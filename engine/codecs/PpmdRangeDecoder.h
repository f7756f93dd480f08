#pragma once
// The range decoder of PPMd variant I (Subbotin's carry-less coder): a 32-bit code,
// low end and range, renormalised a byte at a time when the top byte of the interval
// is settled or the range falls below 2^15. Input comes from the decompression frame;
// bytes asked for beyond the entry's data read as zero and are counted, since a
// whole stream never needs them.

#include <cstdint>
#include <span>

#include "codecs/PpmdAllocator.h"

namespace quiba {

class TDecompressFrame;

class TPpmdRangeDecoder {
public:
    explicit TPpmdRangeDecoder(TDecompressFrame& frame) : frame_(frame) {}

    // Reads a byte of the parameters before the code; false when the data has ended.
    bool ReadHeaderByte(uint8_t& b)
    {
        b = NextByte();
        return missing_ == 0;
    }
    // Reads the first four bytes of code; false when they cannot start a stream.
    bool Start();

    // Divides the range into total parts and tells which part the code lies in (at
    // least total when the code lies beyond the last part: damaged data). A total of 0
    // comes only from a damaged model and raises TPpmdDamaged.
    uint32_t Threshold(uint32_t total)
    {
        if (total == 0)
            throw TPpmdDamaged{};
        range_ /= total;
        return range_ == 0 ? total : code_ / range_;
    }
    // The same for a binary context, whose probabilities are in units of 2^-14.
    uint32_t BinaryThreshold()
    {
        range_ >>= 14;
        return code_ / range_;
    }
    // Takes the part [start, start + size) of the divided range and renormalises.
    void Decode(uint32_t start, uint32_t size);

    // A whole stream ends with the code at zero and no byte read beyond the data.
    bool FinishedCleanly() const { return code_ == 0 && missing_ == 0; }
    bool ReadPastEnd() const { return missing_ != 0; }

private:
    static constexpr uint32_t kTop = uint32_t{1} << 24;
    static constexpr uint32_t kBottom = uint32_t{1} << 15;

    uint8_t NextByte()
    {
        if (input_.empty()) {
            input_ = Refill();
            if (input_.empty()) {
                ++missing_;
                return 0;
            }
        }
        const uint8_t b = input_.front();
        input_ = input_.subspan(1);
        return b;
    }
    std::span<const uint8_t> Refill();

    TDecompressFrame& frame_;
    std::span<const uint8_t> input_;
    uint64_t missing_ = 0;
    uint32_t code_ = 0;
    uint32_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
};

}  // namespace quiba

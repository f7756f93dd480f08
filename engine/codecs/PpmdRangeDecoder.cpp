/*
 * Takes input from the decompression frame, fills the 32-bit code from four bytes, and narrows the
 * interval to a chosen part, shifting in bytes until it is wide enough again.
 */
#include "codecs/PpmdRangeDecoder.h"

#include "codecs/DecompressFrame.h"

namespace quiba {

std::span<const uint8_t> TPpmdRangeDecoder::Refill()
{
    return frame_.FetchInput();
}

bool TPpmdRangeDecoder::Start()
{
    low_ = 0;
    range_ = 0xFFFFFFFFu;
    code_ = 0;
    for (int i = 0; i < 4; ++i)
        code_ = (code_ << 8) | NextByte();
    return code_ != 0xFFFFFFFFu && missing_ == 0;
}

void TPpmdRangeDecoder::Decode(uint32_t start, uint32_t size)
{
    start *= range_;
    low_ += start;
    code_ -= start;
    range_ *= size;
    for (;;) {
        // An empty range cannot come from a whole stream, and would never settle.
        if (range_ == 0)
            throw TPpmdDamaged{};
        if ((low_ ^ (low_ + range_)) >= kTop) {
            if (range_ >= kBottom)
                return;
            // When the range falls below 2^15, it is cut to the distance from low to the next 2^15
            // boundary, so renormalising can go on without a carry.
            range_ = (0u - low_) & (kBottom - 1);
        }
        code_ = (code_ << 8) | NextByte();
        range_ <<= 8;
        low_ <<= 8;
    }
}

}  // namespace quiba

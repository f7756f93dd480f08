#include "codecs/deflate/DeflateBitWriter.h"

#include <bit>

namespace quiba::flate {

static_assert(std::endian::native == std::endian::little,
              "the bit writer stores its accumulator as little-endian words");

// A full 1024-byte piece goes out; the few bytes stored past it start the next piece.
void TDeflateBitWriter::SpillStage()
{
    (*output_)(stage_, kOutBufSize);
    fill_ -= kOutBufSize;
    std::memmove(stage_, stage_ + kOutBufSize, fill_);
}

// The output routine is never called with nothing.
void TDeflateBitWriter::FlushStage()
{
    if (fill_ != 0)
        (*output_)(stage_, fill_);
    fill_ = 0;
}

void TDeflateBitWriter::Windup()
{
    while (bits_ > 0) {
        stage_[fill_++] = static_cast<uint8_t>(acc_);
        acc_ >>= 8;
        bits_ = bits_ > 8 ? bits_ - 8 : 0;
        if (fill_ >= kOutBufSize)
            SpillStage();
    }
    acc_ = 0;
    FlushStage();
}

}  // namespace quiba::flate

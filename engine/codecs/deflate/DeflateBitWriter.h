#pragma once
// TDeflateBitWriter: packs codes least significant bit first and stages the bytes in a
// 1024-byte buffer that is handed to the output routine.
//
// The bytes are those of the classic 16-bit bit buffer (bits in order, zero-padded to a
// byte at a wind-up), and so is the pattern of output calls: a full 1024-byte piece
// whenever the staging buffer fills, and whatever is staged at each wind-up (before a
// stored block and at the end of the file). The mechanism differs: bits collect in a
// 64-bit accumulator and move to the staging buffer 32 at a time, which needs one
// branch per 32 bits instead of one per code. The coding of a block's symbols goes
// further: a whole symbol (a match's length and distance codes with their extra
// bits, up to 48 bits) is appended at once, and then every whole byte is stored with
// one unaligned 8-byte write, without a branch.

#include <cstdint>
#include <cstring>

#include "codecs/deflate/DeflateIO.h"
#include "codecs/deflate/DeflateTables.h"

namespace quiba::flate {

class TDeflateBitWriter {
public:
    void Start(const TDeflateWriteRoutine& output)
    {
        output_ = &output;
        acc_ = 0;
        bits_ = 0;
        fill_ = 0;
    }

    // Appends count (0..32) bits of value; bits above count must be zero.
    void PutBits(uint32_t value, unsigned count)
    {
        acc_ |= static_cast<uint64_t>(value) << bits_;
        bits_ += count;
        if (bits_ >= 32)
            Spill32();
    }

    // Appends count bits of value (bits above count zero) without storing anything:
    // at most 56 bits may be pending afterwards. Used between calls of StoreBytes,
    // which leaves at most 7 pending; PutBits needs fewer than 32 pending.
    void Append(uint64_t value, unsigned count)
    {
        acc_ |= value << bits_;
        bits_ += count;
    }

    // Stores every whole byte of the pending bits, leaving at most 7.
    void StoreBytes()
    {
        std::memcpy(stage_ + fill_, &acc_, 8);  // the stage has 8 bytes of room beyond its size
        fill_ += bits_ >> 3;
        acc_ >>= bits_ & ~7u;
        bits_ &= 7;
        if (fill_ >= kOutBufSize)
            SpillStage();
    }

    // Writes the pending bits, zero-padded to a byte, then hands the staged bytes to
    // the output routine.
    void Windup();

    // After Windup: hands bytes straight to the output routine, unstaged.
    void WriteRaw(const uint8_t* data, uint32_t count)
    {
        if (count != 0)
            (*output_)(data, count);
    }

private:
    void Spill32()
    {
        const uint32_t word = static_cast<uint32_t>(acc_);
        std::memcpy(stage_ + fill_, &word, 4);  // little-endian host (static_assert in .cpp)
        fill_ += 4;
        acc_ >>= 32;
        bits_ -= 32;
        if (fill_ >= kOutBufSize)
            SpillStage();
    }
    void SpillStage();
    void FlushStage();

    const TDeflateWriteRoutine* output_ = nullptr;
    uint64_t acc_ = 0;
    unsigned bits_ = 0;
    unsigned fill_ = 0;
    uint8_t stage_[kOutBufSize + 8] = {};
};

}  // namespace quiba::flate

#pragma once
// The circular output window shared by unreduce (16 KiB) and explode (32 KiB): bytes
// and copies go into the frame's window, which is flushed to the output buffer each
// time it fills. Output stops at the entry's uncompressed size.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codecs/DecompressFrame.h"

namespace quiba {

template <size_t Size>
class TLegacyWindow {
    static_assert((Size & (Size - 1)) == 0, "the window wraps with a mask");
    static_assert(Size <= TDecompressFrame::kWindowSize);

public:
    // Clears the window: until it first wraps, positions before the start of the data
    // read as zeros, which is what a copy reaching back that far must produce.
    explicit TLegacyWindow(TDecompressFrame& frame) : frame_(frame), window_(frame.Window())
    {
        std::memset(window_, 0, Size);
        int64_t size = frame.Entry().uncompressedSize;
        left_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    }

    // Output still due for the entry.
    uint64_t Left() const { return left_; }

    void Put(uint8_t b)
    {
        window_[pos_++] = b;
        --left_;
        if (pos_ == Size)
            FlushAll();
    }

    // Copies count bytes (cut to the output still due) from distance back (1 to
    // Size - 1), in pieces that end at the window's wrap on either side. A piece whose
    // source runs into its own destination (distance shorter than the piece) goes byte
    // by byte, which repeats the pattern as LZ77 copies require; others are one block
    // move.
    void Copy(size_t distance, uint64_t count)
    {
        count = std::min(count, left_);
        left_ -= count;
        size_t src = (pos_ + Size - distance) & (Size - 1);
        while (count > 0) {
            size_t piece = static_cast<size_t>(std::min<uint64_t>(count, Size - std::max(src, pos_)));
            if (src < pos_ && pos_ - src < piece) {
                for (size_t i = 0; i < piece; ++i)
                    window_[pos_ + i] = window_[src + i];
            } else {
                std::memcpy(window_ + pos_, window_ + src, piece);
            }
            pos_ += piece;
            src = (src + piece) & (Size - 1);
            count -= piece;
            if (pos_ == Size)
                FlushAll();
        }
    }

    // Hands what the window holds to the sink: the end of a complete entry.
    void Finish()
    {
        frame_.FlushWindow(pos_);
        pos_ = 0;
        frame_.EmptyOutput();
    }

private:
    void FlushAll()
    {
        frame_.FlushWindow(Size);
        pos_ = 0;
    }

    TDecompressFrame& frame_;
    uint8_t* window_;
    size_t pos_ = 0;
    uint64_t left_ = 0;
};

}  // namespace quiba

/*
 * Memory, vector and stream versions of the deflate read and write routines. Stream input repeats
 * short reads, so each call fills the full count until the stream ends.
 */
#include "codecs/deflate/DeflateIO.h"

#include <algorithm>
#include <cstring>

namespace quiba {

uint32_t TMemoryDeflateInput::Read(uint8_t* dest, uint32_t count)
{
    // Clamped to the bytes left, so a read at the end returns 0, which means end of input.
    const size_t n = std::min<size_t>(count, size_ - pos_);
    if (n != 0)
        std::memcpy(dest, data_ + pos_, n);
    pos_ += n;
    return static_cast<uint32_t>(n);
}

void TVectorDeflateOutput::Write(const uint8_t* data, uint32_t count)
{
    target_.insert(target_.end(), data, data + count);
    calls_++;
}

uint32_t ReadFullCount(TStream& source, uint8_t* dest, uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        const int64_t n = source.Read(dest + done, count - done);
        // A zero or negative result stops the loop and returns the count gathered so far.
        if (n <= 0)
            break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

uint32_t TStreamDeflateInput::Read(uint8_t* dest, uint32_t count)
{
    return ReadFullCount(source_, dest, count);
}

}  // namespace quiba

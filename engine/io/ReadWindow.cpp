/*
 * Serves a read from the cached window when the whole range lies inside it; otherwise it reads a
 * large range straight into the destination or refills the window starting at the requested
 * offset, so later reads further on hit it.
 */
#include "io/ReadWindow.h"

#include <cstring>

#include "platform/FileStream.h"

namespace quiba {

bool TReadWindow::Read(uint64_t offset, uint8_t* dest, size_t count)
{
    if (count == 0)
        return true;
    // The tests run in this order so that no unsigned subtraction wraps; the window starts empty,
    // so the first read always misses.
    if (offset >= start_ && offset - start_ <= filled_ && count <= filled_ - (offset - start_)) {
        std::memcpy(dest, window_.data() + (offset - start_), count);
        return true;
    }
    // A range of a window or more goes straight to its destination, with no copy.
    if (count >= kWindowSize)
        return ReadRaw(offset, dest, count) == static_cast<int64_t>(count);
    window_.resize(kWindowSize);
    const int64_t got = ReadRaw(offset, window_.data(), kWindowSize);
    start_ = offset;
    filled_ = got > 0 ? static_cast<size_t>(got) : 0;
    if (filled_ < count)
        return false;
    std::memcpy(dest, window_.data(), count);
    return true;
}

int64_t TReadWindow::ReadRaw(uint64_t offset, uint8_t* dest, size_t count) const
{
    return platform::ReadAt(handle_, static_cast<int64_t>(offset), dest, static_cast<int64_t>(count));
}

}  // namespace quiba

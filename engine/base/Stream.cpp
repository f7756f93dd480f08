/*
 * Default TStream behaviour built only on Read, Write and Seek, and TMemoryStream over a byte
 * vector with a position. ReadBuffer and WriteBuffer turn short transfers into exceptions.
 * CopyFrom moves data through them in chunks of at most 64 KiB.
 */
#include "base/Stream.h"

#include <algorithm>
#include <cstring>

#include "base/Exception.h"
#include "base/Format.h"

namespace quiba {

int64_t TStream::Size()
{
    // Measures by seeking to the end, then restores the caller's position.
    const int64_t here = Seek(0, soCurrent);
    const int64_t end = Seek(0, soEnd);
    Seek(here, soBeginning);
    return end;
}

void TStream::SetSize(int64_t)
{
    throw EStreamError("Stream does not support resizing");
}

int64_t TStream::ReadUpTo(void* buffer, int64_t count)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t got = 0;
    while (got < count) {
        // Read may return fewer bytes than asked, so the loop keeps calling it. It stops on 0 or a
        // negative count.
        const int64_t n = Read(bytes + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // Unlike ReadUpTo, one Read call must deliver every byte.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        // A count of 0 means the whole source: it is rewound to 0 first.
        source.SetPosition(0);
        count = source.Size();
    }
    // The chunk is at most 64 KiB but no larger than count. Example: 100000 bytes copy as 65536,
    // then 34464.
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 65536)));
    int64_t left = count;
    while (left > 0) {
        const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        left -= n;
    }
    return count;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    const int64_t size = Size();
    // Reading at or past the end gives 0. Seek allows a position beyond the size.
    if (count <= 0 || position_ >= size)
        return 0;
    const int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const auto end = static_cast<size_t>(position_ + count);
    // Writing past the end grows the vector. resize zero-fills any gap between the old size and
    // the position.
    if (end > data_.size())
        data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, int origin)
{
    int64_t target = 0;
    switch (origin) {
    case soBeginning: target = offset; break;
    case soCurrent: target = position_ + offset; break;
    case soEnd: target = Size() + offset; break;
    default: throw EStreamError(Format("Invalid seek origin (%d)", origin));
    }
    // A negative target is clamped to 0. Targets past the end are kept.
    position_ = std::max<int64_t>(target, 0);
    return position_;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    data_.resize(static_cast<size_t>(std::max<int64_t>(newSize, 0)));
    // Truncating below the position moves the position back to the new end.
    position_ = std::min(position_, newSize);
}

}  // namespace quiba

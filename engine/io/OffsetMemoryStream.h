#pragma once
// TOffsetMemoryStream: bytes copied from a file, starting at a given file position,
// and read with the file's own positions. The directory reader reads a central
// directory through it: one read of the whole tail of the archive instead of a
// system call per header, with every offset it records still a file offset.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Stream.h"

namespace quiba {

class TOffsetMemoryStream : public TStream {
public:
    TOffsetMemoryStream(int64_t base, std::vector<uint8_t> bytes) : base_(base), bytes_(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t at = position_ - base_;
        if (count <= 0 || at < 0 || at >= static_cast<int64_t>(bytes_.size()))
            return 0;
        const int64_t n = std::min(count, static_cast<int64_t>(bytes_.size()) - at);
        std::memcpy(buffer, bytes_.data() + at, static_cast<size_t>(n));
        position_ += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, int origin) override
    {
        switch (origin) {
        case soBeginning: position_ = offset; break;
        case soCurrent: position_ += offset; break;
        default: position_ = Size() + offset; break;
        }
        return position_;
    }
    int64_t Size() override { return base_ + static_cast<int64_t>(bytes_.size()); }

private:
    int64_t base_;
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

}  // namespace quiba

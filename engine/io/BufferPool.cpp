#include "io/BufferPool.h"

#include <algorithm>
#include <bit>

namespace quiba {

// The smallest kept buffer that is large enough. Without one, a new buffer's room is
// rounded up to a power of two, so that it fits more of the later requests when it
// comes back.
std::vector<uint8_t> TBufferPool::Take(size_t capacity)
{
    std::vector<uint8_t> buffer;
    {
        std::lock_guard lock(mutex_);
        size_t best = free_.size();
        for (size_t i = 0; i < free_.size(); ++i) {
            if (free_[i].capacity() >= capacity &&
                (best == free_.size() || free_[i].capacity() < free_[best].capacity()))
                best = i;
        }
        if (best < free_.size()) {
            buffer = std::move(free_[best]);
            free_[best] = std::move(free_.back());
            free_.pop_back();
            keptBytes_ -= buffer.capacity();
            buffer.clear();
            return buffer;
        }
    }
    buffer.reserve(std::bit_ceil(std::max(capacity, kSmallest)));
    return buffer;
}

void TBufferPool::Give(std::vector<uint8_t> buffer)
{
    if (buffer.capacity() == 0)
        return;
    std::lock_guard lock(mutex_);
    if (free_.size() >= kKeepCount || keptBytes_ + buffer.capacity() > keepBytes_)
        return;  // freed on return, once the lock is released
    keptBytes_ += buffer.capacity();
    free_.push_back(std::move(buffer));
}

}  // namespace quiba

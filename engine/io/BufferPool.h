#pragma once
// TBufferPool: byte buffers that pass between a run's thread and its workers and are
// used again, so that the memory one entry was decoded into serves the next. Fresh
// memory costs a page fault for every 4 KiB the first time it is touched; for data
// that decodes at the speed of a copy (stored or barely compressible entries) those
// faults cost more than the decoding itself. Safe to use from any thread.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quiba {

class TBufferPool {
public:
    // Buffers given back are kept up to keepBytes of capacity and kKeepCount buffers;
    // beyond that they are freed.
    static constexpr size_t kKeepCount = 256;
    static constexpr size_t kSmallest = 4096;
    explicit TBufferPool(size_t keepBytes) : keepBytes_(keepBytes) {}

    // An empty buffer with room for at least capacity bytes.
    std::vector<uint8_t> Take(size_t capacity);
    void Give(std::vector<uint8_t> buffer);

private:
    const size_t keepBytes_;
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> free_;
    size_t keptBytes_ = 0;
};

}  // namespace quiba

#pragma once
// TReadWindow: reads byte ranges of an open file by offset through a large window of
// its own. A worker that decodes the entries of an archive ahead of the run goes
// through them front to back: one read fills the window with the entries of a quarter
// megabyte, so that in-order entries cost one system call per window rather than a
// seek and a small read each. The reads are positional (pread) on the descriptor, so
// they leave the file offset alone: the run's own stream on the same descriptor keeps
// its place and its read-ahead, and windows of several threads do not meet.

#include <cstddef>
#include <cstdint>
#include <vector>


namespace quiba {

class TReadWindow {
public:
    static constexpr size_t kWindowSize = size_t(256) << 10;

    explicit TReadWindow(int handle) : handle_(handle) {}

    // Copies the count bytes at offset into dest; false when the file does not hold
    // them all or cannot be read.
    bool Read(uint64_t offset, uint8_t* dest, size_t count);

private:
    // Reads up to count bytes at offset straight from the file; the bytes read, or -1
    // on an error.
    int64_t ReadRaw(uint64_t offset, uint8_t* dest, size_t count) const;

    int handle_;
    std::vector<uint8_t> window_;
    uint64_t start_ = 0;  // the archive offset of window_[0]
    size_t filled_ = 0;
};

}  // namespace quiba

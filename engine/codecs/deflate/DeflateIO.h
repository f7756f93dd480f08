#pragma once
// The two routines through which the deflate compressor moves every byte: an input
// routine that reads the file being compressed, and an output routine that writes the
// compressed data. In the archive writer these carry the CRC-32, progress, cancel,
// encryption and volume handling; the compressor knows nothing of them.
//
// Plain memory and stream implementations are given here for tests, tools and
// benchmarks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/Stream.h"

namespace quiba {

// Largest count the compressor ever asks the input routine for.
inline constexpr uint32_t kDeflateMaxRead = 65534;
// A read result that, like 0, means the end of the input.
inline constexpr uint32_t kDeflateEndOfInput = 0xFFFF;

// Reads up to count bytes (1..kDeflateMaxRead) of the file into dest and returns how
// many were delivered; 0 or kDeflateEndOfInput means the input is exhausted. The
// compressed bytes depend on how the input is delivered: the routines here always
// deliver the full count until the input runs out, and the archive writer's routine
// must do the same for the output to be reproducible. Errors are raised.
using TDeflateReadRoutine = std::function<uint32_t(uint8_t* dest, uint32_t count)>;

// Writes count bytes (at least 1) or raises; a short write is never reported back.
// The data may point into the compressor's window, which it still uses as its
// dictionary: the routine must not change it (an encrypting routine encrypts a copy).
using TDeflateWriteRoutine = std::function<void(const uint8_t* data, uint32_t count)>;

// Input from a block of memory the caller keeps alive.
class TMemoryDeflateInput {
public:
    TMemoryDeflateInput(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    uint32_t Read(uint8_t* dest, uint32_t count);
    TDeflateReadRoutine Routine() { return [this](uint8_t* d, uint32_t n) { return Read(d, n); }; }
    size_t Position() const { return pos_; }
    void Rewind() { pos_ = 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Output appended to a byte vector the caller owns; counts the routine's calls.
class TVectorDeflateOutput {
public:
    explicit TVectorDeflateOutput(std::vector<uint8_t>& target) : target_(target) {}

    void Write(const uint8_t* data, uint32_t count);
    TDeflateWriteRoutine Routine()
    {
        return [this](const uint8_t* d, uint32_t n) { Write(d, n); };
    }
    size_t Calls() const { return calls_; }

private:
    std::vector<uint8_t>& target_;
    size_t calls_ = 0;
};

// Reads count bytes of source into dest, repeating short reads, so that the full count
// is delivered until the stream ends; returns how many came. Every input routine that
// reads a stream goes through it: the compressed bytes depend on how the input is
// delivered.
uint32_t ReadFullCount(TStream& source, uint8_t* dest, uint32_t count);

// Input from any engine stream (a file stream, a memory stream), from its current
// position (ReadFullCount).
class TStreamDeflateInput {
public:
    explicit TStreamDeflateInput(TStream& source) : source_(source) {}

    uint32_t Read(uint8_t* dest, uint32_t count);
    TDeflateReadRoutine Routine() { return [this](uint8_t* d, uint32_t n) { return Read(d, n); }; }

private:
    TStream& source_;
};

// Output to any engine stream; a short write raises EWriteError.
class TStreamDeflateOutput {
public:
    explicit TStreamDeflateOutput(TStream& target) : target_(target) {}

    void Write(const uint8_t* data, uint32_t count) { target_.WriteBuffer(data, count); }
    TDeflateWriteRoutine Routine()
    {
        return [this](const uint8_t* d, uint32_t n) { Write(d, n); };
    }

private:
    TStream& target_;
};

}  // namespace quiba

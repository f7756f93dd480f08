#pragma once
// TSpillBuffer: bytes written once and then read back once, in order. They are held in
// memory up to a limit; past it they all move to a temporary file (removed when the
// buffer goes), so that a large result waits on disk rather than in memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Stream.h"

namespace quiba {

class TSpillBuffer {
public:
    // folder: where the temporary file goes (engine path); limit: the most bytes held
    // in memory.
    TSpillBuffer(std::string folder, size_t limit);
    ~TSpillBuffer();
    TSpillBuffer(const TSpillBuffer&) = delete;
    TSpillBuffer& operator=(const TSpillBuffer&) = delete;

    // Raises EStreamError (or its kin) when the temporary file cannot be made or written.
    void Append(const uint8_t* data, size_t n);
    uint64_t Size() const { return size_; }
    bool Spilled() const { return file_ != nullptr; }

    // Reading, after the last Append: the next n bytes (n at most the bytes left); the
    // pointer stays valid until the next call.
    const uint8_t* Next(size_t n);

private:
    void Spill();

    std::string folder_;
    size_t limit_;
    std::vector<uint8_t> memory_;
    std::string tempPath_;
    std::unique_ptr<TStream> file_;
    uint64_t size_ = 0;
    uint64_t readPos_ = 0;
    bool reading_ = false;
    // Reading from the file: [piecePos_, pieceFill_) of memory_ is read ahead.
    static constexpr size_t kReadPiece = size_t(1) << 20;
    size_t piecePos_ = 0;
    size_t pieceFill_ = 0;
};

}  // namespace quiba

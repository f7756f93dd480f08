/*
 * Collects appended bytes in memory_ until they would pass limit_, then moves them to a temporary
 * file where every later byte goes too. Reading through Next starts after the last Append: from
 * memory it hands out pointers into the vector, from the file it reuses memory_ as a read-ahead
 * piece. size_ and readPos_ count the bytes written and handed out in both modes.
 */
#include "io/SpillBuffer.h"

#include <algorithm>

#include "base/ZipExceptions.h"
#include "platform/FileStream.h"
#include "platform/OutputFile.h"
#include "platform/TempName.h"

namespace quiba {

TSpillBuffer::TSpillBuffer(std::string folder, size_t limit) : folder_(std::move(folder)), limit_(limit) {}

TSpillBuffer::~TSpillBuffer()
{
    // The file stream is closed before its path is removed.
    file_.reset();
    if (!tempPath_.empty())
        platform::RemoveFile(tempPath_);
}

void TSpillBuffer::Append(const uint8_t* data, size_t n)
{
    // Spilling happens once, and only when the total would pass the limit: with limit 10 and 8
    // held, appending 3 spills while appending 2 does not.
    if (!file_ && memory_.size() + n > limit_)
        Spill();
    if (file_)
        file_->WriteBuffer(data, static_cast<int64_t>(n));
    else
        memory_.insert(memory_.end(), data, data + n);
    size_ += n;
}

// Everything held so far goes to the file, which takes every later byte too.
void TSpillBuffer::Spill()
{
    tempPath_ = platform::CreateTempFile(folder_);
    if (tempPath_.empty())
        throw EStreamError("Cannot create a temporary file in " + folder_);
    file_ = std::make_unique<platform::TFileStream>(tempPath_, platform::fmOpenReadWrite);
    file_->WriteBuffer(memory_.data(), static_cast<int64_t>(memory_.size()));
    // Swapping with an empty vector releases the capacity, which clear would keep.
    std::vector<uint8_t>().swap(memory_);
}

// From the file the bytes come through a read-ahead piece of memory, as the reader
// takes them in small counts.
const uint8_t* TSpillBuffer::Next(size_t n)
{
    if (!file_) {
        const uint8_t* at = memory_.data() + readPos_;
        readPos_ += n;
        return at;
    }
    if (!reading_) {
        file_->Seek(0, soBeginning);
        memory_.assign(kReadPiece, 0);
        piecePos_ = pieceFill_ = 0;
        reading_ = true;
    }
    if (pieceFill_ - piecePos_ < n) {
        // The unread tail moves to the front, which is why an earlier pointer is valid only until
        // the next call.
        std::copy(memory_.begin() + static_cast<std::ptrdiff_t>(piecePos_),
                  memory_.begin() + static_cast<std::ptrdiff_t>(pieceFill_), memory_.begin());
        pieceFill_ -= piecePos_;
        piecePos_ = 0;
        if (memory_.size() < n)
            memory_.resize(n);
        // The bytes still on disk; with size_ 2,000,000, readPos_ 1,048,570 and 6 bytes kept after
        // the move, 951,424 remain, fewer than the 1,048,570 free, so want is 951,424.
        const uint64_t left = size_ - readPos_ - pieceFill_;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(memory_.size() - pieceFill_, left));
        file_->ReadBuffer(memory_.data() + pieceFill_, static_cast<int64_t>(want));
        pieceFill_ += want;
    }
    const uint8_t* at = memory_.data() + piecePos_;
    piecePos_ += n;
    readPos_ += n;
    return at;
}

}  // namespace quiba

/*
 * Implements the frame's input, bit and output paths on top of the host's primitive calls.
 * BeginEntry must run before each entry because it resets the read state, the bit buffer, the
 * output fill, the produced count and the CRC; the run totals carry across entries. Input goes
 * from RefillInput through ReadBlock and optional decryption to FetchByte, FetchInput or PushByte.
 * Output goes from FlushBytes through EmptyOutput to Sink.
 */
#include "codecs/DecompressFrame.h"

#include <algorithm>
#include <cstring>

#include "format/Crc32.h"
#include "base/ZipExceptions.h"

namespace quiba {

int PercentOf(int64_t done, int64_t total)
{
    if (total <= 0 || done <= 0)
        return 0;
    if (done >= total)
        return 100;
    // done < total, so done * 200 fits in 128 bits without trouble.
    __int128 scaled = static_cast<__int128>(done) * 200 + total;
    // (done * 200 + total) / (total * 2) is done * 100 / total, rounded half up: done 1, total 8
    // gives 208 / 16 = 13.
    return static_cast<int>(scaled / (static_cast<__int128>(total) * 2));
}

TDecompressFrame::TDecompressFrame(TDecompressHost& host)
    : host_(host),
      work_(new uint8_t[kWorkAreaSize]()),
      in_(new uint8_t[kInputBufferSize]()),
      out_(new uint8_t[kOutputBufferSize]())
{
}

TDecompressFrame::~TDecompressFrame() = default;

void TDecompressFrame::BeginEntry(const TEntry& entry)
{
    entry_ = entry;
    inPos_ = inEnd_ = in_.get();
    unread_ = entry.compressedSize;
    lastByte_ = 0;
    // pastEnd_ counts the bytes PushByte fed after the data ran out; resetting it here keeps one
    // entry's damage out of the next entry's ConsumedPastEnd.
    pastEnd_ = 0;
    bitBuf_ = 0;
    bitCount_ = 0;
    outFill_ = 0;
    produced_ = 0;
    crc_ = Crc32Initial;
}

void TDecompressFrame::CheckCancel()
{
    host_.ProcessMessages();
    if (host_.TakeCancelRequest())
        throw EUserCanceled(kUserAbortedOperation);
}

// Reads exactly n bytes, moving on to the next part of a multi-disk set when the
// current one ends.
void TDecompressFrame::ReadBlock(uint8_t* buffer, size_t n)
{
    size_t got = host_.ReadArchive(buffer, n);
    // Each Loaded part continues filling at buffer + got, so one block may span two parts.
    while (got < n) {
        switch (host_.LoadNextPart()) {
        case TDecompressHost::TNextPart::NotMultiDisk:
            throw EFatalUnzipError("Premature end of file reached");
        case TDecompressHost::TNextPart::NoStream:
            throw EUserCanceled(kUserAbortedOperation);
        case TDecompressHost::TNextPart::Loaded:
            break;
        }
        got += host_.ReadArchive(buffer + got, n - got);
    }
}

// Reads the next input block; false when the entry's data is used up.
bool TDecompressFrame::RefillInput()
{
    if (unread_ == 0)
        return false;
    CheckCancel();
    size_t n = static_cast<size_t>(std::min<uint64_t>(kBlockSize, unread_));
    unread_ -= n;
    ReadBlock(in_.get(), n);
    // Each block is decrypted once, right after it is read, so the cipher's state advances in data
    // order.
    if (entry_.decryptInput)
        host_.Decrypt(in_.get(), n);
    inPos_ = in_.get();
    inEnd_ = inPos_ + n;
    return true;
}

bool TDecompressFrame::FetchByte(uint8_t& byte)
{
    if (inPos_ == inEnd_ && !RefillInput())
        return false;
    byte = lastByte_ = *inPos_++;
    return true;
}

std::span<const uint8_t> TDecompressFrame::FetchInput()
{
    if (inPos_ == inEnd_ && !RefillInput())
        return {};
    const std::span<const uint8_t> piece(inPos_, inEnd_);
    inPos_ = inEnd_;
    lastByte_ = piece.back();
    return piece;
}

void TDecompressFrame::DrainInput()
{
    inPos_ = inEnd_;
    while (RefillInput())
        inPos_ = inEnd_;
}

void TDecompressFrame::PushByte()
{
    uint8_t b;
    if (!FetchByte(b))
        ++pastEnd_;
    // When the fetch fails, lastByte_ keeps its value, so the last real byte (or 0 at a fresh
    // entry) is repeated into the buffer.
    bitBuf_ |= static_cast<uint64_t>(lastByte_) << bitCount_;
    bitCount_ += 8;
}

void TDecompressFrame::FlushBytes(const uint8_t* data, size_t n)
{
    while (n > 0) {
        // With 30000 bytes buffered and 5000 to add, 2768 bytes fill the block, the full block is
        // sunk, and the other 2232 start a new one.
        size_t piece = std::min(n, kBlockSize - outFill_);
        std::memcpy(out_.get() + outFill_, data, piece);
        outFill_ += piece;
        data += piece;
        n -= piece;
        if (outFill_ == kBlockSize)
            EmptyOutput();
    }
}

void TDecompressFrame::EmptyOutput()
{
    if (outFill_ == 0)
        return;
    size_t n = outFill_;
    // outFill_ is cleared before Sink runs, so if Sink throws, a later EmptyOutput does not hand
    // over the same bytes again.
    outFill_ = 0;
    Sink(out_.get(), n);
}

void TDecompressFrame::Sink(uint8_t* data, size_t n)
{
    if (n == 0)
        return;
    if (entry_.decryptOutput)
        host_.Decrypt(data, n);
    // The guard counts everything produced for the entry, also when only testing, so
    // that damaged data that decodes without end is stopped at the stored size.
    if (entry_.uncompressedSize < 0 ||
        produced_ + n > static_cast<uint64_t>(entry_.uncompressedSize))
        throw EBiggerThanUncompressed("File is larger than uncompressed size!");
    if (host_.WriteOutput(data, n) != n)
        throw ECantWriteUCF("Cant write uncompressed file");
    crc_ = Crc32Update(crc_, data, n);
    produced_ += n;
    host_.FilePercentDone(PercentOf(static_cast<int64_t>(produced_), entry_.uncompressedSize));
    runDone_ += static_cast<int64_t>(n);
    host_.TotalPercentDone(PercentOf(runDone_, runTotal_));
}

void TDecompressFrame::CopyStored()
{
    while (unread_ > 0) {
        CheckCancel();
        size_t n = static_cast<size_t>(std::min<uint64_t>(kBlockSize, unread_));
        unread_ -= n;
        // Stored data bypasses the input buffer, so decryption of an encrypted stored entry
        // happens in Sink through decryptOutput.
        ReadBlock(out_.get(), n);
        outFill_ = n;
        EmptyOutput();
    }
}

}  // namespace quiba

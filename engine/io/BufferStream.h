#pragma once
// TS_BufferStream: a read-ahead / write-behind buffer in front of any stream. Every
// archive and output file of the engine passes through one, so that the record readers
// can take a few bytes at a time without a system call each.
//
// State machine (the invariant each operation restores):
//   idle     the buffer is empty; the wrapped stream stands at the logical position.
//   reading  buffer_[0, end_) was read ahead; cur_ is the next unread byte. The logical
//            position is the wrapped position minus (end_ - cur_).
//   writing  buffer_[0, cur_) waits to be written at the wrapped position. The logical
//            position is the wrapped position plus cur_.
// Switching between reading and writing goes through idle, so a write after a read
// lands at the logical position and a read after a write sees the written bytes.
//
// A read or write of a buffer or more that finds the buffer empty passes straight
// through (one call of the wrapped stream, no copy), unless OnFill or OnFlush watch
// the buffer's traffic.
//
// The wrapped stream is not owned. Reads and writes never raise by themselves: a short
// fill ends a read, a short flush ends a write, and errors of the wrapped stream pass
// through. Bytes a short flush could not write stay pending (they are never dropped);
// Flush() tells whether everything reached the wrapped stream, and callers that must
// know should call it before destroying the stream: the destructor flushes too, but a
// destructor cannot report a failure.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/Stream.h"

namespace quiba {

class TS_BufferStream : public TStream {
public:
    static constexpr int DefaultBufferSize = 8192;
    enum State : int { bsIdle = 0, bsReading = 1, bsWriting = 2 };

    explicit TS_BufferStream(TStream& stream, int bufferSize = DefaultBufferSize);
    ~TS_BufferStream() override;
    TS_BufferStream(const TS_BufferStream&) = delete;
    TS_BufferStream& operator=(const TS_BufferStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Origin 2 counts back from the logical end by the absolute offset, so -22 and 22
    // both land 22 bytes before the end. Raises Exception for another origin and when
    // pending bytes cannot be written before moving.
    int64_t Seek(int64_t offset, int origin) override;
    // The wrapped stream's size, extended by pending bytes written past its end.
    int64_t Size() override;
    void SetSize(int64_t newSize) override;
    int Handle() const override { return stream_->Handle(); }

    // Refills the buffer by one read of up to the buffer size; returns the bytes read.
    virtual int64_t Fill();
    // Writes the pending bytes; false when fewer were written (the rest stay pending).
    virtual bool Flush();
    // Steps back one byte and stores b there; raises EStreamError at the buffer start.
    void PutBack(uint8_t b);

    int BufferSize() const { return bufferSize_; }
    State BufferState() const { return state_; }
    bool Written() const { return written_; }
    TStream& WrappedStream() const { return *stream_; }

    // After the last write, ask the operating system to put the file on the device.
    bool FlushOnDestroy = false;
    // Raised after every fill and every flush.
    std::function<void(TS_BufferStream&)> OnFill;
    std::function<void(TS_BufferStream&)> OnFlush;

protected:
    int64_t LogicalPosition();
    // Returns the wrapped stream to the logical position and empties the buffer.
    void DropReadAhead();

    uint8_t* Buffer() { return buffer_.get(); }

private:
    int64_t ReadDirect(uint8_t* out, int64_t count);
    TStream* stream_;
    int bufferSize_;
    std::unique_ptr<uint8_t[]> buffer_;
    int end_ = 0;  // reading: bytes in the buffer
    int cur_ = 0;  // reading: next unread byte; writing: bytes pending
    State state_ = bsIdle;
    bool written_ = false;
};

}  // namespace quiba

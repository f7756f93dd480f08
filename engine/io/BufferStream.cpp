#include "io/BufferStream.h"

#include <algorithm>
#include <cstring>

#include "base/Exception.h"
#include "base/Format.h"
#include "platform/FileStream.h"

namespace quiba {
namespace {

// The three messages carry a leading control character whose code is the length of
// the visible text (the form the engine's message table stores them in).
constexpr const char* kSeekError = "\x0A" "Seek error";
constexpr const char* kInvalidOrigin = "\x18" "Invalid seek origin (%d)";
constexpr const char* kPutbackOverflow = "\x10" "Putback overflow";

}  // namespace

TS_BufferStream::TS_BufferStream(TStream& stream, int bufferSize)
    : stream_(&stream), bufferSize_(std::max(bufferSize, 1)), buffer_(new uint8_t[static_cast<size_t>(bufferSize_)])
{
}

TS_BufferStream::~TS_BufferStream()
{
    try {
        if (state_ == bsWriting)
            TS_BufferStream::Flush();
        if (FlushOnDestroy && written_ && stream_->Handle() >= 0)
            platform::FlushFileToDisk(stream_->Handle());
    } catch (...) {
        // A destructor cannot report; callers that must know call Flush() first.
    }
}

int64_t TS_BufferStream::Fill()
{
    const int64_t n = stream_->Read(buffer_.get(), bufferSize_);
    end_ = static_cast<int>(std::max<int64_t>(n, 0));
    cur_ = 0;
    state_ = end_ > 0 ? bsReading : bsIdle;
    if (OnFill)
        OnFill(*this);
    return end_;
}

bool TS_BufferStream::Flush()
{
    if (state_ != bsWriting || cur_ == 0) {
        state_ = state_ == bsWriting ? bsIdle : state_;
        return true;
    }
    const int64_t pending = cur_;
    const int64_t n = std::clamp<int64_t>(stream_->Write(buffer_.get(), pending), 0, pending);
    if (n < pending)
        std::memmove(buffer_.get(), buffer_.get() + n, static_cast<size_t>(pending - n));
    cur_ = static_cast<int>(pending - n);
    end_ = 0;
    state_ = cur_ > 0 ? bsWriting : bsIdle;
    if (OnFlush)
        OnFlush(*this);
    return n == pending;
}

int64_t TS_BufferStream::Read(void* buffer, int64_t count)
{
    if (state_ == bsWriting && !Flush())
        return 0;  // pending bytes could not be written; reading past them would lie
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (state_ != bsReading || cur_ >= end_) {
            // The rest fills a buffer or more: it is read straight into place, in one
            // call rather than one per buffer, and with no copy.
            if (count - done >= bufferSize_ && !OnFill) {
                const int64_t n = ReadDirect(out + done, count - done);
                if (n <= 0)
                    break;
                done += n;
                continue;
            }
            if (Fill() == 0)
                break;
        }
        const int64_t n = std::min<int64_t>(count - done, end_ - cur_);
        std::memcpy(out + done, buffer_.get() + cur_, static_cast<size_t>(n));
        cur_ += static_cast<int>(n);
        done += n;
    }
    return done;
}

// Reads into the caller's memory past an empty buffer, which stays empty: the wrapped
// stream then stands at the logical position (idle).
int64_t TS_BufferStream::ReadDirect(uint8_t* out, int64_t count)
{
    cur_ = end_ = 0;
    state_ = bsIdle;
    return stream_->Read(out, count);
}

void TS_BufferStream::DropReadAhead()
{
    if (state_ == bsReading && end_ > cur_)
        stream_->Seek(-static_cast<int64_t>(end_ - cur_), soCurrent);
    if (state_ == bsReading)
        state_ = bsIdle;
    if (state_ == bsIdle)
        cur_ = end_ = 0;
}

int64_t TS_BufferStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    DropReadAhead();
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // A buffer left full by an earlier short flush must drain first.
        if (cur_ == bufferSize_ && !Flush())
            break;
        // Nothing waits and the rest fills a buffer or more: it goes straight to the
        // wrapped stream in one call instead of buffer-sized pieces copied first.
        if (cur_ == 0 && count - done >= bufferSize_ && !OnFlush) {
            const int64_t want = count - done;
            const int64_t n = std::clamp<int64_t>(stream_->Write(in + done, want), 0, want);
            done += n;
            if (n > 0)
                written_ = true;
            if (n < want)
                break;  // a short write ends the write, as a short flush does
            continue;
        }
        const int64_t n = std::min<int64_t>(count - done, bufferSize_ - cur_);
        std::memcpy(buffer_.get() + cur_, in + done, static_cast<size_t>(n));
        cur_ += static_cast<int>(n);
        done += n;
        state_ = bsWriting;
        written_ = true;
        if (cur_ == bufferSize_ && !Flush())
            break;
    }
    return done;
}

int64_t TS_BufferStream::LogicalPosition()
{
    const int64_t wrapped = stream_->Seek(0, soCurrent);
    switch (state_) {
    case bsReading: return wrapped - (end_ - cur_);
    case bsWriting: return wrapped + cur_;
    default: return wrapped;
    }
}

int64_t TS_BufferStream::Seek(int64_t offset, int origin)
{
    const int64_t logical = LogicalPosition();
    int64_t target = 0;
    switch (origin) {
    case soBeginning: target = offset; break;
    case soCurrent: target = logical + offset; break;
    case soEnd: target = std::max(stream_->Size(), logical) - (offset < 0 ? -offset : offset); break;
    default: throw Exception(Format(kInvalidOrigin, origin));
    }
    if (target == logical)
        return logical;
    // A target inside the bytes already read ahead only moves the cursor: the writer's
    // raw copies hop over names and headers this way without reading them again.
    if (state_ == bsReading) {
        const int64_t bufferStart = logical - cur_;
        if (target >= bufferStart && target <= bufferStart + end_) {
            cur_ = static_cast<int>(target - bufferStart);
            return target;
        }
    }
    if (state_ == bsWriting && !Flush())
        throw Exception(kSeekError);
    const int64_t result = stream_->Seek(target, soBeginning);
    state_ = bsIdle;
    cur_ = end_ = 0;
    return result;
}

int64_t TS_BufferStream::Size()
{
    const int64_t wrapped = stream_->Size();
    if (state_ != bsWriting)
        return wrapped;
    return std::max(wrapped, stream_->Seek(0, soCurrent) + cur_);
}

void TS_BufferStream::SetSize(int64_t newSize)
{
    if (state_ == bsWriting && !Flush())
        throw EWriteError("Stream write error");
    DropReadAhead();
    stream_->SetSize(newSize);
}

void TS_BufferStream::PutBack(uint8_t b)
{
    if (cur_ == 0)
        throw EStreamError(kPutbackOverflow);
    --cur_;
    buffer_[static_cast<size_t>(cur_)] = b;
}

}  // namespace quiba

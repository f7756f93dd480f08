#pragma once
// The abstract stream every engine reader and writer works through, and an in-memory
// stream. Positions and sizes are 64-bit; origins are 0 (start), 1 (current), 2 (end).

#include <cstdint>
#include <vector>

namespace quiba {

enum SeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;

    // Read up to count bytes; returns how many were read (fewer only at the end of the data).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Write up to count bytes; returns how many were accepted.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Move to a new position and return it.
    virtual int64_t Seek(int64_t offset, int origin) = 0;

    virtual int64_t Size();
    // Truncate or extend; streams that cannot raise EStreamError.
    virtual void SetSize(int64_t newSize);

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }

    // Reads until count bytes arrived or the data ended; returns how many arrived.
    int64_t ReadUpTo(void* buffer, int64_t count);
    // All-or-nothing variants: raise EReadError / EWriteError on a short transfer.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes (all remaining bytes from the start when count is 0) from source.
    int64_t CopyFrom(TStream& source, int64_t count);

    // Operating-system file descriptor when the stream is backed by one, else -1.
    virtual int Handle() const { return -1; }
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t newSize) override;

    const std::vector<uint8_t>& Bytes() const { return data_; }
    std::vector<uint8_t>& Bytes() { return data_; }

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};

}  // namespace quiba

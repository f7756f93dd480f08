#pragma once
// TLFNFileStream: a buffered stream over a file it opens and owns.

#include <memory>
#include <string>

#include "io/BufferStream.h"
#include "platform/FileStream.h"

namespace quiba {

namespace detail {
// Holds the file so that it is opened before the buffer and closed after the buffer's
// destructor has written the pending bytes.
struct LFNFileHolder {
    LFNFileHolder(const std::string& fileName, uint32_t mode)
        : File(std::make_unique<platform::TFileStream>(fileName, mode))
    {
    }
    std::unique_ptr<platform::TFileStream> File;
};
}  // namespace detail

class TLFNFileStream : private detail::LFNFileHolder, public TS_BufferStream {
public:
    // Raises EFOpenError when the file cannot be opened. A flush to the device on
    // destruction happens only when requested and the mode writes.
    TLFNFileStream(const std::string& fileName, int bufferSize, bool flushOnClose, uint32_t mode);

    // The operating-system file descriptor (to read or set the file's date).
    int Handle() const override { return File->Handle(); }
    platform::TFileStream& FileStream() { return *File; }
    const std::string& FileName() const { return File->FileName(); }
};

}  // namespace quiba

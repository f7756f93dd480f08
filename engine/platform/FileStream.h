#pragma once
// TFileStream: a file opened by name and reached through its POSIX file descriptor.
//
// Open modes follow the engine's needs:
//   fmOpenRead | fmShareDenyWrite  an archive opened for reading. POSIX has no share
//                                  modes: "others denied writing" is advisory only (a
//                                  shared flock is taken, which keeps out only writers
//                                  that ask for an exclusive flock themselves).
//   fmOpenRead                     the next disk of a multi-disk set.
//   fmOpenWrite / fmOpenReadWrite  an existing file opened for (reading and) writing.
//   fmCreate                       a new or truncated file, opened for reading and
//                                  writing.
// A file that cannot be opened raises EFOpenError naming the file and the reason.
// Paths are engine paths (see NativePath.h).

#include <cstdint>
#include <string>

#include "base/Stream.h"

namespace quiba::platform {

enum TFileMode : uint32_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareDenyWrite = 0x0020,
    // With fmOpenRead, reading ahead of need without side effects: only a regular file
    // opens (a pipe or device raises EFOpenError at once rather than waiting for a
    // writer), and reading it leaves its access time as it was (O_NOATIME), so a file
    // whose access time reading would change (one of another user) is refused too.
    fmQuietRead = 0x0040,
    fmCreate = 0xFF00,
};

// True when the mode lets the file be written.
bool ModeWrites(uint32_t mode);

class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, uint32_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // A read error of the device raises EReadError; the end of the file gives a short count.
    int64_t Read(void* buffer, int64_t count) override;
    // A full device gives a short count; other errors raise EWriteError.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;
    int Handle() const override { return fd_; }

    const std::string& FileName() const { return fileName_; }
    uint32_t Mode() const { return mode_; }

private:
    std::string fileName_;
    uint32_t mode_;
    int fd_ = -1;
    // The file offset as this stream last left it (-1: not known), so that asking for
    // the position, or seeking to where the stream already is, costs no system call.
    // Handle() users only sync or stat the file; they never move its offset.
    int64_t position_ = -1;
};

// Reads up to count bytes at offset without moving the descriptor's file offset, so
// that a stream on the same descriptor keeps its place. Returns the bytes read (short
// only at the end of the file), or -1 on a read error.
int64_t ReadAt(int handle, int64_t offset, void* buffer, int64_t count);

// Asks the operating system to write the file's buffers to the device. False on failure.
bool FlushFileToDisk(int handle);

}  // namespace quiba::platform

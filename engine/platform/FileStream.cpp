/*
 * Wraps a POSIX descriptor as a TStream: the constructor turns the engine's open mode into open
 * flags and refuses directories, and for quiet reads anything not a regular file. Read and Write
 * loop over short transfers and interrupted calls, and together with Seek keep position_ in step
 * with the descriptor's offset, setting it to -1 whenever an error leaves the offset unknown.
 */
#include "platform/FileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Exception.h"
#include "base/Format.h"
#include "platform/NativePath.h"

namespace quiba::platform {

bool ModeWrites(uint32_t mode)
{
    // fmCreate is tested on its own because its low two bits are 0, the same as fmOpenRead.
    return mode == fmCreate || (mode & 0x3) == fmOpenWrite || (mode & 0x3) == fmOpenReadWrite;
}

TFileStream::TFileStream(const std::string& fileName, uint32_t mode) : fileName_(fileName), mode_(mode)
{
    const std::string native = ToNativePath(fileName);
    int flags = O_CLOEXEC;
    if (mode == fmCreate)
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    else if ((mode & 0x3) == fmOpenWrite)
        flags |= O_WRONLY;
    else if ((mode & 0x3) == fmOpenReadWrite)
        flags |= O_RDWR;
    else
        flags |= O_RDONLY;
    const bool quiet = mode != fmCreate && (mode & fmQuietRead) != 0;
    // O_NONBLOCK lets opening a FIFO return at once instead of waiting for a writer; the check
    // below then rejects it as not a regular file.
    if (quiet)
        flags |= O_NOATIME | O_NONBLOCK;
    // open is retried when a signal interrupts it; 0666 is the permission of a new file before the
    // umask applies.
    do
        fd_ = ::open(native.c_str(), flags, 0666);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) {
        struct stat st {};
        // Opening a directory read-only succeeds on POSIX; it is not a file.
        if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            errno = EISDIR;
        } else if (quiet && !S_ISREG(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            errno = EINVAL;
        }
    }
    if (fd_ < 0) {
        const char* verb = mode == fmCreate ? "create" : "open";
        throw EFOpenError(Format("Cannot %s file \"%s\". %s", verb, fileName.c_str(), std::strerror(errno)));
    }
    if (mode != fmCreate && (mode & fmShareDenyWrite) != 0)
        ::flock(fd_, LOCK_SH | LOCK_NB);  // advisory; failure to lock is not an error
    position_ = 0;
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, out + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // The offset after a failed read is unknown, so the next Seek has to ask the kernel
        // instead of trusting position_.
        if (n < 0)
            position_ = -1;
        if (n < 0)
            throw EReadError(Format("Read error on \"%s\". %s", fileName_.c_str(), std::strerror(errno)));
        // Zero bytes means end of file and the count returned is short: asking 100 bytes of a file
        // with 40 left gives 40.
        if (n == 0)
            break;
        done += n;
    }
    if (position_ >= 0)
        position_ += done;
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, in + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
            break;  // the device is full: the caller sees the short count
        if (n < 0)
            position_ = -1;
        if (n < 0)
            throw EWriteError(Format("Write error on \"%s\". %s", fileName_.c_str(), std::strerror(errno)));
        if (n == 0)
            break;
        done += n;
    }
    // After a short write on a full device the offset moved by the bytes written, which position_
    // follows.
    if (position_ >= 0)
        position_ += done;
    return done;
}

int64_t TFileStream::Seek(int64_t offset, int origin)
{
    // Example: after reading 512 bytes from the start, Seek(512, soBeginning) and Seek(0,
    // soCurrent) both return 512 without lseek.
    if (position_ >= 0 && ((origin == soCurrent && offset == 0) || (origin == soBeginning && offset == position_)))
        return position_;
    int whence = SEEK_SET;
    switch (origin) {
    case soBeginning: whence = SEEK_SET; break;
    case soCurrent: whence = SEEK_CUR; break;
    case soEnd: whence = SEEK_END; break;
    default: throw EStreamError(Format("Invalid seek origin (%d)", origin));
    }
    const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (result < 0) {
        position_ = -1;
        throw EStreamError(Format("Seek error on \"%s\". %s", fileName_.c_str(), std::strerror(errno)));
    }
    position_ = static_cast<int64_t>(result);
    return position_;
}

// The size is asked of the file each time, so bytes just written through this stream are counted.
int64_t TFileStream::Size()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw EStreamError(Format("Cannot read the size of \"%s\". %s", fileName_.c_str(), std::strerror(errno)));
    return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize)
{
    // ftruncate leaves the descriptor's offset where it was, so position_ stays valid; a negative
    // size is refused before any call.
    if (newSize < 0 || ::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(Format("Cannot set the size of \"%s\". %s", fileName_.c_str(),
                                  newSize < 0 ? "Negative size" : std::strerror(errno)));
}

int64_t ReadAt(int handle, int64_t offset, void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // pread takes its offset per call, so each pass reads at offset plus the bytes done and
        // the shared descriptor offset is never moved.
        const ssize_t n = ::pread(handle, out + done, static_cast<size_t>(count - done),
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool FlushFileToDisk(int handle)
{
    return handle >= 0 && ::fsync(handle) == 0;
}

}  // namespace quiba::platform

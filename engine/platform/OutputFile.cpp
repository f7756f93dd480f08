/*
 * Reports what an engine path itself is, removes files and links, and writes new files through a
 * raw descriptor. Each call first converts its engine path with ToNativePath. TNewFileStream keeps
 * the engine path only for its error messages and closes its descriptor when destroyed.
 */
#include "platform/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Exception.h"
#include "base/Format.h"
#include "platform/NativePath.h"

namespace quiba::platform {

TPathKind PathKind(const std::string& path)
{
    struct stat st {};
    // An empty path, or one lstat cannot examine, counts as nothing there.
    if (path.empty() || ::lstat(ToNativePath(path).c_str(), &st) != 0)
        return TPathKind::None;
    if (S_ISLNK(st.st_mode))
        return TPathKind::SymLink;
    if (S_ISDIR(st.st_mode))
        return TPathKind::Directory;
    return S_ISREG(st.st_mode) ? TPathKind::File : TPathKind::Other;
}

bool RemoveFile(const std::string& path)
{
    return !path.empty() && ::unlink(ToNativePath(path).c_str()) == 0;
}

TNewFileStream::TNewFileStream(const std::string& path, TCreation creation) : path_(path)
{
    const std::string native = ToNativePath(path);
    // O_NOFOLLOW: a symbolic link at the target makes the open fail (ELOOP) rather
    // than truncate whatever the link names. O_EXCL fails on anything at the path,
    // links included.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (creation == OnlyNew ? O_EXCL : O_TRUNC);
    // The open is retried when a signal interrupts it; the 0666 mode is reduced by the process
    // umask.
    do
        fd_ = ::open(native.c_str(), flags, 0666);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        throw EFOpenError(Format("Cannot create file \"%s\". %s", path.c_str(), std::strerror(errno)));
}

TNewFileStream::~TNewFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t TNewFileStream::Read(void*, int64_t)
{
    return 0;  // opened for writing only
}

int64_t TNewFileStream::Write(const void* buffer, int64_t count)
{
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, in + done, static_cast<size_t>(count - done));
        // An interrupted write is tried again, and a partial write continues from where it
        // stopped.
        if (n < 0 && errno == EINTR)
            continue;
        // Running out of space, quota or file size ends the loop with the bytes written so far, so
        // the caller gets a short count rather than an exception.
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
            break;
        if (n < 0)
            throw EWriteError(Format("Write error on \"%s\". %s", path_.c_str(), std::strerror(errno)));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t TNewFileStream::Seek(int64_t offset, int origin)
{
    // Origin 0 counts from the start, 1 from the current position, and any other value from the
    // end.
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (at < 0)
        throw EStreamError(Format("Seek error on \"%s\". %s", path_.c_str(), std::strerror(errno)));
    return at;
}

}  // namespace quiba::platform

/*
 * Reads and changes Unix metadata through the POSIX stat, readlink, symlink, rename, utimensat and
 * chmod families. Each call takes either an engine path, converted by ToNativePath, or an open
 * descriptor, and reports failure as nullopt or false.
 */
#include "platform/UnixMetadata.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/NativePath.h"

namespace quiba::platform {

std::optional<TUnixMetadata> GetUnixMetadata(const std::string& path, bool followLinks)
{
    const std::string native = ToNativePath(path);
    struct stat st {};
    // stat reports what a link leads to and fails on a dangling link; lstat reports the link
    // itself.
    if ((followLinks ? ::stat(native.c_str(), &st) : ::lstat(native.c_str(), &st)) != 0)
        return std::nullopt;
    return TUnixMetadata{static_cast<uint32_t>(st.st_mode), static_cast<int64_t>(st.st_mtime),
                         static_cast<int64_t>(st.st_atime)};
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(ToNativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::string> ReadSymbolicLink(const std::string& path)
{
    const std::string native = ToNativePath(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt;
    // The size lstat tells may be 0 (some file systems) or stale: grow until it fits.
    std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    for (;;) {
        const ssize_t length = ::readlink(native.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return std::nullopt;
        // readlink silently cuts the text at the buffer's size, so a result that fills the buffer
        // is read again into one twice as large; with a reported size of 0 the first buffer is 256
        // bytes.
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

bool MakeSymbolicLink(const std::string& target, const std::string& path)
{
    return ::symlink(target.c_str(), ToNativePath(path).c_str()) == 0;
}

bool ReplaceBySymbolicLink(const std::string& target, const std::string& path)
{
    const std::string native = ToNativePath(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary link sits beside the target. The process ID and attempt number keep names
        // apart, and up to 100 names already taken are skipped.
        const std::string temporary = native + ".QVZ" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::symlink(target.c_str(), temporary.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // rename replaces the file at path in one step; when it fails, the temporary link is
        // removed and the file stays.
        if (::rename(temporary.c_str(), native.c_str()) == 0)
            return true;
        ::unlink(temporary.c_str());
        return false;
    }
    return false;
}

bool SetModifiedTime(const std::string& path, int64_t seconds)
{
    struct timespec times[2] = {};
    // Slot 0 is the access time, left alone by UTIME_OMIT; slot 1 sets the modification time with
    // zero nanoseconds.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    return ::utimensat(AT_FDCWD, ToNativePath(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool SetModifiedTime(int handle, int64_t seconds)
{
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    return handle >= 0 && ::futimens(handle, times) == 0;
}

uint32_t PermissionBitsToApply(uint32_t mode, bool keepSpecial)
{
    // A stored mode of 0104755 gives 0755, or 04755 with keepSpecial; the file type bits are
    // always dropped.
    return mode & (keepSpecial ? 07777u : 0777u);
}

bool ApplyPermissionBits(const std::string& path, uint32_t bits)
{
    return ::chmod(ToNativePath(path).c_str(), static_cast<mode_t>(bits & 07777)) == 0;
}

bool ApplyPermissionBits(int handle, uint32_t bits)
{
    return handle >= 0 && ::fchmod(handle, static_cast<mode_t>(bits & 07777)) == 0;
}

}  // namespace quiba::platform

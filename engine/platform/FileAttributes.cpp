/*
 * Maps POSIX stat results onto MS-DOS attribute bits and modification dates and back. Reading
 * takes read-only from the absence of every write bit, hidden from a leading dot of the last path
 * component, and directory or archive from the file type; writing changes only the write bits and
 * the modification time. Path versions convert the engine path with ToNativePath first; handle
 * versions act on an open descriptor.
 */
#include "platform/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/NativePath.h"

namespace quiba::platform {
namespace {

std::string BaseName(const std::string& native)
{
    // Trailing slashes are dropped but a lone "/" is kept: "/a/b/" gives "b", and "/" stays "/".
    std::string trimmed = native;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool SetTimes(const std::string& native, int handle, std::time_t seconds)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // leave the access time alone
    times[1].tv_sec = seconds;
    times[1].tv_nsec = 0;
    // With a handle the open file's time is set; otherwise the path is used, following a symbolic
    // link since no flag is given.
    if (handle >= 0)
        return ::futimens(handle, times) == 0;
    return ::utimensat(AT_FDCWD, native.c_str(), times, 0) == 0;
}

// The permission bits of a file of mode current with the read-only attribute as
// attributes say: read-only takes every write bit away; writable gives the owner's
// back to a file that had none.
mode_t ModeWithAttributes(mode_t current, uint32_t attributes)
{
    // Example: 0755 with faReadOnly gives 0555; 0444 without it gives 0644; 0640 without it stays
    // 0640 because a write bit is already there. Bits above 0777 are kept as they are.
    mode_t mode = current & 07777;
    if (attributes & faReadOnly)
        mode &= ~static_cast<mode_t>(0222);
    else if ((mode & 0222) == 0)
        mode |= S_IWUSR;
    return mode;
}

}  // namespace

std::optional<uint32_t> GetFileAttributes(const std::string& path)
{
    const std::string native = ToNativePath(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0)
        return std::nullopt;
    uint32_t attributes = 0;
    if ((st.st_mode & 0222) == 0)
        attributes |= faReadOnly;
    const std::string name = BaseName(native);
    // "." is too short and ".." is excluded, so ".profile" counts as hidden but the parent link
    // does not.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= faHidden;
    // Anything not a directory, special files included, gets faArchive.
    attributes |= S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    return attributes;
}

TFileInfo GetFileInfo(const std::string& path)
{
    struct stat st {};
    if (::stat(ToNativePath(path).c_str(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return {TFileKind::Directory, 0};
    if (!S_ISREG(st.st_mode))
        return {TFileKind::Special, 0};
    return {TFileKind::Regular, static_cast<uint64_t>(st.st_size)};
}

bool SetFileAttributes(const std::string& path, uint32_t attributes)
{
    const std::string native = ToNativePath(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0)
        return false;
    const mode_t mode = ModeWithAttributes(st.st_mode, attributes);
    // chmod is called only when the bits would change, so a file already as asked counts as
    // success without a system call.
    return mode == (st.st_mode & 07777) || ::chmod(native.c_str(), mode) == 0;
}

bool SetFileAttributes(int handle, uint32_t attributes)
{
    struct stat st {};
    if (handle < 0 || ::fstat(handle, &st) != 0)
        return false;
    const mode_t mode = ModeWithAttributes(st.st_mode, attributes);
    return mode == (st.st_mode & 07777) || ::fchmod(handle, mode) == 0;
}

bool ApplyUnixMode(const std::string& path, uint32_t mode)
{
    return ::chmod(ToNativePath(path).c_str(), static_cast<mode_t>(mode & 0777)) == 0;
}

std::optional<uint32_t> GetFileDosDateTime(const std::string& path)
{
    struct stat st {};
    if (::stat(ToNativePath(path).c_str(), &st) != 0)
        return std::nullopt;
    return UnixTimeToDosDateTime(st.st_mtime);
}

std::optional<uint32_t> GetFileDosDateTime(int handle)
{
    struct stat st {};
    if (handle < 0 || ::fstat(handle, &st) != 0)
        return std::nullopt;
    return UnixTimeToDosDateTime(st.st_mtime);
}

bool SetFileDosDateTime(const std::string& path, uint32_t dosDateTime)
{
    return SetTimes(ToNativePath(path), -1, DosDateTimeToUnixTime(dosDateTime));
}

bool SetFileDosDateTime(int handle, uint32_t dosDateTime)
{
    // An empty path is passed because SetTimes uses only the handle when it is not negative.
    return handle >= 0 && SetTimes({}, handle, DosDateTimeToUnixTime(dosDateTime));
}

std::optional<TDateTime> GetFileDateTime(const std::string& path)
{
    struct stat st {};
    if (::stat(ToNativePath(path).c_str(), &st) != 0)
        return std::nullopt;
    return UnixTimeToDateTime(st.st_mtime);
}

bool SetFileDateTime(const std::string& path, TDateTime value)
{
    return SetTimes(ToNativePath(path), -1, DateTimeToUnixTime(value));
}

}  // namespace quiba::platform

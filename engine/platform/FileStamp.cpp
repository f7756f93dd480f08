/*
 * Builds a TFileStamp from one stat call, on an open descriptor or on a path, copying device,
 * inode, size and the modification time to the nanosecond; a negative handle, an empty path or a
 * failed stat gives nullopt.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>

namespace quiba::platform {

namespace {

TFileStamp StampOf(const struct stat& info)
{
    return TFileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                      static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                      static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<TFileStamp> GetFileStamp(int handle)
{
    if (handle < 0)
        return std::nullopt;
    struct stat info {};
    if (fstat(handle, &info) != 0)
        return std::nullopt;
    return StampOf(info);
}

std::optional<TFileStamp> GetFileStampOfPath(const std::string& path)
{
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return StampOf(info);
}

}  // namespace quiba::platform

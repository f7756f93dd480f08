#include "FileStamp.h"

#include <sys/stat.h>

namespace quiba::platform {

std::optional<TFileStamp> GetFileStamp(int handle)
{
    if (handle < 0)
        return std::nullopt;
    struct stat info {};
    if (fstat(handle, &info) != 0)
        return std::nullopt;
    return TFileStamp{static_cast<int64_t>(info.st_mtim.tv_sec), static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace quiba::platform

#pragma once
// What identifies one state of a file on disk: which file it is (device and inode),
// its size and its modification time to the nanosecond, so that an archive rewritten
// in place by another program, even within the same second, or replaced by a new file
// renamed over it, is noticed.

#include <cstdint>
#include <optional>
#include <string>

namespace quiba::platform {

struct TFileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t Seconds = 0;
    int64_t Nanoseconds = 0;
    bool operator==(const TFileStamp&) const = default;
};

// nullopt for a stream without a file descriptor or when the file cannot be examined.
std::optional<TFileStamp> GetFileStamp(int handle);
// The stamp of whatever file the path names now; nullopt when there is none.
std::optional<TFileStamp> GetFileStampOfPath(const std::string& path);

}  // namespace quiba::platform

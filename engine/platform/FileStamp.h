#pragma once
// The modification time of an open file, to the nanosecond, so that an archive
// rewritten by another program is noticed even within the same second.

#include <cstdint>
#include <optional>

namespace quiba::platform {

struct TFileStamp {
    int64_t Seconds = 0;
    int64_t Nanoseconds = 0;
    bool operator==(const TFileStamp&) const = default;
};

// nullopt for a stream without a file descriptor or when the file cannot be examined.
std::optional<TFileStamp> GetFileStamp(int handle);

}  // namespace quiba::platform

#pragma once
// What a Unix file system keeps about a file beyond its data and MS-DOS attributes:
// the full mode (type and permission bits), the modification and access times in
// seconds since 1970-01-01 UTC, and symbolic links themselves. Paths are engine paths
// (see NativePath.h).

#include <cstdint>
#include <optional>
#include <string>

namespace quiba::platform {

struct TUnixMetadata {
    uint32_t Mode = 0;  // st_mode: type and permission bits
    int64_t Modified = 0;
    int64_t Accessed = 0;
};

// Of the path itself when followLinks is off (a link gives the link's own mode), else
// of what it leads to; nullopt when there is nothing there.
std::optional<TUnixMetadata> GetUnixMetadata(const std::string& path, bool followLinks);

bool IsSymbolicLink(const std::string& path);
// The text a symbolic link holds; nullopt when the path is no link.
std::optional<std::string> ReadSymbolicLink(const std::string& path);
// Creates a link at path holding target (a native path text, taken as it is).
bool MakeSymbolicLink(const std::string& target, const std::string& path);
// Puts a link holding target in the place of the file at path in one step (made under
// another name beside it, then renamed over it): the file stays when that fails.
bool ReplaceBySymbolicLink(const std::string& target, const std::string& path);

// Sets the modification time to the second, leaving the access time as it is. A link
// itself is changed, never what it points to.
bool SetModifiedTime(const std::string& path, int64_t seconds);
// The same for the open file handle, with no lookup of its path.
bool SetModifiedTime(int handle, int64_t seconds);

// Permission bits for a file whose stored mode is mode: without the set-user-ID,
// set-group-ID and sticky bits unless keepSpecial asks for them.
uint32_t PermissionBitsToApply(uint32_t mode, bool keepSpecial);
bool ApplyPermissionBits(const std::string& path, uint32_t bits);
bool ApplyPermissionBits(int handle, uint32_t bits);

}  // namespace quiba::platform

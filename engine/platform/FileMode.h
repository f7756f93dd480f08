#pragma once
// POSIX permission bits and symbolic links, for putting a rewritten file in place of
// the old one: the new file keeps the old one's permissions (a new file gets what the
// process's umask allows), and a file reached through a symbolic link is replaced at
// the link's target, so the link stays a link. Paths are native paths.

#include <cstdint>
#include <optional>
#include <string>

namespace quiba::platform {

// The process's file creation mask (only the 0777 bits).
uint32_t CurrentUmask();

// The permission bits (07777) of the file path leads to, following links; nullopt
// when there is none.
std::optional<uint32_t> GetFileMode(const std::string& path);
bool SetFileMode(const std::string& path, uint32_t mode);

// The path a chain of symbolic links ends at (the path itself when it is no link). A
// relative link is read from the folder holding it; the last link's target need not
// exist. A chain longer than the system allows (a loop) leaves the path as it is.
std::string FinalLinkTarget(const std::string& path);

}  // namespace quiba::platform

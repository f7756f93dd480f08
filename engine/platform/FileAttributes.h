#pragma once
// File attributes and modification dates in the engine's terms, mapped onto POSIX.
//
// Attributes (MS-DOS bits as archives store them):
//   R  faReadOnly   the file has no write permission for anyone (mode & 0222 == 0)
//   H  faHidden     the name starts with "." (not "." or "..")
//   S  faSysFile    never set; POSIX has no such notion
//   D  faDirectory  a directory
//   A  faArchive    set on every file that is not a directory
// Applying attributes sets or clears R only: clearing write permission for R, giving
// the owner write permission back otherwise. H cannot be applied without renaming the
// file, S and A have no counterpart, so those bits are ignored.
//
// Dates are modification times. Paths are engine paths (see NativePath.h).

#include <cstdint>
#include <optional>
#include <string>

#include "base/DosDateTime.h"

namespace quiba::platform {

enum : uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
};

// nullopt when the file does not exist or cannot be examined.
std::optional<uint32_t> GetFileAttributes(const std::string& path);
bool SetFileAttributes(const std::string& path, uint32_t attributes);
// The same for the open file handle.
bool SetFileAttributes(int handle, uint32_t attributes);

// Applies the permission bits of a Unix mode (as stored by archives made on Unix).
// Only the 0777 bits are applied: set-user-ID, set-group-ID and sticky bits taken from
// an archive would hand out privileges, so they are dropped.
bool ApplyUnixMode(const std::string& path, uint32_t mode);

// What a path names (following symbolic links) and, for a regular file, its size.
// Special files (pipes, sockets, devices) hold no data of their own to archive, and
// reading a pipe would wait for a writer that may never come.
enum class TFileKind { Missing, Regular, Directory, Special };
struct TFileInfo {
    TFileKind Kind = TFileKind::Missing;
    uint64_t Size = 0;
};
TFileInfo GetFileInfo(const std::string& path);

// Modification date as an MS-DOS packed date-time (local time); nullopt when unknown.
std::optional<uint32_t> GetFileDosDateTime(const std::string& path);
std::optional<uint32_t> GetFileDosDateTime(int handle);
bool SetFileDosDateTime(const std::string& path, uint32_t dosDateTime);
bool SetFileDosDateTime(int handle, uint32_t dosDateTime);

// Modification date as a date-time value (local time); nullopt when unknown.
std::optional<TDateTime> GetFileDateTime(const std::string& path);
bool SetFileDateTime(const std::string& path, TDateTime value);

}  // namespace quiba::platform

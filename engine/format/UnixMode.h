#pragma once
// Unix file modes as archives made on Unix keep them: the high 16 bits of the external
// attributes hold st_mode (file type and permission bits), the low byte the MS-DOS
// attribute bits derived from it.

#include <cstdint>
#include <string>

namespace quiba {

class TZipHeaderInfo;

inline constexpr uint32_t kUnixTypeMask = 0170000;
inline constexpr uint32_t kUnixRegular = 0100000;
inline constexpr uint32_t kUnixDirectory = 0040000;
inline constexpr uint32_t kUnixSymbolicLink = 0120000;
inline constexpr uint32_t kUnixPermissionBits = 0777;
inline constexpr uint32_t kUnixSpecialBits = 07000;  // set-user-ID, set-group-ID, sticky

// The mode an entry made on Unix stored (0 when the entry is not from Unix or stored
// none).
uint32_t EntryUnixMode(const TZipHeaderInfo& entry);
// True for an entry made on Unix whose mode says symbolic link: its data is the target.
bool IsSymbolicLinkEntry(const TZipHeaderInfo& entry);

// True for a file entry (no trailing "/") that is a folder by its attributes alone, as
// old MS-DOS tools stored folders: the MS-DOS directory bit set, no data, and made on a
// system whose low attribute byte holds MS-DOS attributes (MS-DOS, OS/2, NTFS, VFAT), or
// on Unix with a mode that says directory.
bool IsAttributeFolder(const TZipHeaderInfo& entry);
// Makes such an entry the folder entry it stands for (the name gains its "").
void MakeAttributeFolderADirectory(TZipHeaderInfo& entry);

// "ls -l" style: type letter and three rwx triples, with s/S and t/T for the special
// bits ("-rwxr-xr-x", "drwxr-xr-x", "lrwxrwxrwx").
std::string UnixModeText(uint32_t mode);

// External attributes for a new entry: the mode in the high half, the MS-DOS bits in the
// low half.
uint32_t UnixExternalAttributes(uint32_t mode, uint32_t dosAttributes);

}  // namespace quiba

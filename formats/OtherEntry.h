#pragma once
// One entry of an archive of another format, as its header describes it.

#include <cstdint>
#include <optional>
#include <string>

namespace quiba::formats {

enum class TOtherEntryType : uint8_t { File, Directory, SymLink, HardLink, Device, Fifo, Socket };

struct TOtherEntry {
    // The stored path in UTF-8 with "/" separators, without a trailing "/".
    std::string Name;
    TOtherEntryType Type = TOtherEntryType::File;
    uint64_t Size = 0;
    // Most formats do not record what one entry takes packed; a lone compressed file
    // takes the whole file.
    std::optional<uint64_t> PackedSize;
    // Seconds since 1970-01-01 UTC; nullopt when the header has no time.
    std::optional<int64_t> Modified;
    // Permission bits with set-user-ID, set-group-ID and sticky (no type bits).
    uint32_t Permissions = 0;
    // A symbolic link's target, or the stored name of the entry a hard link repeats.
    std::string LinkTarget;
    bool Encrypted = false;

    bool IsDirectory() const { return Type == TOtherEntryType::Directory; }
    // The last component of Name.
    std::string FileName() const;
};

}  // namespace quiba::formats

/*
 * Reads and writes the Unix modes kept in the external attributes. EntryUnixMode yields the high
 * half only for Unix-made entries, and the symbolic-link and folder tests mask its type bits.
 * Attribute folders become directory entries by moving the name, UnixModeText renders a mode, and
 * UnixExternalAttributes packs one.
 */
#include "format/UnixMode.h"

#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"

namespace quiba {

uint32_t EntryUnixMode(const TZipHeaderInfo& entry)
{
    return entry.HostSystem() == kHostUnix ? (entry.ExternalAttributes >> 16) : 0;
}

bool IsSymbolicLinkEntry(const TZipHeaderInfo& entry)
{
    return (EntryUnixMode(entry) & kUnixTypeMask) == kUnixSymbolicLink;
}

bool IsAttributeFolder(const TZipHeaderInfo& entry)
{
    constexpr uint32_t kDosDirectory = 0x10;
    // An empty FileName means the entry is already a directory entry.
    if (entry.FileName().empty() || !(entry.ExternalAttributes & kDosDirectory) || entry.UncompressedSize != 0 ||
        entry.CompressedSize != 0)
        return false;
    switch (entry.HostSystem()) {
    case kHostMsDos:
    case 6:   // OS/2 HPFS
    case 11:  // NTFS
    case 14:  // VFAT
        return true;
    case kHostUnix:
        // A Unix entry needs both the MS-DOS directory bit and a directory type.
        return (EntryUnixMode(entry) & kUnixTypeMask) == kUnixDirectory;
    default:
        return false;
    }
}

void MakeAttributeFolderADirectory(TZipHeaderInfo& entry)
{
    if (!IsAttributeFolder(entry))
        return;
    const std::string name = entry.StoredName();
    entry.SetFileName("");
    entry.SetDirectory(name);
}

std::string UnixModeText(uint32_t mode)
{
    char type = '-';
    switch (mode & kUnixTypeMask) {
    case kUnixDirectory: type = 'd'; break;
    case kUnixSymbolicLink: type = 'l'; break;
    case 0010000: type = 'p'; break;
    case 0020000: type = 'c'; break;
    case 0060000: type = 'b'; break;
    case 0140000: type = 's'; break;
    default: break;
    }
    std::string text(1, type);
    const char letters[] = "rwx";
    for (int triple = 2; triple >= 0; --triple)
        for (int bit = 0; bit < 3; ++bit)
            text += (mode & (1u << (triple * 3 + (2 - bit)))) != 0 ? letters[bit] : '-';
    // The special bits show in the execute places: lower case when execute is set too.
    auto special = [&](uint32_t bit, size_t place, char letter) {
        if ((mode & bit) != 0)
            text[place] = text[place] == 'x' ? letter : static_cast<char>(letter - 'a' + 'A');
    };
    // Places 3, 6 and 9 are the owner, group and other execute letters. For example, 04755 gives
    // "-rwsr-xr-x" and 04644 gives "-rwSr--r--".
    special(04000, 3, 's');
    special(02000, 6, 's');
    special(01000, 9, 't');
    return text;
}

uint32_t UnixExternalAttributes(uint32_t mode, uint32_t dosAttributes)
{
    // For example, mode 0100644 with MS-DOS bits 0x20 gives 0x81A40020.
    return ((mode & 0xFFFF) << 16) | (dosAttributes & 0xFF);
}

}  // namespace quiba

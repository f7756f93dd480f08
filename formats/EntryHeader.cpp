/*
 * Turns a libarchive entry header into a TOtherEntry holding its kind, name, size, time,
 * permission bits, link target and encryption flag. It also derives the name under which a lone
 * compressed file's single entry is shown. Names and link targets go through one fallback: the
 * UTF-8 form first, then the stored bytes, then the wide form re-encoded here.
 */
#include "EntryHeader.h"

#include <archive_entry.h>

#include <array>
#include <filesystem>

#include "platform/CodePage.h"

namespace quiba::formats {

namespace {

TOtherEntryType TypeOf(archive_entry* header)
{
    // Checked before the file type, so an entry carrying a hard-link target is reported as a hard
    // link whatever type its header gives.
    if (archive_entry_hardlink(header))
        return TOtherEntryType::HardLink;
    switch (archive_entry_filetype(header)) {
    case AE_IFDIR: return TOtherEntryType::Directory;
    case AE_IFLNK: return TOtherEntryType::SymLink;
    case AE_IFCHR:
    case AE_IFBLK: return TOtherEntryType::Device;
    case AE_IFIFO: return TOtherEntryType::Fifo;
    case AE_IFSOCK: return TOtherEntryType::Socket;
    // Regular files and any type not listed above count as files.
    default: return TOtherEntryType::File;
    }
}

// UTF-8 from the wide form libarchive keeps for formats that store UTF-16 names (7z,
// xar, iso9660 Joliet), which it cannot turn into bytes in the "C" locale.
std::string Utf8FromWide(const wchar_t* wide)
{
    std::string text;
    for (; *wide; ++wide)
        platform::AppendUtf8(text, static_cast<char32_t>(*wide));
    return text;
}

// The UTF-8 form when libarchive can make one (it converts from the archive's
// character set), else the bytes as stored, else the wide form.
std::string Text(const char* utf8, const char* raw, const wchar_t* wide)
{
    if (utf8)
        return utf8;
    if (raw)
        return raw;
    // With all three forms null, the text is empty.
    return wide ? Utf8FromWide(wide) : std::string();
}

}  // namespace

TOtherEntry EntryFromHeader(archive_entry* header)
{
    TOtherEntry entry;
    entry.Type = TypeOf(header);
    entry.Name = Text(archive_entry_pathname_utf8(header), archive_entry_pathname(header),
                      archive_entry_pathname_w(header));
    // Trailing slashes of a directory name are dropped, so "a/b//" becomes "a/b"; a name that is
    // just "/" keeps its one character.
    while (entry.Name.size() > 1 && entry.Name.back() == '/')
        entry.Name.pop_back();
    // A missing, zero or negative size leaves the default in place; for a lone compressed file the
    // listing fills it in later by decompressing.
    if (archive_entry_size_is_set(header) && archive_entry_size(header) > 0)
        entry.Size = static_cast<uint64_t>(archive_entry_size(header));
    if (archive_entry_mtime_is_set(header))
        entry.Modified = archive_entry_mtime(header);
    // The 07777 mask keeps the permission, set-ID and sticky bits and cuts off the file-type bits
    // of the mode.
    entry.Permissions = archive_entry_perm(header) & 07777;
    if (entry.Type == TOtherEntryType::SymLink)
        entry.LinkTarget = Text(archive_entry_symlink_utf8(header), archive_entry_symlink(header),
                                archive_entry_symlink_w(header));
    else if (entry.Type == TOtherEntryType::HardLink)
        entry.LinkTarget = Text(archive_entry_hardlink_utf8(header), archive_entry_hardlink(header),
                                archive_entry_hardlink_w(header));
    entry.Encrypted = archive_entry_is_encrypted(header) != 0;
    return entry;
}

std::string LoneEntryName(const std::string& archivePath)
{
    const std::string name = std::filesystem::path(archivePath).filename().string();
    struct Suffix {
        const char* compressed;
        const char* plain;
    };
    // The comparison is case-sensitive, so ".Z" and ".z" are listed separately, and a name such as
    // "x.GZ" matches none of these.
    static constexpr std::array<Suffix, 14> kSuffixes{{{".tgz", ".tar"},  {".tbz2", ".tar"}, {".tbz", ".tar"},
                                                        {".txz", ".tar"},  {".tzst", ".tar"}, {".gz", ""},
                                                        {".bz2", ""},      {".xz", ""},       {".zst", ""},
                                                        {".lz4", ""},      {".lz", ""},       {".lzma", ""},
                                                        {".Z", ""},        {".z", ""}}};
    for (const Suffix& s : kSuffixes) {
        const std::string suffix = s.compressed;
        // The name must be longer than the suffix, so a file named just ".gz" gets ".gz.out"
        // rather than an empty name.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return name.substr(0, name.size() - suffix.size()) + s.plain;
    }
    // No suffix known: "data.bin" gives "data.bin.out", so the entry never takes the archive's own
    // name.
    return name + ".out";
}

}  // namespace quiba::formats

#include "read/ExtractTarget.h"

#include <vector>

#include "io/BufferStream.h"
#include "base/Exception.h"
#include "io/PathHelpers.h"
#include "format/ExtendedTime.h"
#include "format/UnixMode.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"
#include "platform/FileAttributes.h"
#include "platform/UnixMetadata.h"
#include "platform/NativePath.h"
#include "platform/OutputFile.h"

namespace quiba {

namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Adds one component to the parts already kept, applying "." and "..".
void PushComponent(std::vector<std::string>& parts, std::string component)
{
    for (char& c : component)
        if (c == '\0')
            c = '_';
    if (component.empty() || component == ".")
        return;
    if (component == "..") {
        // Climbing above the top is ignored: the path stays below the destination.
        if (!parts.empty())
            parts.pop_back();
        return;
    }
    parts.push_back(std::move(component));
}

}  // namespace

std::string ConfinedRelativePath(std::string_view stored)
{
    if (stored.size() >= 2 && stored[1] == ':' && IsDriveLetter(stored[0]))
        stored.remove_prefix(2);
    std::vector<std::string> parts;
    std::string component;
    for (char c : stored) {
        if (c == '\\' || c == '/') {
            PushComponent(parts, std::move(component));
            component.clear();
        } else {
            component += c;
        }
    }
    PushComponent(parts, std::move(component));
    std::string result;
    for (const std::string& part : parts) {
        if (!result.empty())
            result += '\\';
        result += part;
    }
    return result;
}

std::string StripRootDir(const std::string& directory, const std::string& rootDir)
{
    if (rootDir.empty() || directory.size() < rootDir.size())
        return directory;
    for (size_t i = 0; i < rootDir.size(); ++i)
        if (LowerAscii(directory[i]) != LowerAscii(rootDir[i]))
            return directory;
    return directory.substr(rootDir.size());
}

std::string ExtractDestination(const std::string& destDir, const std::string& rootDir, const TZipHeaderInfo& entry,
                               bool recreateDirs)
{
    std::string stored = entry.FileName();
    if (recreateDirs && !entry.Directory().empty())
        stored = StripRootDir(entry.Directory(), rootDir) + stored;
    // Absolute, drive-qualified and climbing names all land below the destination:
    // an archive never decides where outside it a file is written.
    const std::string relative = platform::ToNativePath(ConfinedRelativePath(stored));
    if (destDir.empty())
        return relative;
    if (relative.empty())
        return destDir;
    return destDir.back() == '/' ? destDir + relative : destDir + "/" + relative;
}

std::string NativeFolderOf(const std::string& nativePath)
{
    const size_t slash = nativePath.find_last_of('/');
    return slash == std::string::npos ? std::string() : nativePath.substr(0, slash);
}

bool DateAllowsOverwrite(TUZOverwriteMode mode, TDateTime entryDate, TDateTime fileDate)
{
    if (mode == ifNewer)
        return entryDate > fileDate;
    if (mode == ifOlder)
        return entryDate < fileDate;
    return false;
}

bool TargetExists(const std::string& nativePath)
{
    const platform::TPathKind kind = platform::PathKind(platform::FromNativePath(nativePath));
    return kind != platform::TPathKind::None && kind != platform::TPathKind::Directory;
}

namespace {

bool IsReadOnlyFile(const std::string& path)
{
    const auto attributes = platform::GetFileAttributes(path);
    return attributes && (*attributes & platform::faReadOnly) != 0;
}

std::unique_ptr<TStream> TryCreate(const std::string& path)
{
    // The path is looked at once: in the common case nothing is there and the file is
    // created straight away.
    switch (platform::PathKind(path)) {
    case platform::TPathKind::SymLink:
        // A link is replaced, never written through: remove it, then create the file.
        platform::RemoveFile(path);
        break;
    case platform::TPathKind::File:
        // The system lets a privileged process write a read-only file; the attribute
        // still means "do not replace" unless the caller allows it.
        if (IsReadOnlyFile(path))
            return nullptr;
        break;
    default:
        break;
    }
    try {
        return std::make_unique<platform::TNewFileStream>(path);
    } catch (const EFOpenError&) {
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<TStream> CreateOutputFile(const std::string& nativePath, bool replaceReadOnly)
{
    const std::string path = platform::FromNativePath(nativePath);
    if (auto file = TryCreate(path))
        return file;
    if (!replaceReadOnly)
        return nullptr;
    const auto attributes = platform::GetFileAttributes(path);
    if (attributes && (*attributes & platform::faReadOnly) != 0)
        platform::SetFileAttributes(path, *attributes & ~uint32_t{platform::faReadOnly});
    return TryCreate(path);
}

std::unique_ptr<TStream> CreateNewOutputFile(const std::string& nativePath)
{
    try {
        return std::make_unique<platform::TNewFileStream>(platform::FromNativePath(nativePath),
                                                          platform::TNewFileStream::OnlyNew);
    } catch (const EFOpenError&) {
        return nullptr;
    }
}

void ApplyEntryDateAndAttributes(int handle, const TZipHeaderInfo& entry, bool retainAttributes,
                                 bool keepSpecialBits)
{
    // The extended timestamp holds the modification time to the second in UTC; the
    // MS-DOS date only to two seconds in some local time.
    if (const TExtendedTime times = ReadExtendedTime(entry.CentralExtra); times.Modified) {
        platform::SetModifiedTime(handle, *times.Modified);
    } else {
        // A date the calendar does not have (30 February) converts to nothing: the file
        // keeps the date it got when written rather than the calendar's day zero.
        const uint32_t date = ValidateDosDateTime(entry.DosDateTime);
        TDateTime converted = 0;
        if (DosDateTimeToDateTime(date, converted))
            platform::SetFileDosDateTime(handle, date);
    }
    // A link entry's file holds the target text until it becomes the link (or stays a
    // file when the link would lead outside): it gets no mode of its own.
    if (!retainAttributes || IsSymbolicLinkEntry(entry))
        return;
    // Archives made on Unix keep the file's mode in the high half of the external
    // attributes; it says more than the MS-DOS read-only bit, which is derived from it.
    if (const uint32_t unixMode = EntryUnixMode(entry); unixMode != 0)
        platform::ApplyPermissionBits(handle, platform::PermissionBitsToApply(unixMode, keepSpecialBits));
    else
        platform::SetFileAttributes(handle, entry.ExternalAttributes & 0xFF);
}

}  // namespace quiba

/*
 * Turns the user's item list into the engine paths to add and the sum of their sizes. Each item is
 * first converted to an engine path. Folder items are kept as they are, plain items are checked at
 * once, and wildcard items are held back and searched at the end, so search results come after
 * every plain and folder item. Plain items and search results pass the same exclude list and
 * Wanted checks, except folders found by a search.
 */
#include "write/FileListExpander.h"


#include "io/DirSearch.h"
#include "write/AddFile.h"
#include "io/PathHelpers.h"
#include "write/StoredNames.h"
#include "platform/FileAttributes.h"
#include "platform/NativePath.h"

namespace quiba {

namespace {

// A native path converted; a trailing "\" (the way a directory item is marked) and a
// trailing "/" both stay a directory mark.
std::string EnginePath(std::string path)
{
    bool directory = false;
    // Example: "a/b//" loses both slashes and is marked as a folder; the size check keeps a lone
    // "/" or "\" from being emptied.
    while (!path.empty() && (path.back() == '\\' || path.back() == '/') && path.size() > 1) {
        path.pop_back();
        directory = true;
    }
    // Only a path containing "/" is converted; one without it is taken as already in engine form.
    std::string engine = path.find('/') != std::string::npos ? platform::FromNativePath(path) : path;
    if (directory)
        engine += '\\';
    return engine;
}

}  // namespace

std::string EngineRootDir(const std::string& rootDir)
{
    if (rootDir.empty())
        return {};
    std::string root = EnginePath(rootDir);
    // Makes sure the root ends in "\", so that a bare name can be put directly after it.
    if (root.back() != '\\')
        root += '\\';
    return root;
}

std::string EngineItem(const std::string& item)
{
    // A leading "|" or ">" says how a wildcard item recurses: it stays in front and only the rest
    // is converted.
    if (!item.empty() && (item[0] == '|' || item[0] == '>'))
        return item[0] + EnginePath(item.substr(1));
    return EnginePath(item);
}

TFileListExpander::TFileListExpander(TUpdateHost& host, std::function<bool(const std::string&)> hasEntry)
    : host_(host), settings_(host.Settings()), hasEntry_(std::move(hasEntry)), rootDir_(host.NameRule().RootDir),
      archive_(platform::FromNativePath(host.Reader().ZipName()))
{
}

std::vector<std::string> TFileListExpander::Expand(const std::vector<std::string>& items, uint64_t& totalBytes)
{
    totalBytes = 0;
    std::vector<std::string> kept;
    std::vector<std::string> wildcards;
    for (const std::string& raw : items) {
        std::string item = EngineItem(raw);
        if (item.empty())
            continue;
        // A folder item is kept without any check and adds nothing to totalBytes.
        if (item.back() == '\\') {
            kept.push_back(item);
        } else if (HasWildcards(item)) {
            wildcards.push_back(item);
        } else {
            uint64_t size = 0;
            if (KeepPlainItem(item, size)) {
                kept.push_back(item);
                totalBytes += size;
            }
        }
    }
    for (const std::string& item : wildcards)
        Search(item, kept, totalBytes);
    return kept;
}

// A plain item: made absolute with RootDir, then checked.
bool TFileListExpander::KeepPlainItem(std::string& item, uint64_t& size)
{
    // Only a name with no folder part gets the root: "x.txt" becomes rootDir_ followed by "x.txt",
    // and stays relative when rootDir_ is empty.
    if (DirectoryPart(item).empty())
        item = rootDir_ + item;
    if (MatchesPatternList(settings_.ExcludeList, item))
        return false;
    const auto attributes = platform::GetFileAttributes(item);
    // A file that is not there fires OnNoSuchFile with its native path and is dropped.
    if (!attributes) {
        if (host_.Events().OnNoSuchFile)
            host_.Events().OnNoSuchFile(host_.Sender(), platform::ToNativePath(item));
        return false;
    }
    if (!Wanted(item, *attributes))
        return false;
    const platform::TFileInfo info = platform::GetFileInfo(item);
    // Pipes, sockets and devices are reported through SkipSpecialFile rather than added.
    if (info.Kind == platform::TFileKind::Special) {
        TFileAdder::SkipSpecialFile(host_, item);
        return false;
    }
    size = info.Size;
    return true;
}

// The checks a file passes both as a plain item and as a search result.
bool TFileListExpander::Wanted(const std::string& path, uint32_t attributes) const
{
    // An exact string comparison: the archive being written is dropped only when the item spells
    // its path the same way.
    if (path == archive_)
        return false;
    if (settings_.SkipIfArchiveBitNotSet && (attributes & platform::faArchive) == 0)
        return false;
    // When freshening, only files that already have an entry in the archive are kept.
    if (settings_.ZipAction == zaFreshen && !hasEntry_(path))
        return false;
    return true;
}

void TFileListExpander::Search(std::string item, std::vector<std::string>& out, uint64_t& totalBytes)
{
    bool recurse = settings_.Recurse;
    // The prefix overrides the Recurse setting: ">" recurses, "|" does not.
    if (item[0] == '|' || item[0] == '>') {
        recurse = item[0] == '>';
        item.erase(0, 1);
    }
    std::string dir = DirectoryPart(item);
    std::string pattern = NamePart(item);
    // "*.*" is widened to "*".
    if (pattern == "*.*")
        pattern = "*";
    if (dir.empty())
        dir = rootDir_;
    // With no folder there is nothing to search; a literal folder must exist, while a folder with
    // wildcards is passed to TDirSearch as it is.
    if (dir.empty() || (!HasWildcards(dir) && !DirExists(dir)))
        return;
    TDirSearch search(dir, recurse, pattern, settings_.StoresLinksAsLinks());
    uint64_t size = 0;
    for (std::string found = search.NextFile(size); !found.empty(); found = search.NextFile(size)) {
        if (host_.Events().OnRecursingFile)
            host_.Events().OnRecursingFile(host_.Sender(), platform::ToNativePath(found));
        if (found.back() == '\\') {
            // Folders found are kept only when recursing with AddDirEntriesOnRecurse; they skip
            // the exclude list and Wanted and add no size.
            if (recurse && settings_.AddDirEntriesOnRecurse)
                out.push_back(found);
        } else if (!MatchesPatternList(settings_.ExcludeList, found) &&
                   Wanted(found, platform::GetFileAttributes(found).value_or(0))) {
            out.push_back(found);
            totalBytes += size;
        }
        // Cancel is checked after every item found, including those that were dropped.
        host_.CheckCancel();
    }
}

}  // namespace quiba

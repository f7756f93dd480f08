#include "write/FileListExpander.h"

#include <filesystem>

#include "io/DirSearch.h"
#include "io/PathHelpers.h"
#include "write/StoredNames.h"
#include "write/VUDEvu.h"
#include "platform/FileAttributes.h"
#include "platform/NativePath.h"

namespace quiba {

namespace {

// A native path converted; a trailing "\" (the way a directory item is marked) and a
// trailing "/" both stay a directory mark.
std::string EnginePath(std::string path)
{
    bool directory = false;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/') && path.size() > 1) {
        path.pop_back();
        directory = true;
    }
    std::string engine = path.find('/') != std::string::npos ? platform::FromNativePath(path) : path;
    if (directory)
        engine += '\\';
    return engine;
}

uint64_t FileSize(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(platform::ToNativePath(path), ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

}  // namespace

std::string EngineRootDir(const TVUDEvu& owner)
{
    if (owner.RootDir().empty())
        return {};
    std::string root = EnginePath(owner.RootDir());
    if (root.back() != '\\')
        root += '\\';
    return root;
}

std::string EngineItem(const std::string& item)
{
    if (!item.empty() && (item[0] == '|' || item[0] == '>'))
        return item[0] + EnginePath(item.substr(1));
    return EnginePath(item);
}

TFileListExpander::TFileListExpander(TVUDEvu& owner, std::function<bool(const std::string&)> hasEntry)
    : owner_(owner), hasEntry_(std::move(hasEntry)), rootDir_(EngineRootDir(owner)),
      archive_(platform::FromNativePath(owner.ZipName()))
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
    if (DirectoryPart(item).empty())
        item = rootDir_ + item;
    if (MatchesPatternList(owner_.ExcludeList, item))
        return false;
    const auto attributes = platform::GetFileAttributes(item);
    if (!attributes) {
        if (owner_.OnNoSuchFile)
            owner_.OnNoSuchFile(owner_, platform::ToNativePath(item));
        return false;
    }
    if (!Wanted(item, *attributes))
        return false;
    size = FileSize(item);
    return true;
}

// The checks a file passes both as a plain item and as a search result.
bool TFileListExpander::Wanted(const std::string& path, uint32_t attributes) const
{
    if (path == archive_)
        return false;
    if (owner_.SkipIfArchiveBitNotSet && (attributes & platform::faArchive) == 0)
        return false;
    if (owner_.ZipAction == zaFreshen && !hasEntry_(path))
        return false;
    return true;
}

void TFileListExpander::Search(std::string item, std::vector<std::string>& out, uint64_t& totalBytes)
{
    bool recurse = owner_.Recurse;
    if (item[0] == '|' || item[0] == '>') {
        recurse = item[0] == '>';
        item.erase(0, 1);
    }
    std::string dir = DirectoryPart(item);
    std::string pattern = NamePart(item);
    if (pattern == "*.*")
        pattern = "*";
    if (dir.empty())
        dir = rootDir_;
    if (dir.empty() || (!HasWildcards(dir) && !DirExists(dir)))
        return;
    TDirSearch search(dir, recurse, pattern);
    uint64_t size = 0;
    for (std::string found = search.NextFile(size); !found.empty(); found = search.NextFile(size)) {
        if (owner_.OnRecursingFile)
            owner_.OnRecursingFile(owner_, platform::ToNativePath(found));
        if (found.back() == '\\') {
            if (recurse && owner_.AddDirEntriesOnRecurse)
                out.push_back(found);
        } else if (!MatchesPatternList(owner_.ExcludeList, found) &&
                   Wanted(found, platform::GetFileAttributes(found).value_or(0))) {
            out.push_back(found);
            totalBytes += size;
        }
        owner_.ProcessMessagesAndCheckCancel();
    }
}

}  // namespace quiba

#pragma once
// TDirSearch: the recursive file finder used when adding files. The start directory
// may hold wildcards in its directory components ("\data\*\logs\"); those components
// are matched level by level before files are listed.
//
// Paths go in and come out in the engine's form ("\" separators, see
// platform/NativePath.h): a start directory given with "/" is taken as a native path
// and converted. Directories are returned with a trailing "\".
//
// Depth: the stack of levels grows as needed, so no part of a deep tree is skipped.
// Each level reads its directory completely when it is entered and closes it at once,
// so a deep walk does not hold one open directory per level.
//
// Symbolic links: a link to a file is returned like the file (with the target's
// size). A link to a directory is neither entered nor returned, which keeps a link
// that points back up the tree from making the walk endless; the walk follows the
// folders that are really there. Broken links, devices, sockets and FIFOs are not
// returned (opening a FIFO to archive it would wait forever). When links are to be
// stored as links (linksAsFiles), every link, to a folder or broken ones included, is
// returned like a file (size 0) and never entered.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quiba {

// One directory level of the walk.
struct TSearchData {
    std::string Dir;      // engine path, always ending in "\"
    std::string Pattern;  // what this level's entries must match
    bool DirLevel = false;  // matches subdirectory names (a wildcard directory component)
    bool FindFailed = false;  // the directory could not be listed
    std::vector<std::filesystem::directory_entry> Entries;
    size_t Next = 0;

    TSearchData(std::string dir, std::string pattern, bool dirLevel);
};

class TDirSearch {
public:
    TDirSearch(const std::string& startDir, bool recurse, const std::string& filePattern, bool linksAsFiles = false);

    // The next path, or an empty string when the walk is over. size is the file's size
    // (0 for directories).
    std::string NextFile(uint64_t& size);

    // The base directory (before the first wildcard component) and the directory-name
    // patterns that follow it.
    const std::string& BaseDir() const { return baseDir_; }
    const std::vector<std::string>& DirPatterns() const { return dirPatterns_; }

private:
    void Push(const std::string& dir);
    static bool NameMatches(const std::string& pattern, const std::string& name);

    std::vector<TSearchData> stack_;
    std::string filePattern_;
    bool recurse_;
    bool linksAsFiles_;
    std::string baseDir_;
    std::vector<std::string> dirPatterns_;
};

}  // namespace quiba

/*
 * Walks a directory tree depth first for adding files: the constructor splits the start path into
 * a base directory and directory-name patterns, and NextFile takes entries from a stack of levels,
 * each listed in full when pushed. Wildcard levels push only matching subdirectories; below them,
 * files matching the file pattern are returned, and with recurse each subdirectory is pushed and
 * returned before its contents.
 */
#include "io/DirSearch.h"

#include "io/PathHelpers.h"
#include "io/Wildcard.h"
#include "platform/NativePath.h"

namespace quiba {
namespace fs = std::filesystem;

TSearchData::TSearchData(std::string dir, std::string pattern, bool dirLevel)
    : Dir(std::move(dir)), Pattern(std::move(pattern)), DirLevel(dirLevel)
{
    std::error_code ec;
    const std::string native = platform::ToNativePath(Dir);
    // An empty path lists the current directory; a listing error leaves Entries empty and sets
    // FindFailed, so NextFile just pops the level.
    fs::directory_iterator it(native.empty() ? "." : native, ec);
    FindFailed = static_cast<bool>(ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec))
        Entries.push_back(*it);
}

TDirSearch::TDirSearch(const std::string& startDir, bool recurse, const std::string& filePattern, bool linksAsFiles)
    : filePattern_(filePattern), recurse_(recurse), linksAsFiles_(linksAsFiles)
{
    std::string start = startDir;
    ToBackslashes(start);  // an engine path never holds "/": this one came in native form
    if (start.empty() || start.back() != '\\')
        start += '\\';

    baseDir_ = start;
    // For "\data\*\logs\" the cut falls at the "\" before "*": baseDir_ becomes "\data\" and the
    // rest "*\logs\" yields dirPatterns_ {"*", "logs"}; empty components between doubled
    // separators are skipped.
    const size_t wild = start.find_first_of(kWildcardChars);
    if (wild != std::string::npos) {
        const size_t cut = start.rfind('\\', wild);
        baseDir_ = cut == std::string::npos ? std::string() : start.substr(0, cut + 1);
        const std::string rest = start.substr(cut == std::string::npos ? 0 : cut + 1);
        size_t from = 0;
        for (size_t sep = rest.find('\\'); sep != std::string::npos; sep = rest.find('\\', from)) {
            if (sep > from)
                dirPatterns_.push_back(rest.substr(from, sep - from));
            from = sep + 1;
        }
    }
    Push(baseDir_);
}

// The level's pattern follows from its depth: the directory-name patterns first, then
// the file name pattern for every level below them.
void TDirSearch::Push(const std::string& dir)
{
    const size_t depth = stack_.size();
    if (depth < dirPatterns_.size())
        stack_.emplace_back(dir, dirPatterns_[depth], true);
    else
        stack_.emplace_back(dir, filePattern_, false);
}

// A name without an extension gets a "." so that "*.*" matches it too.
bool TDirSearch::NameMatches(const std::string& pattern, const std::string& name)
{
    return WildcardMatch(pattern, name.find('.') == std::string::npos ? name + "." : name);
}

std::string TDirSearch::NextFile(uint64_t& size)
{
    // size stays 0 for returned directories and when the walk ends.
    size = 0;
    while (!stack_.empty()) {
        TSearchData& top = stack_.back();
        if (top.Next >= top.Entries.size()) {
            stack_.pop_back();
            continue;
        }
        const fs::directory_entry& entry = top.Entries[top.Next++];
        const std::string name = platform::FromNativePath(entry.path().filename().string());
        std::error_code ec;
        const bool isLink = entry.is_symlink(ec);
        if (isLink && linksAsFiles_) {
            if (!top.DirLevel && NameMatches(top.Pattern, name))
                return top.Dir + name;
            continue;
        }
        // status() follows the link, so without linksAsFiles a link to a file is judged, and sized
        // below, as its target.
        const fs::file_status status = entry.status(ec);
        if (ec)
            continue;  // a broken link or an entry that vanished
        if (fs::is_directory(status)) {
            if (isLink || name == "." || name == "..")
                continue;
            const std::string sub = top.Dir + name + "\\";
            // A wildcard level only selects which subdirectories to descend into; it returns
            // neither them nor any file.
            if (top.DirLevel) {
                if (WildcardMatch(top.Pattern, name))
                    Push(sub);
                continue;
            }
            if (!recurse_)
                continue;
            // Pushed before returning, so the next calls list this subdirectory's contents before
            // the parent's remaining entries.
            Push(sub);
            return sub;
        }
        if (top.DirLevel || !fs::is_regular_file(status) || !NameMatches(top.Pattern, name))
            continue;
        const uintmax_t bytes = entry.file_size(ec);
        size = ec ? 0 : static_cast<uint64_t>(bytes);
        return top.Dir + name;
    }
    return {};
}

}  // namespace quiba

#include "read/LinkTarget.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/NativePath.h"
#include "platform/UnixMetadata.h"

namespace quiba {
namespace fs = std::filesystem;

namespace {

// Relative, without NUL, and climbing only before the first named component.
bool PlainRelativeTarget(std::string_view target)
{
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string_view::npos)
        return false;
    bool named = false;
    size_t start = 0;
    while (start <= target.size()) {
        const size_t end = std::min(target.find('/', start), target.size());
        const std::string_view component = target.substr(start, end - start);
        if (component == "..") {
            if (named)
                return false;
        } else if (!component.empty() && component != ".") {
            named = true;
        }
        start = end + 1;
    }
    return true;
}

bool Inside(const fs::path& root, const fs::path& path)
{
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty())
        return false;
    const auto first = relative.begin();
    return first == relative.end() || *first != "..";
}

}  // namespace

bool LinkStaysInside(const std::string& destDir, const std::string& linkPath, std::string_view target)
{
    if (!PlainRelativeTarget(target))
        return false;
    std::error_code error;
    fs::path root = fs::absolute(destDir.empty() ? fs::path(".") : fs::path(destDir), error).lexically_normal();
    if (error)
        return false;
    if (!root.has_filename())
        root = root.parent_path();  // "dest/" is the folder "dest"
    const fs::path link = fs::absolute(fs::path(linkPath), error).lexically_normal();
    if (error)
        return false;
    const fs::path resolved = (link.parent_path() / fs::path(std::string(target))).lexically_normal();
    if (!Inside(root, resolved))
        return false;
    // Links already on the way (in the destination, or made earlier in this run) are
    // followed as the system would follow them: also those in the link's own folder, so
    // the path is resolved before its ".." are worked out ("a" -> "." makes "a/.." the
    // destination's parent, not the destination).
    const fs::path realRoot = fs::weakly_canonical(root, error);
    if (error)
        return false;
    const fs::path realResolved = fs::weakly_canonical(link.parent_path() / fs::path(std::string(target)), error);
    return !error && Inside(realRoot, realResolved);
}

TLinkResult TurnIntoLink(const std::string& destDir, const std::string& nativePath)
{
    // No system takes a link target longer than this.
    constexpr uintmax_t kLongestTarget = 4096;
    TLinkResult result;
    std::error_code error;
    const uintmax_t size = fs::file_size(nativePath, error);
    if (error || size == 0 || size >= kLongestTarget)
        return result;
    std::ifstream in(nativePath, std::ios::binary);
    result.Target.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (result.Target.size() != size)
        return result;
    if (!LinkStaysInside(destDir, nativePath, result.Target)) {
        result.Outcome = TLinkOutcome::Outside;
        return result;
    }
    // The link takes the date the file was given.
    const std::string path = platform::FromNativePath(nativePath);
    const auto metadata = platform::GetUnixMetadata(path, false);
    if (!platform::ReplaceBySymbolicLink(result.Target, path))
        return result;
    if (metadata)
        platform::SetModifiedTime(path, metadata->Modified);
    result.Outcome = TLinkOutcome::Made;
    return result;
}

}  // namespace quiba

/*
 * Splits engine paths at the last backslash or a drive colon, and from the parts builds the
 * directory and whole name an added file is stored under. It also gives the lower-cased name the
 * freshen filter matches with. StoredDirectory strips RootDir, then the drive, then one leading
 * backslash, in that order.
 */
#include "write/StoredNames.h"

#include "io/Wildcard.h"

namespace quiba {

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && LowerAscii(text.substr(0, prefix.size())) == LowerAscii(prefix);
}

// Removes "C:" or "\\server\share" from the front.
std::string WithoutDrive(const std::string& dir)
{
    if (dir.size() >= 2 && dir[1] == ':' && ((dir[0] | 0x20) >= 'a' && (dir[0] | 0x20) <= 'z'))
        return dir.substr(2);
    if (dir.rfind("\\\\", 0) == 0) {
        // Skip server and share: the third "\" after the two leading ones ends them.
        size_t pos = dir.find('\\', 2);
        if (pos != std::string::npos)
            pos = dir.find('\\', pos + 1);
        return pos == std::string::npos ? std::string() : dir.substr(pos);
    }
    return dir;
}

}  // namespace

// Where the name part starts. ":" only ends a drive ("C:name"): elsewhere it is an
// ordinary character of a file name on this system.
static size_t NameStart(const std::string& path)
{
    const size_t pos = path.rfind('\\');
    if (pos != std::string::npos)
        return pos + 1;
    // C:name splits after the colon. A path with no backslash and no drive is a name only.
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

std::string DirectoryPart(const std::string& path)
{
    return path.substr(0, NameStart(path));
}

std::string NamePart(const std::string& path)
{
    return path.substr(NameStart(path));
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return text;
}

std::string StoredDirectory(const std::string& path, const TStoredNameRule& rule)
{
    if (!rule.StorePaths)
        return {};
    std::string dir = DirectoryPart(path);
    // RootDir is compared case-insensitively over A-Z only, and is cut before the drive is looked
    // at, so it must match the path's front as written, drive included.
    if (rule.RelativePaths && !rule.RootDir.empty() && StartsWithNoCase(dir, rule.RootDir))
        dir.erase(0, rule.RootDir.size());
    std::string drive;
    std::string rest = WithoutDrive(dir);
    // The drive is taken as the difference between dir and rest, so StoreVolumes keeps C: or
    // \\server\share exactly as written.
    if (rule.StoreVolumes)
        drive = dir.substr(0, dir.size() - rest.size());
    if (!rest.empty() && rest[0] == '\\')
        rest.erase(0, 1);
    return drive + rest;
}

std::string StoredNameOf(const std::string& item, const TStoredNameRule& rule)
{
    if (!rule.StorePaths)
        return NamePart(item);
    return StoredDirectory(item, rule) + NamePart(item);
}

std::string MatchName(const std::string& item, const TStoredNameRule& rule)
{
    return LowerAscii(StoredNameOf(item, rule));
}

bool MatchesPatternList(const std::vector<std::string>& patterns, const std::string& name)
{
    const std::string whole = LowerAscii(name);
    const std::string last = LowerAscii(NamePart(name));
    for (const std::string& pattern : patterns) {
        const std::string p = LowerAscii(pattern);
        // The pattern picks the subject: *.txt tests only the name part of docs\a.txt, while
        // docs\*.txt tests the whole name.
        if (WildcardMatch(p, p.find('\\') != std::string::npos ? whole : last))
            return true;
    }
    return false;
}

}  // namespace quiba

#pragma once
// The rule that turns the path of a file being added into the name it is stored
// under, and the simpler form of it used to find the entry a file would replace.
// Paths here are engine paths ("\" separators, see platform/NativePath.h).

#include <string>
#include <vector>

namespace quiba {

struct TStoredNameRule {
    bool StorePaths = false;
    bool RelativePaths = false;
    bool StoreVolumes = false;
    // Engine form with a trailing "\", or empty.
    std::string RootDir;
};

// Everything up to and including the last "\" (or a drive's ":"); empty when there is
// none.
std::string DirectoryPart(const std::string& path);
// The rest after DirectoryPart: empty for a directory path ending in "\".
std::string NamePart(const std::string& path);
// ASCII letters folded to lower case (the comparisons of the writer fold A-Z only).
std::string LowerAscii(std::string text);

// The Directory a file at path is stored with: empty without StorePaths; otherwise its
// folder, made relative to RootDir when asked and the path lies below it, with the
// drive (a letter and colon, or \\server\share) removed unless StoreVolumes. A leading
// root "\" is never stored: a name starting at the root would make an extractor write
// outside its destination folder.
std::string StoredDirectory(const std::string& path, const TStoredNameRule& rule);

// The stored name a file item would get, for finding the entry it replaces (the rule
// above without 8.3 forms). A path outside RootDir is matched under the name it is
// really stored with, not with RootDir's length cut off its front.
std::string StoredNameOf(const std::string& item, const TStoredNameRule& rule);
// StoredNameOf in lower case (the freshen filter finds entries without regard to case).
std::string MatchName(const std::string& item, const TStoredNameRule& rule);

// True when name matches one of the patterns (case-insensitive). A pattern holding "\"
// is matched against the whole name, any other against its name part only.
bool MatchesPatternList(const std::vector<std::string>& patterns, const std::string& name);

}  // namespace quiba

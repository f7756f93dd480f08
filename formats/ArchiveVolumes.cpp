/*
 * Finds every file of a multi-volume rar set from the one path given. It matches the name against
 * two naming patterns and then probes the disk for consecutive parts. The new style counts from
 * part 1 at the width of the given number. The old style starts with the .rar file and adds .r00,
 * .r01 ... until one is missing. When probing finds no set, the path alone is returned.
 */
#include "ArchiveVolumes.h"

#include <filesystem>
#include <regex>

namespace quiba::formats {

namespace {

namespace fs = std::filesystem;

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// "stem.part001.rar": the parts keep the width of the number they were given with.
std::vector<std::string> NumberedParts(const std::string& stem, size_t width, const std::string& suffix)
{
    std::vector<std::string> parts;
    // Counting starts at 1 whatever part was given and stops at the first missing number, so a gap
    // ends the set: with part1 and part3 present, only part1 is returned.
    for (unsigned n = 1;; ++n) {
        std::string number = std::to_string(n);
        // Width 3 turns 7 into "007"; a number already longer than the width, such as 1000, is
        // used as it is.
        if (number.size() < width)
            number.insert(0, width - number.size(), '0');
        const std::string part = stem + number + suffix;
        if (!IsFile(part))
            break;
        parts.push_back(part);
    }
    return parts;
}

// "stem.rar" then "stem.r00", "stem.r01" ... while they exist.
std::vector<std::string> OldStyleParts(const std::string& stem, const std::string& rarSuffix, char r)
{
    std::vector<std::string> parts{stem + rarSuffix};
    // Numbers past 99 print with three digits (".r100"); the loop stops at ".r999" or at the first
    // missing part.
    for (unsigned n = 0; n < 1000; ++n) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%c%02u", r, n);
        if (!IsFile(stem + suffix))
            break;
        parts.push_back(stem + suffix);
    }
    return parts;
}

}  // namespace

std::vector<std::string> ArchiveVolumes(const std::string& path)
{
    // Group 1 keeps ".part" with the stem, so NumberedParts only appends digits and the suffix;
    // icase lets "X.PART01.RAR" match as well.
    static const std::regex partN(R"((.*\.part)([0-9]+)(\.rar)$)", std::regex::icase);
    // Group 3 is set only for an ".rNN" name and holds its r in the case given; for a ".rar" name
    // it is empty.
    static const std::regex oldStyle(R"((.*)\.(rar|([rR])[0-9][0-9])$)", std::regex::icase);
    std::smatch m;
    if (std::regex_match(path, m, partN)) {
        auto parts = NumberedParts(m[1].str(), m[2].length(), m[3].str());
        if (!parts.empty())
            return parts;
        return {path};
    }
    if (std::regex_match(path, m, oldStyle)) {
        const std::string stem = m[1].str();
        const bool givenRar = m[3].length() == 0;
        // A given "x.RAR" keeps ".RAR"; a given "x.R05" looks for "x.RAR" first and "x.r05" for
        // "x.rar", and the numbered parts take the case of the r.
        const std::string rarSuffix = givenRar ? "." + m[2].str() : (m[3].str() == "R" ? ".RAR" : ".rar");
        const char r = givenRar ? (m[2].str()[0] == 'R' ? 'R' : 'r') : m[3].str()[0];
        if (!IsFile(stem + rarSuffix))
            return {path};
        auto parts = OldStyleParts(stem, rarSuffix, r);
        // An ".rNN" name whose set turns out to be the .rar file alone falls through, so the path
        // given stays a set of one.
        if (parts.size() > 1 || givenRar)
            return parts;
    }
    return {path};
}

}  // namespace quiba::formats

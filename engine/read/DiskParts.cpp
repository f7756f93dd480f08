/*
 * Builds the file names of the parts of a split set in this engine's style (name.001) and in
 * Info-ZIP's (name.z01 ... name.zip), and checks disk labels. ChangeFileExt underlies every name
 * built. A dot counts as an extension only when it comes after the last '/', '\' or ':'.
 * NumberedPartName prefers the engine's name when that file exists.
 */
#include "read/DiskParts.h"

#include <algorithm>
#include <cctype>

#include "base/Format.h"
#include "io/PathHelpers.h"

namespace quiba {

std::string ChangeFileExt(const std::string& name, const std::string& newExtension)
{
    const size_t dot = name.find_last_of('.');
    const size_t separator = name.find_last_of("/\\:");
    // A dot inside a folder name is not an extension: "dir.v2/file" becomes "dir.v2/file" followed
    // by newExtension.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return name + newExtension;
    return name.substr(0, dot) + newExtension;
}

std::string PartFileName(const std::string& name, int n)
{
    // "%3.3d" pads to at least three digits: 7 gives ".007", while 1000 gives ".1000".
    return ChangeFileExt(name, Format(".%3.3d", n));
}

namespace {

// The extension after the last dot of the file name, lower case; empty without one.
std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    const size_t separator = name.find_last_of("/\\:");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool AllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// name.z01, name.z02 ...: Info-ZIP's parts before the last.
bool IsSplitPartExtension(const std::string& ext)
{
    return ext.size() == 3 && ext[0] == 'z' && AllDigits(ext.substr(1));
}

}  // namespace

std::string NumberedPartName(const std::string& name, int n, int lastPart,
                             const std::function<bool(const std::string&)>& exists)
{
    const std::string numbered = PartFileName(name, n);
    if (exists(numbered))
        return numbered;
    // Only the last part is named .zip: with lastPart 5, n 3 gives ".z03" and n 5 gives ".zip".
    const std::string split = ChangeFileExt(name, n == lastPart ? std::string(".zip") : Format(".z%02d", n));
    const std::string ext = ExtensionOf(name);
    const bool splitStyle = ext == "zip" || IsSplitPartExtension(ext);
    // When neither file exists, the style of the given name decides which one is returned.
    return exists(split) || splitStyle ? split : numbered;
}

std::string LastPartBeside(const std::string& name, const std::function<bool(const std::string&)>& exists)
{
    const std::string ext = ExtensionOf(name);
    if (IsSplitPartExtension(ext)) {
        const std::string last = ChangeFileExt(name, ".zip");
        return exists(last) ? last : std::string();
    }
    if (ext.size() != 3 || !AllDigits(ext))
        return {};
    std::string last;
    // Counts up from name.001 and stops at the first part that is missing, so a gap ends the set.
    for (int n = 1; n <= 999 && exists(PartFileName(name, n)); ++n)
        last = PartFileName(name, n);
    // When the given part is itself the highest, nothing lies beside it and the result is empty.
    return last == name ? std::string() : last;
}

bool DiskLabelFits(const std::string& label, int n)
{
    // Compares characters 9 to 11 of the label: "PKBACK# 001" fits n 1.
    return RightStr(LeftStr(label, 11), 3) == Format("%3.3d", n);
}

}  // namespace quiba

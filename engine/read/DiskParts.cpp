#include "read/DiskParts.h"

#include "base/Format.h"
#include "io/PathHelpers.h"

namespace quiba {

std::string ChangeFileExt(const std::string& name, const std::string& newExtension)
{
    const size_t dot = name.find_last_of('.');
    const size_t separator = name.find_last_of("/\\:");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return name + newExtension;
    return name.substr(0, dot) + newExtension;
}

std::string PartFileName(const std::string& name, int n)
{
    return ChangeFileExt(name, Format(".%3.3d", n));
}

std::string NumberedPartName(const std::string& name, int n, int lastPart,
                             const std::function<bool(const std::string&)>& exists)
{
    const std::string numbered = PartFileName(name, n);
    if (exists(numbered))
        return numbered;
    const std::string split = ChangeFileExt(name, n == lastPart ? std::string(".zip") : Format(".z%02d", n));
    return exists(split) ? split : numbered;
}

bool DiskLabelFits(const std::string& label, int n)
{
    return RightStr(LeftStr(label, 11), 3) == Format("%3.3d", n);
}

}  // namespace quiba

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

bool DiskLabelFits(const std::string& label, int n)
{
    return RightStr(LeftStr(label, 11), 3) == Format("%3.3d", n);
}

}  // namespace quiba

/*
 * Returns every path unchanged, as its own short form.
 */
#include "platform/ShortName.h"

namespace quiba::platform {

std::string ShortPathName(const std::string& path)
{
    return path;
}

}  // namespace quiba::platform

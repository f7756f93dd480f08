#pragma once
// MS-DOS short (8.3) forms of paths. POSIX file systems have no short names, so a
// path is its own short form.

#include <string>

namespace quiba::platform {

std::string ShortPathName(const std::string& path);

}  // namespace quiba::platform

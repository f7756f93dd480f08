/*
 * Creates a uniquely named empty file in a folder through mkstemp and returns its path in engine
 * form.
 */
#include "platform/TempName.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "platform/NativePath.h"

namespace quiba::platform {

std::string CreateTempFile(const std::string& folder)
{
    std::string native = ToNativePath(folder);
    if (native.empty())
        native.assign(1, '.');  // (assigning the literal trips a false -Wrestrict in GCC 12)
    if (native.back() != '/')
        native += '/';
    std::string pattern = native + "QVZXXXXXX";
    // mkstemp rewrites the six X's in place, so it needs a writable copy that ends in NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return FromNativePath(buffer.data());
}

}  // namespace quiba::platform

#include "platform/FileMode.h"

#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quiba::platform {

// Read from /proc where it is shown, so that the mask is never changed, not even for a
// moment (other threads create files too); else set and restored at once.
uint32_t CurrentUmask()
{
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return mask & 0777;
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<uint32_t>(mask) & 0777;
}

std::optional<uint32_t> GetFileMode(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<uint32_t>(st.st_mode) & 07777;
}

bool SetFileMode(const std::string& path, uint32_t mode)
{
    return ::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0;
}

std::string FinalLinkTarget(const std::string& path)
{
    constexpr int kMaxLinks = 40;  // as the kernel allows when it resolves a path
    std::string current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
            return current;
        std::string target(buffer.data(), static_cast<size_t>(length));
        if (target[0] != '/') {
            const size_t slash = current.rfind('/');
            if (slash != std::string::npos)
                target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    return path;
}

}  // namespace quiba::platform

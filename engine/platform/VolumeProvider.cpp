/*
 * Answers volume queries for the running Linux system from statvfs, the sysfs block-device tree
 * and the udev label links. Each query starts from ExistingNativeAncestor, so a path not yet
 * created is judged by the folder that will hold it. SysBlockDevice turns that folder into its
 * device's sysfs folder, which IsRemovable and ReadLabel then read.
 */
#include "platform/VolumeProvider.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include "platform/NativePath.h"

namespace quiba::platform {
namespace fs = std::filesystem;

namespace {

// The /sys/dev/block folder of the device holding the path, or empty.
fs::path SysBlockDevice(const std::string& path)
{
    struct stat st {};
    if (::stat(ExistingNativeAncestor(path).c_str(), &st) != 0)
        return {};
    // The file system's device numbers, as major:minor, name a link in /sys/dev/block that
    // canonical resolves to the device's own sysfs folder.
    const fs::path link = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::error_code ec;
    fs::path device = fs::canonical(link, ec);
    return ec ? fs::path() : device;
}

std::string ReadFirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Names under /dev/disk/by-label escape unusual bytes as \xNN.
std::string UnescapeUdev(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // All four bytes must be present: "My\x20Disk" gives "My Disk", while a trailing "\x2" is
        // kept as it is.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

}  // namespace

std::string ExistingNativeAncestor(const std::string& path)
{
    fs::path p = ToNativePath(path);
    if (p.empty())
        p = ".";
    std::error_code ec;
    while (!fs::exists(p, ec)) {
        const fs::path parent = p.parent_path();
        // A relative path climbs until its parent is empty: a nonexistent "a/b" tries "a" and then
        // gives ".".
        if (parent.empty() || parent == p)
            return ".";
        p = parent;
    }
    return p.string();
}

std::optional<uint64_t> TRealVolumeProvider::FreeSpace(const std::string& path)
{
    struct statvfs vfs {};
    if (::statvfs(ExistingNativeAncestor(path).c_str(), &vfs) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

bool TRealVolumeProvider::IsRemovable(const std::string& path)
{
    fs::path device = SysBlockDevice(path);
    if (device.empty())
        return false;
    std::error_code ec;
    // A partition's sysfs folder holds a "partition" file and sits inside its disk's folder, which
    // holds the removable flag.
    if (fs::exists(device / "partition", ec))
        device = device.parent_path();
    return ReadFirstLine(device / "removable") == "1";
}

std::string TRealVolumeProvider::ReadLabel(const std::string& path)
{
    const fs::path device = SysBlockDevice(path);
    if (device.empty())
        return {};
    // The sysfs folder's name, such as "sda1", names the device node that a by-label link must
    // resolve to.
    const fs::path node = "/dev/" + device.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it("/dev/disk/by-label", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (fs::canonical(it->path(), ec2) == node && !ec2)
            return UnescapeUdev(it->path().filename().string());
    }
    return {};
}

bool TRealVolumeProvider::WriteLabel(const std::string&, const std::string&)
{
    return false;
}

}  // namespace quiba::platform

#pragma once
// What the engine asks about the volume a path lies on: free space, whether it is
// removable (the rules the engine keeps for floppy drives apply to removable volumes)
// and its label (spanned disks are labelled "PKBACK# 001" and so on).
//
// The engine holds a TVolumeProvider& handed to it; tests hand it a
// TSimulatedVolumeProvider instead of the real one. Paths are engine paths; a path
// that does not exist yet is judged by its nearest existing parent folder.

#include <cstdint>
#include <optional>
#include <string>

namespace quiba::platform {

class TVolumeProvider {
public:
    virtual ~TVolumeProvider() = default;

    // Bytes an unprivileged user may still write; nullopt when it cannot be found out.
    virtual std::optional<uint64_t> FreeSpace(const std::string& path) = 0;
    virtual bool IsRemovable(const std::string& path) = 0;
    // Empty when the volume has no label or the label cannot be read.
    virtual std::string ReadLabel(const std::string& path) = 0;
    // False when the label could not be written.
    virtual bool WriteLabel(const std::string& path, const std::string& label) = 0;
};

// The provider backed by the running system (Linux):
// - free space: statvfs (blocks available to unprivileged users);
// - removable: the "removable" flag in /sys/block of the disk that holds the mounted
//   device of the path (a partition is judged by its disk); false for volumes without
//   a block device (tmpfs, network file systems);
// - label: the name under /dev/disk/by-label that points at that device;
// - writing a label: Linux offers no general way for an unprivileged program to
//   relabel a mounted file system (it takes tools such as fatlabel with access to the
//   raw device), so WriteLabel reports failure.
class TRealVolumeProvider : public TVolumeProvider {
public:
    std::optional<uint64_t> FreeSpace(const std::string& path) override;
    bool IsRemovable(const std::string& path) override;
    std::string ReadLabel(const std::string& path) override;
    bool WriteLabel(const std::string& path, const std::string& label) override;
};

// The nearest existing folder or file at or above the path, in native form.
std::string ExistingNativeAncestor(const std::string& path);

}  // namespace quiba::platform

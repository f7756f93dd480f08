#pragma once
// A volume provider for tests: one "drive" rooted at a real folder, into which disks
// are inserted one at a time.
//
// Each disk has a capacity, a label and the files written to it. Inserting another
// disk moves the files in the folder onto the disk that is taken out and puts the new
// disk's files into the folder, so a spanned archive can be written disk by disk and
// read back in any order. Free space on the drive is the inserted disk's capacity less
// the bytes of the files now in the folder. The provider only reports free space; it
// does not stop writes beyond it.
//
// Paths outside the root are answered as a fixed, non-removable volume with its own
// free space (OtherFreeSpace) and no label.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/VolumeProvider.h"

namespace quiba::platform {

class TSimulatedVolumeProvider : public TVolumeProvider {
public:
    // root is the drive's folder (created when missing).
    explicit TSimulatedVolumeProvider(const std::string& root, bool removable = true);

    // Adds a blank disk (not inserted) and returns its number.
    int AddDisk(uint64_t capacity, const std::string& label = {});
    // Takes the current disk out (keeping its files) and inserts disk number index.
    void InsertDisk(int index);
    // Inserts the disk after the current one, adding a blank disk of the same
    // capacity when there is none. Returns its number.
    int InsertNextDisk();
    // -1 while no disk is inserted.
    int CurrentDisk() const { return current_; }
    int DiskCount() const { return static_cast<int>(disks_.size()); }

    // The files of a disk (relative names with "/"); for the inserted disk, what the
    // folder holds now.
    std::map<std::string, std::string> DiskFiles(int index) const;
    std::string DiskLabel(int index) const { return disks_.at(static_cast<size_t>(index)).label; }

    std::optional<uint64_t> FreeSpace(const std::string& path) override;
    bool IsRemovable(const std::string& path) override;
    std::string ReadLabel(const std::string& path) override;
    bool WriteLabel(const std::string& path, const std::string& label) override;

    // Makes WriteLabel fail, as on a write-protected disk.
    bool WriteProtected = false;
    uint64_t OtherFreeSpace = uint64_t(1) << 40;
    // Every label written, in order (setting a label first clears the old one).
    std::vector<std::string> LabelWrites;

    const std::string& Root() const { return root_; }

private:
    struct Disk {
        uint64_t capacity;
        std::string label;
        std::map<std::string, std::string> files;
    };

    bool OnDrive(const std::string& path) const;
    std::map<std::string, std::string> ReadFolderContents() const;
    std::map<std::string, std::string> TakeFolderContents();
    uint64_t UsedBytes() const;

    std::string root_;  // native, without a trailing "/"
    bool removable_;
    std::vector<Disk> disks_;
    int current_ = -1;
};

}  // namespace quiba::platform

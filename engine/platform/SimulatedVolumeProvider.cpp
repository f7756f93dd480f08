/*
 * Keeps one real folder as the drive and a vector of disks, each holding its files as a map from
 * relative name to contents while it is out. InsertDisk moves the folder's contents onto the
 * outgoing disk and writes the incoming disk's files into the folder, so the inserted disk's files
 * exist only in the folder. DiskFiles and FreeSpace therefore read the folder for that disk. The
 * volume queries answer for the current disk only when OnDrive places the path under the root.
 */
#include "platform/SimulatedVolumeProvider.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/NativePath.h"

namespace quiba::platform {
namespace fs = std::filesystem;

TSimulatedVolumeProvider::TSimulatedVolumeProvider(const std::string& root, bool removable)
    : removable_(removable)
{
    fs::path p = fs::path(ToNativePath(root)).lexically_normal();
    std::error_code ec;
    // Errors from creating the folder or making it absolute are ignored; root_ keeps whatever path
    // was reached, with trailing slashes stripped except for a lone "/".
    fs::create_directories(p, ec);
    p = fs::absolute(p, ec);
    root_ = p.string();
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
}

int TSimulatedVolumeProvider::AddDisk(uint64_t capacity, const std::string& label)
{
    disks_.push_back({capacity, label, {}});
    return static_cast<int>(disks_.size()) - 1;
}

std::map<std::string, std::string> TSimulatedVolumeProvider::ReadFolderContents() const
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[fs::relative(it->path(), root_).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

std::map<std::string, std::string> TSimulatedVolumeProvider::TakeFolderContents()
{
    std::map<std::string, std::string> files = ReadFolderContents();
    std::error_code ec;
    for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec))
        fs::remove_all(it->path(), ec);
    return files;
}

void TSimulatedVolumeProvider::InsertDisk(int index)
{
    // at() throws on a bad index before anything in the folder moves.
    Disk& next = disks_.at(static_cast<size_t>(index));
    std::map<std::string, std::string> outgoing = TakeFolderContents();
    // With no disk inserted yet, the folder's contents are dropped. Reinserting the current disk
    // stores its files and then writes them straight back.
    if (current_ >= 0)
        disks_[static_cast<size_t>(current_)].files = std::move(outgoing);
    current_ = index;
    for (const auto& [name, bytes] : next.files) {
        const fs::path file = fs::path(root_) / name;
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // From here on, the inserted disk's files live only in the folder.
    next.files.clear();
}

int TSimulatedVolumeProvider::InsertNextDisk()
{
    const int next = current_ + 1;
    if (next >= DiskCount())
        AddDisk(current_ >= 0 ? disks_[static_cast<size_t>(current_)].capacity : 1440 * 1024);
    InsertDisk(next);
    return next;
}

std::map<std::string, std::string> TSimulatedVolumeProvider::DiskFiles(int index) const
{
    if (index == current_)
        return ReadFolderContents();
    return disks_.at(static_cast<size_t>(index)).files;
}

bool TSimulatedVolumeProvider::OnDrive(const std::string& path) const
{
    std::error_code ec;
    const std::string p = fs::absolute(fs::path(ToNativePath(path)), ec).lexically_normal().string();
    // The prefix must end at a "/" boundary: with root "/tmp/d", "/tmp/d/x" is on the drive but
    // "/tmp/d2/x" is not.
    return p == root_ || (p.size() > root_.size() && p.compare(0, root_.size(), root_) == 0 &&
                          (p[root_.size()] == '/' || root_ == "/"));
}

uint64_t TSimulatedVolumeProvider::UsedBytes() const
{
    uint64_t used = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            used += it->file_size(ec);
    return used;
}

std::optional<uint64_t> TSimulatedVolumeProvider::FreeSpace(const std::string& path)
{
    if (!OnDrive(path))
        return OtherFreeSpace;
    if (current_ < 0)
        return std::nullopt;  // no disk in the drive
    const uint64_t capacity = disks_[static_cast<size_t>(current_)].capacity;
    const uint64_t used = UsedBytes();
    // Clamped at zero because writes beyond the capacity are not stopped: a capacity of 1000 with
    // 1200 bytes in the folder gives 0, not a wrapped value.
    return used >= capacity ? 0 : capacity - used;
}

bool TSimulatedVolumeProvider::IsRemovable(const std::string& path)
{
    return OnDrive(path) && removable_;
}

std::string TSimulatedVolumeProvider::ReadLabel(const std::string& path)
{
    if (!OnDrive(path) || current_ < 0)
        return {};
    return disks_[static_cast<size_t>(current_)].label;
}

bool TSimulatedVolumeProvider::WriteLabel(const std::string& path, const std::string& label)
{
    if (!OnDrive(path) || current_ < 0 || WriteProtected)
        return false;
    disks_[static_cast<size_t>(current_)].label = label;
    LabelWrites.push_back(label);
    return true;
}

}  // namespace quiba::platform

/*
 * Checks whether an extraction fits on its destination volume and words the refusal when it does
 * not. CheckRoomForExtraction wraps the owner's OnNotEnoughRoom handler and passes the owner's
 * volume provider and DestDir to CheckRoom, which asks the handler before raising ENotEnoughRoom.
 */
#include "read/RoomCheck.h"

#include <cstdio>
#include <filesystem>
#include <iterator>

#include "base/ZipExceptions.h"
#include "platform/NativePath.h"
#include "read/VOZEvOvo.h"

namespace quiba {

std::string ByteCountText(uint64_t bytes)
{
    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
    // Up to 1024 itself the count stays in bytes, so 1024 prints as "1024 bytes".
    if (bytes <= 1024)
        return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    // The loop divides while the value is above 1024 and stops at EB. For example, 1536 becomes
    // 1.5 in KB, giving "1.50 KB".
    while (value / 1024 > 1 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.2f %s", value, units[unit]);
    return text;
}

std::string NotEnoughRoomText(uint64_t needed, uint64_t free, const std::string& folder)
{
    return "Extracting needs " + ByteCountText(needed) + " but only " + ByteCountText(free) + " is free on " +
           folder + ".";
}

void CheckRoom(platform::TVolumeProvider& volumes, std::string folder, uint64_t needed,
               const TNotEnoughRoomHandler& notEnoughRoom)
{
    if (folder.empty()) {
        std::error_code ec;
        folder = std::filesystem::current_path(ec).string();
    }
    const auto free = volumes.FreeSpace(platform::FromNativePath(folder));
    // When the free space is unknown or the data fits, the run goes on without asking.
    if (!free || needed <= *free)
        return;
    bool extractAnyway = false;
    if (notEnoughRoom)
        notEnoughRoom(needed, *free, folder, extractAnyway);
    // Without a handler, extractAnyway stays false and the run is refused.
    if (!extractAnyway)
        throw ENotEnoughRoom(NotEnoughRoomText(needed, *free, folder));
}

void CheckRoomForExtraction(TVOZEvOvo& owner, uint64_t needed)
{
    TNotEnoughRoomHandler handler;
    if (owner.OnNotEnoughRoom)
        handler = [&owner](uint64_t need, uint64_t free, const std::string& folder, bool& anyway) {
            owner.OnNotEnoughRoom(owner, need, free, folder, anyway);
        };
    CheckRoom(owner.VolumeProvider(), owner.DestDir(), needed, handler);
}

}  // namespace quiba

#pragma once
// Whether an extraction fits on its destination's volume, asked before the run writes
// its first byte: a run that does not fit would otherwise go on until the disk is full
// and fail in the middle of a file.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/VolumeProvider.h"

namespace quiba {

class TVOZEvOvo;

// A byte count as the engine's messages show it: "512 bytes", "1.50 KB", "3.25 GB"
// (units of 1024, two decimals, a point as the decimal separator).
std::string ByteCountText(uint64_t bytes);

// The message of a refused extraction: "Extracting needs %s but only %s is free on %s."
std::string NotEnoughRoomText(uint64_t needed, uint64_t free, const std::string& folder);

// Asked when a run does not fit: set anyway to extract all the same.
using TNotEnoughRoomHandler =
    std::function<void(uint64_t needed, uint64_t free, const std::string& folder, bool& anyway)>;

// Compares needed with the free space of the volume that holds the native folder (the
// current folder when it is empty). When it does not fit, notEnoughRoom (when set) may
// let the run go on; otherwise ENotEnoughRoom ends it with NotEnoughRoomText. Nothing
// is checked when the free space cannot be found out.
void CheckRoom(platform::TVolumeProvider& volumes, std::string folder, uint64_t needed,
               const TNotEnoughRoomHandler& notEnoughRoom);

// Compares needed (the uncompressed sizes of the entries a run takes, added up) with
// the free space of the volume that holds owner's DestDir (the current folder when it
// is empty), through owner's volume provider. When it does not fit, OnNotEnoughRoom
// may let the run go on; otherwise ENotEnoughRoom ends it with NotEnoughRoomText.
// Nothing is checked when the free space cannot be found out.
void CheckRoomForExtraction(TVOZEvOvo& owner, uint64_t needed);

}  // namespace quiba

#pragma once
// The Zip64 extended information block (id 0x0001) of local and central headers: the
// 64-bit values of the fields whose classic value is saturated (0xFFFFFFFF, or 0xFFFF
// for the disk number), in a fixed order: uncompressed size, compressed size, local
// header offset, disk number. A local header that has the block holds both sizes.

#include <cstdint>
#include <span>

namespace quiba {

class TZipHeaderInfo;

// The version a reader needs to understand Zip64 records (4.5).
inline constexpr uint16_t kVersionZip64 = 45;

// Replaces the saturated sizes, offset and disk number of an entry just read from a
// central header with the block's values. Fields the block is too short for keep their
// classic values. False when a saturated field found no value.
bool ApplyZip64Central(TZipHeaderInfo& entry, std::span<const uint8_t> extra);

// The same for a local header: both sizes, when either is saturated.
bool ApplyZip64Local(TZipHeaderInfo& entry, std::span<const uint8_t> extra);

// True when a value of the entry does not fit its classic central header field.
bool NeedsZip64Central(const TZipHeaderInfo& entry);

// True when a size of the entry does not fit its classic field.
bool NeedsZip64Sizes(const TZipHeaderInfo& entry);

// Puts the central header's block into the entry's CentralExtra: the block any earlier
// writer left is dropped, and a new one is placed first when a value does not fit. It
// holds both sizes (the header's classic size fields then say 0xFFFFFFFF), then the
// offset when that does not fit; the version needed is raised to 4.5.
void RefreshZip64Central(TZipHeaderInfo& entry);

// Gives the local extra field a block with room for both sizes, so that a file whose
// size is not known to fit (it may grow, or compress badly) can be described once its
// data is written. The local header's length then stays the same. A block too short
// for both sizes is replaced; the other blocks follow when the field can hold them all.
void ReserveZip64Local(TZipHeaderInfo& entry);

// True when the local extra field holds a Zip64 block.
bool HasZip64Local(const TZipHeaderInfo& entry);

// Writes the entry's sizes into its local Zip64 block (when it has one).
void RefreshZip64Local(TZipHeaderInfo& entry);

}  // namespace quiba

#pragma once
// The Zip64 end of central directory record and its locator, which stand right before
// the classic end record when the entry count, the directory's size or its offset does
// not fit the classic fields.

#include <cstddef>
#include <cstdint>

#include "base/Stream.h"

namespace quiba {

// The values the classic end record and the Zip64 end record both hold: the disk
// numbers, the entry counts and where the directory lies. TEndCentral carries them
// with the comment; the Zip64 record reads and writes them alone.
struct TEndRecordValues {
    uint16_t ThisDisk = 0;
    uint16_t CentralDisk = 0;
    uint64_t EntriesOnDisk = 0;
    uint64_t TotalEntries = 0;
    uint64_t CentralSize = 0;
    uint64_t CentralOffset = 0;
    // Where the Zip64 end record was found (0: none).
    int64_t Zip64Position = 0;
};

inline constexpr uint32_t kZip64EndSignature = 0x06064B50;      // "PK" 06 06
inline constexpr uint32_t kZip64LocatorSignature = 0x07064B50;  // "PK" 06 07
inline constexpr size_t kZip64EndSize = 56;
inline constexpr size_t kZip64LocatorSize = 20;

// Where the directory that the records describe lies: at the offset they give, on the
// archive's parts (the archive itself), or at the start of the file that holds the
// records (the copy of a set's directory written beside its first volume, whose
// offset names a place on the set's volumes, not in the copy).
enum class TDirectoryPlace {
    AsRecorded,
    AtStart,
};

enum class TZip64EndState {
    Absent,   // no locator before the end record: the classic values stand
    Applied,  // the record's values replaced the classic ones
    Broken,   // a locator is there, but the record it points at is not, or lies
};

// Looks for the locator right before the end record at endRecordPosition and takes the
// counts, size and offset from the record it points at. The record must lie on this
// part, before the locator, and the directory it describes must fit between the start
// of the file and the record (for a directory AtStart: its size alone): anything else
// is Broken and the end record is left as it was.
TZip64EndState ReadZip64End(TStream& stream, int64_t endRecordPosition, TEndRecordValues& end,
                            TDirectoryPlace place = TDirectoryPlace::AsRecorded);

// True when a count, the directory's size or its offset needs the Zip64 records.
bool NeedsZip64End(const TEndRecordValues& end);

// Writes the Zip64 record and its locator at the stream position (the locator says the
// record is on end.ThisDisk, at that position).
void StoreZip64End(TStream& stream, const TEndRecordValues& end);

}  // namespace quiba

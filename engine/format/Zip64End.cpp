#include "format/Zip64End.h"

#include "format/ZipRecords.h"

namespace quiba {

namespace {

constexpr uint16_t kVersionZip64 = 45;
// The record's size field counts the bytes after itself: 44 without extensible data.
constexpr uint64_t kZip64EndBodySize = kZip64EndSize - 12;
constexpr uint16_t kLargestDisk = 0xFFFE;

bool ReadAt(TStream& stream, int64_t position, uint8_t* buffer, int64_t count)
{
    if (position < 0 || position + count > stream.Size())
        return false;
    stream.SetPosition(position);
    int64_t got = 0;
    while (got < count) {
        const int64_t n = stream.Read(buffer + got, count - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

struct TZip64Values {
    uint32_t thisDisk = 0;
    uint32_t centralDisk = 0;
    uint64_t entriesOnDisk = 0;
    uint64_t totalEntries = 0;
    uint64_t centralSize = 0;
    uint64_t centralOffset = 0;
};

// Reads a record at position that must end by limit; its values must describe a
// directory that lies before it (on its part, or from the start of the file) and has
// room for its headers.
bool ReadRecord(TStream& stream, int64_t position, int64_t limit, TDirectoryPlace place, TZip64Values& v)
{
    uint8_t r[kZip64EndSize];
    if (position < 0 || position + static_cast<int64_t>(kZip64EndSize) > limit ||
        !ReadAt(stream, position, r, sizeof r) || GetU32(r) != kZip64EndSignature)
        return false;
    const uint64_t bodySize = GetU64(r + 4);
    if (bodySize < kZip64EndBodySize || bodySize > static_cast<uint64_t>(limit - position) - 12)
        return false;
    v.thisDisk = GetU32(r + 16);
    v.centralDisk = GetU32(r + 20);
    v.entriesOnDisk = GetU64(r + 24);
    v.totalEntries = GetU64(r + 32);
    v.centralSize = GetU64(r + 40);
    v.centralOffset = GetU64(r + 48);
    if (v.thisDisk > kLargestDisk || v.centralDisk > v.thisDisk || v.entriesOnDisk > v.totalEntries)
        return false;
    // Every header takes at least 46 bytes of the directory.
    if (v.totalEntries > v.centralSize / kCentralHeaderSize)
        return false;
    const uint64_t here = static_cast<uint64_t>(position);
    if (place == TDirectoryPlace::AtStart)
        return v.centralSize <= here;
    if (v.centralDisk == v.thisDisk && (v.centralOffset > here || v.centralSize > here - v.centralOffset))
        return false;
    return true;
}

}  // namespace

TZip64EndState ReadZip64End(TStream& stream, int64_t endRecordPosition, TEndRecordValues& end, TDirectoryPlace place)
{
    const int64_t locatorPosition = endRecordPosition - static_cast<int64_t>(kZip64LocatorSize);
    uint8_t l[kZip64LocatorSize];
    if (!ReadAt(stream, locatorPosition, l, sizeof l) || GetU32(l) != kZip64LocatorSignature)
        return TZip64EndState::Absent;
    const uint32_t recordDisk = GetU32(l + 4);
    const uint64_t recordOffset = GetU64(l + 8);
    if (recordDisk != end.ThisDisk && end.ThisDisk != 0xFFFF)
        return TZip64EndState::Broken;
    // A record past the locator is a lie, whatever stands before the locator.
    if (recordOffset > static_cast<uint64_t>(locatorPosition))
        return TZip64EndState::Broken;
    TZip64Values v;
    // The record is where the locator says; an archive with bytes put in front of it
    // has it right before the locator instead.
    const int64_t besideLocator = locatorPosition - static_cast<int64_t>(kZip64EndSize);
    const bool found = ReadRecord(stream, static_cast<int64_t>(recordOffset), locatorPosition, place, v) ||
                       (static_cast<uint64_t>(besideLocator) != recordOffset &&
                        ReadRecord(stream, besideLocator, locatorPosition, place, v));
    if (!found)
        return TZip64EndState::Broken;
    end.ThisDisk = static_cast<uint16_t>(v.thisDisk);
    end.CentralDisk = static_cast<uint16_t>(v.centralDisk);
    end.EntriesOnDisk = v.entriesOnDisk;
    end.TotalEntries = v.totalEntries;
    end.CentralSize = v.centralSize;
    end.CentralOffset = v.centralOffset;
    return TZip64EndState::Applied;
}

bool NeedsZip64End(const TEndRecordValues& end)
{
    return end.EntriesOnDisk >= 0xFFFF || end.TotalEntries >= 0xFFFF || end.CentralSize >= 0xFFFFFFFFu ||
           end.CentralOffset >= 0xFFFFFFFFu;
}

void StoreZip64End(TStream& stream, const TEndRecordValues& end)
{
    const int64_t recordPosition = stream.Position();
    uint8_t r[kZip64EndSize + kZip64LocatorSize];
    PutU32(r, kZip64EndSignature);
    PutU64(r + 4, kZip64EndBodySize);
    PutU16(r + 12, kVersionZip64);
    PutU16(r + 14, kVersionZip64);
    PutU32(r + 16, end.ThisDisk);
    PutU32(r + 20, end.CentralDisk);
    PutU64(r + 24, end.EntriesOnDisk);
    PutU64(r + 32, end.TotalEntries);
    PutU64(r + 40, end.CentralSize);
    PutU64(r + 48, end.CentralOffset);
    uint8_t* l = r + kZip64EndSize;
    PutU32(l, kZip64LocatorSignature);
    PutU32(l + 4, end.ThisDisk);
    PutU64(l + 8, static_cast<uint64_t>(recordPosition));
    PutU32(l + 16, static_cast<uint32_t>(end.ThisDisk) + 1);
    stream.WriteBuffer(r, sizeof r);
}

}  // namespace quiba

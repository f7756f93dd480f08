/*
 * Reads entry times from an extra field and builds the extended-time extra data. Reading prefers
 * the extended-time block, whose times are signed 32-bit seconds. When that block is absent or
 * empty, reading falls back to the NTFS block, whose 100-nanosecond ticks since 1601 are converted
 * to seconds since 1970. Building writes a flag byte and then each time that fits in 32 bits; the
 * central variant carries only the modification time.
 */
#include "format/ExtendedTime.h"

#include <limits>

#include "format/ExtraFields.h"
#include "format/ZipRecords.h"

namespace quiba {
namespace {

constexpr uint8_t kHasModified = 0x01;
constexpr uint8_t kHasAccessed = 0x02;
constexpr uint8_t kHasCreated = 0x04;

bool Fits(int64_t seconds)
{
    // A time outside the signed 32-bit range is left out of the block, and its flag is cleared.
    return seconds >= std::numeric_limits<int32_t>::min() && seconds <= std::numeric_limits<int32_t>::max();
}

void AppendTime(std::vector<uint8_t>& data, int64_t seconds)
{
    uint8_t bytes[4];
    PutU32(bytes, static_cast<uint32_t>(static_cast<int32_t>(seconds)));
    data.insert(data.end(), bytes, bytes + 4);
}

// The flags and the times that fit; central blocks carry only the modification time.
std::vector<uint8_t> TimeData(int64_t modified, std::optional<int64_t> accessed, bool central)
{
    const bool hasModified = Fits(modified);
    const bool hasAccessed = accessed && Fits(*accessed);
    // The local and central blocks get the same flag byte; only the local block appends the access
    // time after it.
    std::vector<uint8_t> data{static_cast<uint8_t>((hasModified ? kHasModified : 0) | (hasAccessed ? kHasAccessed : 0))};
    if (hasModified)
        AppendTime(data, modified);
    if (hasAccessed && !central)
        AppendTime(data, *accessed);
    return data;
}

constexpr uint16_t kExtraNtfs = 0x000A;
constexpr uint16_t kNtfsTimesTag = 0x0001;
constexpr int64_t kFileTimeTicksPerSecond = 10000000;
constexpr int64_t kFileTimeTo1970 = 11644473600;  // seconds from 1601 to 1970

// The NTFS block: four reserved bytes, then tagged attributes; tag 1 holds the
// modification, access and creation times.
TExtendedTime ReadNtfsTimes(std::span<const uint8_t> extra)
{
    TExtendedTime times;
    const auto block = FindExtraBlock(extra, kExtraNtfs);
    if (!block || block->size() < 4)
        return times;
    // Because at never exceeds the block size, the unsigned subtraction cannot wrap. The loop
    // stops when fewer than four bytes remain for a tag and its size.
    for (size_t at = 4; block->size() - at >= 4;) {
        const uint16_t tag = GetU16(block->data() + at);
        const size_t size = GetU16(block->data() + at + 2);
        at += 4;
        // An attribute claiming more bytes than remain ends the scan and leaves every time unset.
        if (block->size() - at < size)
            break;
        if (tag == kNtfsTimesTag && size >= 24) {
            auto seconds = [&](size_t offset) {
                const uint64_t ticks = GetU64(block->data() + at + offset);
                // Integer division drops sub-second ticks; for example, 116444736000000000 ticks
                // give 11644473600 seconds, which is 0.
                return static_cast<int64_t>(ticks / kFileTimeTicksPerSecond) - kFileTimeTo1970;
            };
            times.Modified = seconds(0);
            times.Accessed = seconds(8);
            times.Created = seconds(16);
            break;
        }
        at += size;
    }
    return times;
}

}  // namespace

TExtendedTime ReadExtendedTime(std::span<const uint8_t> extra)
{
    TExtendedTime times;
    const auto block = FindExtraBlock(extra, kExtraExtendedTime);
    if (!block || block->empty())
        return ReadNtfsTimes(extra);
    const uint8_t flags = (*block)[0];
    size_t at = 1;
    auto next = [&](uint8_t bit, std::optional<int64_t>& slot) {
        // A clear flag or short data leaves the slot empty without advancing, so the next set flag
        // reads from the same position.
        if ((flags & bit) == 0 || block->size() - at < 4)
            return;
        // The cast sign-extends, so 0xFFFFFFFF reads as -1 second.
        slot = static_cast<int32_t>(GetU32(block->data() + at));
        at += 4;
    };
    next(kHasModified, times.Modified);
    next(kHasAccessed, times.Accessed);
    next(kHasCreated, times.Created);
    return times;
}

std::vector<uint8_t> LocalExtendedTimeData(int64_t modified, std::optional<int64_t> accessed)
{
    return TimeData(modified, accessed, false);
}

std::vector<uint8_t> CentralExtendedTimeData(int64_t modified, std::optional<int64_t> accessed)
{
    return TimeData(modified, accessed, true);
}

}  // namespace quiba

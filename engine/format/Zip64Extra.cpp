// The Zip64 extended information block of the entry record (declared with the record
// in ZipHeaderInfo.h).
#include <algorithm>
#include <vector>

#include "format/ExtraFields.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"

namespace quiba {

namespace {

constexpr uint32_t kSaturated32 = 0xFFFFFFFFu;
constexpr uint16_t kSaturated16 = 0xFFFFu;

// Reads the block's values one after another; a value the block is too short for is
// not there.
class TValueReader {
public:
    explicit TValueReader(std::span<const uint8_t> data) : data_(data) {}

    bool Take64(uint64_t& value)
    {
        if (data_.size() - at_ < 8)
            return false;
        value = GetU64(data_.data() + at_);
        at_ += 8;
        return true;
    }

    bool Take32(uint32_t& value)
    {
        if (data_.size() - at_ < 4)
            return false;
        value = GetU32(data_.data() + at_);
        at_ += 4;
        return true;
    }

private:
    std::span<const uint8_t> data_;
    size_t at_ = 0;
};

void Put64(std::vector<uint8_t>& out, uint64_t value)
{
    uint8_t bytes[8];
    PutU64(bytes, value);
    out.insert(out.end(), bytes, bytes + 8);
}

}  // namespace

bool ApplyZip64Central(TZipHeaderInfo& entry, std::span<const uint8_t> extra)
{
    const bool uncompressed = entry.UncompressedSize == kSaturated32;
    const bool compressed = entry.CompressedSize == kSaturated32;
    const bool offset = entry.LocalHeaderOffset == kSaturated32;
    const bool disk = entry.DiskStart == kSaturated16;
    if (!uncompressed && !compressed && !offset && !disk)
        return true;
    const auto block = FindExtraBlock(extra, kExtraZip64);
    if (!block)
        return false;
    TValueReader values(*block);
    bool complete = true;
    if (uncompressed)
        complete = values.Take64(entry.UncompressedSize) && complete;
    if (compressed && complete)
        complete = values.Take64(entry.CompressedSize);
    if (offset && complete)
        complete = values.Take64(entry.LocalHeaderOffset);
    if (disk && complete) {
        uint32_t number = 0;
        complete = values.Take32(number);
        // Sets of more than 65,535 parts are not read: the number stays saturated.
        if (complete && number < kSaturated16)
            entry.DiskStart = static_cast<uint16_t>(number);
    }
    return complete;
}

bool ApplyZip64Local(TZipHeaderInfo& entry, std::span<const uint8_t> extra)
{
    if (entry.UncompressedSize != kSaturated32 && entry.CompressedSize != kSaturated32)
        return true;
    const auto block = FindExtraBlock(extra, kExtraZip64);
    if (!block)
        return false;
    TValueReader values(*block);
    uint64_t uncompressed = 0;
    uint64_t compressed = 0;
    if (!values.Take64(uncompressed) || !values.Take64(compressed))
        return false;
    entry.UncompressedSize = uncompressed;
    entry.CompressedSize = compressed;
    return true;
}

bool NeedsZip64Sizes(const TZipHeaderInfo& entry)
{
    return entry.UncompressedSize >= kSaturated32 || entry.CompressedSize >= kSaturated32;
}

bool NeedsZip64Central(const TZipHeaderInfo& entry)
{
    return NeedsZip64Sizes(entry) || entry.LocalHeaderOffset >= kSaturated32;
}

void RefreshZip64Central(TZipHeaderInfo& entry)
{
    // An extra field that never held a block stays as it is, byte for byte.
    if (!NeedsZip64Central(entry) && !FindExtraBlock(entry.CentralExtra, kExtraZip64))
        return;
    std::vector<uint8_t> others = WithoutExtraBlock(entry.CentralExtra, kExtraZip64);
    if (!NeedsZip64Central(entry)) {
        entry.CentralExtra = std::move(others);
        return;
    }
    // Both sizes whenever there is a block. Info-ZIP's unzip 6.0 takes a size from a
    // block also when the header before had a value of 0xFFFFFFFF in that field: a block
    // holding only an offset, behind an entry of exactly 0xFFFFFFFF bytes, is misread.
    // (Python's zipfile and 7-Zip write both sizes in the same way.)
    std::vector<uint8_t> values;
    Put64(values, entry.UncompressedSize);
    Put64(values, entry.CompressedSize);
    if (entry.LocalHeaderOffset >= kSaturated32)
        Put64(values, entry.LocalHeaderOffset);
    std::vector<uint8_t> extra;
    AppendExtraBlock(extra, kExtraZip64, values);
    // The sizes come first; the other blocks follow when the header can hold them all.
    if (extra.size() + others.size() <= 0xFFFF)
        extra.insert(extra.end(), others.begin(), others.end());
    entry.CentralExtra = std::move(extra);
    entry.VersionNeeded = std::max(entry.VersionNeeded, kVersionZip64);
}

void ReserveZip64Local(TZipHeaderInfo& entry)
{
    if (HasZip64Local(entry))
        return;
    const std::vector<uint8_t> others = WithoutExtraBlock(entry.LocalExtra, kExtraZip64);
    const uint8_t room[16] = {};
    std::vector<uint8_t> extra;
    AppendExtraBlock(extra, kExtraZip64, room);
    if (extra.size() + others.size() <= 0xFFFF)
        extra.insert(extra.end(), others.begin(), others.end());
    entry.LocalExtra = std::move(extra);
    entry.LocalExtraLength = static_cast<uint16_t>(std::min<size_t>(entry.LocalExtra.size(), 0xFFFF));
    entry.VersionNeeded = std::max(entry.VersionNeeded, kVersionZip64);
}

bool HasZip64Local(const TZipHeaderInfo& entry)
{
    const auto block = FindExtraBlock(entry.LocalExtra, kExtraZip64);
    return block && block->size() >= 16;
}

void RefreshZip64Local(TZipHeaderInfo& entry)
{
    for (const TExtraBlock& block : ExtraBlocks(entry.LocalExtra)) {
        if (block.Id != kExtraZip64 || block.Data.size() < 16)
            continue;
        uint8_t* values = entry.LocalExtra.data() + (block.Data.data() - entry.LocalExtra.data());
        PutU64(values, entry.UncompressedSize);
        PutU64(values + 8, entry.CompressedSize);
        return;
    }
}

}  // namespace quiba

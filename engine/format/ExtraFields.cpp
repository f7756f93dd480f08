/*
 * Implements the extra-field helpers over one template walker, which steps through 4-byte id/size
 * headers and hands each whole block to a callback. The walk stops at a block whose size runs past
 * the end, or when the callback returns false. Listing, finding and removing are callbacks over
 * that walk, while appending writes a header directly after checking the 65535-byte limit.
 */
#include "format/ExtraFields.h"

#include "format/ZipRecords.h"

namespace quiba {
namespace {

constexpr size_t kBlockHeaderSize = 4;
constexpr size_t kMaxExtraLength = 0xFFFF;

// Calls visit(id, data, blockStart, blockEnd) for each whole block; returns where the walk
// stopped (the end of the run, or the start of the first block that does not fit).
template <typename Visit>
size_t WalkBlocks(std::span<const uint8_t> extra, Visit visit)
{
    size_t at = 0;
    // Subtracting keeps the test free of overflow: at only moves to an end already checked against
    // the size. For a 6-byte run whose first header gives size 5, 6 - 0 - 4 = 2 < 5, so the walk
    // stops and returns 0.
    while (extra.size() - at >= kBlockHeaderSize) {
        const uint16_t id = GetU16(extra.data() + at);
        const size_t size = GetU16(extra.data() + at + 2);
        if (extra.size() - at - kBlockHeaderSize < size)
            break;
        const size_t end = at + kBlockHeaderSize + size;
        // A false from the callback reports this block's start as the stop.
        if (!visit(id, extra.subspan(at + kBlockHeaderSize, size), at, end))
            return at;
        at = end;
    }
    return at;
}

}  // namespace

std::vector<TExtraBlock> ExtraBlocks(std::span<const uint8_t> extra)
{
    std::vector<TExtraBlock> blocks;
    WalkBlocks(extra, [&](uint16_t id, std::span<const uint8_t> data, size_t, size_t) {
        blocks.push_back({id, data});
        return true;
    });
    return blocks;
}

std::optional<std::span<const uint8_t>> FindExtraBlock(std::span<const uint8_t> extra, uint16_t id)
{
    std::optional<std::span<const uint8_t>> found;
    WalkBlocks(extra, [&](uint16_t blockId, std::span<const uint8_t> data, size_t, size_t) {
        if (blockId == id)
            found = data;
        // The walk continues until the first match, so later blocks with the same id are never
        // seen.
        return !found;
    });
    return found;
}

bool AppendExtraBlock(std::vector<uint8_t>& extra, uint16_t id, std::span<const uint8_t> data)
{
    // With an empty run, the largest block that fits has 65531 data bytes: 0 + 4 + 65531 = 65535.
    if (data.size() > kMaxExtraLength || extra.size() + kBlockHeaderSize + data.size() > kMaxExtraLength)
        return false;
    uint8_t header[kBlockHeaderSize];
    PutU16(header, id);
    PutU16(header + 2, static_cast<uint16_t>(data.size()));
    extra.insert(extra.end(), header, header + kBlockHeaderSize);
    extra.insert(extra.end(), data.begin(), data.end());
    return true;
}

std::vector<uint8_t> WithoutExtraBlock(std::span<const uint8_t> extra, uint16_t id)
{
    std::vector<uint8_t> kept;
    const size_t stop = WalkBlocks(extra, [&](uint16_t blockId, std::span<const uint8_t>, size_t begin, size_t end) {
        if (blockId != id)
            kept.insert(kept.end(), extra.begin() + static_cast<std::ptrdiff_t>(begin),
                        extra.begin() + static_cast<std::ptrdiff_t>(end));
        return true;
    });
    // When every block was whole, stop equals the size and nothing is added. Otherwise the
    // unfitting header and everything after it are copied, including any bytes with the removed
    // id.
    kept.insert(kept.end(), extra.begin() + static_cast<std::ptrdiff_t>(stop), extra.end());
    return kept;
}

}  // namespace quiba

// Walking, finding, appending and removing the blocks of an extra field, sound and damaged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/ExtraFields.h"

using namespace quiba;

namespace {

// Builds a single block through AppendExtraBlock and fails the test if it is refused.
std::vector<uint8_t> Block(uint16_t id, std::vector<uint8_t> data)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(AppendExtraBlock(out, id, data));
    return out;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Copies the span into a vector, so the comparison checks the contents.
std::vector<uint8_t> Bytes(std::span<const uint8_t> s)
{
    return {s.begin(), s.end()};
}

}  // namespace

TEST(ExtraFields, AppendWritesIdSizeAndData)
{
    // The id and the size are written little-endian, so 0x5455 becomes 55 54 and size 3 becomes 03
    // 00; empty data leaves only the four-byte header.
    EXPECT_EQ(Block(0x5455, {1, 2, 3}), (std::vector<uint8_t>{0x55, 0x54, 3, 0, 1, 2, 3}));
    EXPECT_EQ(Block(0x0001, {}), (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST(ExtraFields, FindAndListAcrossSoundAndDamagedRuns)
{
    const auto ut = Block(kExtraExtendedTime, {1, 0x10, 0x20, 0x30, 0x40});
    const auto zip64 = Block(kExtraZip64, {8, 7, 6, 5, 4, 3, 2, 1});
    const auto empty = Block(kExtraAes, {});
    struct Row {
        const char* name;
        std::vector<uint8_t> extra;
        std::vector<uint16_t> ids;  // the blocks listed, in order
        bool zip64Found;
    };
    // In the third row, the header 1,0,9,0 claims 9 bytes but only 2 follow, so listing stops
    // after the first block; in the fourth, 3 trailing bytes are too short for a header and are
    // skipped.
    const std::vector<Row> rows = {
        {"none", {}, {}, false},
        {"three blocks", Join({ut, empty, zip64}), {kExtraExtendedTime, kExtraAes, kExtraZip64}, true},
        {"last block runs past the end", Join({ut, {1, 0, 9, 0, 1, 2}}), {kExtraExtendedTime}, false},
        {"trailing bytes shorter than a block header", Join({zip64, {0, 0, 0}}), {kExtraZip64}, true},
        {"size field alone exceeds the run", {1, 0, 0xFF, 0xFF}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint16_t> ids;
        for (const TExtraBlock& block : ExtraBlocks(row.extra))
            ids.push_back(block.Id);
        EXPECT_EQ(ids, row.ids);
        const auto found = FindExtraBlock(row.extra, kExtraZip64);
        ASSERT_EQ(found.has_value(), row.zip64Found);
        if (found) {
            EXPECT_EQ(Bytes(*found), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
        }
    }
}

TEST(ExtraFields, FindTakesTheFirstOfTwoBlocksWithOneId)
{
    const auto extra = Join({Block(kExtraUnicodePath, {1}), Block(kExtraUnicodePath, {2})});
    EXPECT_EQ(Bytes(*FindExtraBlock(extra, kExtraUnicodePath)), std::vector<uint8_t>{1});
}

TEST(ExtraFields, WithoutRemovesEveryBlockOfTheIdAndKeepsDamagedTail)
{
    const auto a = Block(kExtraZip64, {1, 2});
    const auto b = Block(kExtraExtendedTime, {3});
    const std::vector<uint8_t> tail = {0x75, 0x78, 9, 0, 1};
    // The tail's header claims 9 bytes but carries 1, and it is kept byte for byte after both
    // zip64 blocks are removed.
    EXPECT_EQ(WithoutExtraBlock(Join({a, b, a, tail}), kExtraZip64), Join({b, tail}));
    EXPECT_EQ(WithoutExtraBlock(Join({b}), kExtraZip64), b);
}

TEST(ExtraFields, AppendRefusesARunLongerThanAHeaderHolds)
{
    // 0xFFFF-4-10 = 65521 bytes; adding a 4-byte header and 10 data bytes reaches exactly 0xFFFF,
    // the most a 16-bit length holds, so even an empty block no longer fits.
    std::vector<uint8_t> extra(0xFFFF - 4 - 10, 0);
    EXPECT_TRUE(AppendExtraBlock(extra, 1, std::vector<uint8_t>(10, 0)));
    EXPECT_EQ(extra.size(), 0xFFFFu);
    const size_t before = extra.size();
    EXPECT_FALSE(AppendExtraBlock(extra, 1, {}));
    EXPECT_EQ(extra.size(), before);
}

// Zip64 records: where the 0x0001 block appears in central and local headers around the
// 4 GiB boundaries, the Zip64 end record and locator written only when needed and read
// back, and hostile records that must be refused without trusting their numbers.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "format/EndCentral.h"
#include "format/ExtraFields.h"
#include "format/Zip64End.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"
#include "platform/FileStream.h"

using namespace quiba;
using namespace quiba::test;

namespace {

constexpr uint64_t k4GiB = 0x100000000ull;

TZipHeaderInfo Entry(uint64_t uncompressed, uint64_t compressed, uint64_t offset)
{
    TZipHeaderInfo entry;
    entry.SetFileName("big.bin");
    entry.UncompressedSize = uncompressed;
    entry.CompressedSize = compressed;
    entry.LocalHeaderOffset = offset;
    entry.CompressionMethod = 0;
    return entry;
}

// The values of the Zip64 block of an extra field, 8 bytes each; none without a block.
std::optional<std::vector<uint64_t>> Zip64Values(std::span<const uint8_t> extra)
{
    const auto block = FindExtraBlock(extra, kExtraZip64);
    if (!block)
        return std::nullopt;
    std::vector<uint64_t> values;
    for (size_t at = 0; at + 8 <= block->size(); at += 8)
        values.push_back(GetU64(block->data() + at));
    return values;
}

struct CentralRow {
    const char* name;
    uint64_t uncompressed, compressed, offset;
    std::vector<uint64_t> block;  // the values expected in the block, in order (none: no block)
};

}  // namespace

// Values below 0xFFFFFFFF stay in their classic fields. When one is 0xFFFFFFFF or more,
// the block holds both sizes (their classic fields say so), then the offset when that
// does not fit (unzip 6.0 misreads a block without the sizes behind an entry of exactly
// 0xFFFFFFFF bytes).
TEST(Zip64Central, BlockHoldsBothSizesThenAnOffsetThatDoesNotFit)
{
    const std::vector<CentralRow> rows = {
        {"all fit", 0xFFFFFFFEull, 0xFFFFFFFEull, 0xFFFFFFFEull, {}},
        {"uncompressed at the mark", 0xFFFFFFFFull, 1000, 0, {0xFFFFFFFFull, 1000}},
        {"compressed at the mark", 1000, 0xFFFFFFFFull, 0, {1000, 0xFFFFFFFFull}},
        {"stored 4 GiB", k4GiB, k4GiB, 0, {k4GiB, k4GiB}},
        {"only the offset", 10, 10, k4GiB + 5, {10, 10, k4GiB + 5}},
        {"offset at the mark", 10, 10, 0xFFFFFFFFull, {10, 10, 0xFFFFFFFFull}},
        {"sizes and offset", k4GiB + 1, 0xFFFFFFFFull, 0xFFFFFFFFull, {k4GiB + 1, 0xFFFFFFFFull, 0xFFFFFFFFull}},
    };
    for (const CentralRow& row : rows) {
        SCOPED_TRACE(row.name);
        TZipHeaderInfo entry = Entry(row.uncompressed, row.compressed, row.offset);
        entry.CentralExtra = {0x55, 0x54, 1, 0, 7};  // another writer's block travels along
        TMemoryStream out;
        entry.StoreCentral(out);
        const uint8_t* h = out.Bytes().data();
        const bool block = !row.block.empty();
        EXPECT_EQ(GetU32(h + 24), block ? 0xFFFFFFFFu : row.uncompressed);
        EXPECT_EQ(GetU32(h + 20), block ? 0xFFFFFFFFu : row.compressed);
        EXPECT_EQ(GetU32(h + 42), Classic32(row.offset));
        EXPECT_EQ(GetU16(h + 6), row.block.empty() ? 20 : kVersionZip64);

        TMemoryStream in(out.Bytes());
        TZipHeaderInfo back;
        ASSERT_TRUE(back.LoadCentral(in));
        back.CentralExtra.resize(back.CentralExtraLength);
        in.ReadBuffer(back.CentralExtra.data(), back.CentralExtraLength);
        const auto values = Zip64Values(back.CentralExtra);
        if (row.block.empty())
            EXPECT_FALSE(values.has_value());
        else
            EXPECT_EQ(values, row.block);
        EXPECT_TRUE(FindExtraBlock(back.CentralExtra, kExtraExtendedTime).has_value());
        EXPECT_TRUE(ApplyZip64Central(back, back.CentralExtra));
        EXPECT_EQ(back.UncompressedSize, row.uncompressed);
        EXPECT_EQ(back.CompressedSize, row.compressed);
        EXPECT_EQ(back.LocalHeaderOffset, row.offset);
    }
}

// An entry copied from another archive brings its old block; a header stored anew
// carries the block for its new values only.
TEST(Zip64Central, OldBlockIsReplacedOrDropped)
{
    TZipHeaderInfo entry = Entry(5, 5, 100);
    AppendExtraBlock(entry.CentralExtra, kExtraZip64, std::vector<uint8_t>(24, 0xAB));
    TMemoryStream small;
    entry.StoreCentral(small);
    EXPECT_TRUE(entry.CentralExtra.empty());
    EXPECT_EQ(GetU16(small.Bytes().data() + 30), 0);

    entry.LocalHeaderOffset = 6 * k4GiB;
    TMemoryStream far;
    entry.StoreCentral(far);
    EXPECT_EQ(Zip64Values(entry.CentralExtra), (std::vector<uint64_t>{5, 5, 6 * k4GiB}));
}

// Values a block is too short for keep their saturated classic value and are reported.
TEST(Zip64Central, ShortOrMissingBlockLeavesTheMark)
{
    TZipHeaderInfo entry = Entry(0xFFFFFFFFull, 0xFFFFFFFFull, 0xFFFFFFFFull);
    std::vector<uint8_t> extra;
    std::vector<uint8_t> one(8);
    PutU64(one.data(), 7 * k4GiB);
    AppendExtraBlock(extra, kExtraZip64, one);
    EXPECT_FALSE(ApplyZip64Central(entry, extra));
    EXPECT_EQ(entry.UncompressedSize, 7 * k4GiB);
    EXPECT_EQ(entry.CompressedSize, 0xFFFFFFFFull);
    EXPECT_EQ(entry.LocalHeaderOffset, 0xFFFFFFFFull);

    TZipHeaderInfo bare = Entry(0xFFFFFFFFull, 3, 4);
    EXPECT_FALSE(ApplyZip64Central(bare, {}));
    EXPECT_EQ(bare.UncompressedSize, 0xFFFFFFFFull);
}

// A local header with a reserved block writes both sizes there and all ones in the
// classic fields, whatever the sizes turned out to be; the header's length never changes.
TEST(Zip64Local, ReservedBlockTakesBothSizes)
{
    for (const uint64_t size : {uint64_t{100}, uint64_t{0xFFFFFFFEull}, uint64_t{0xFFFFFFFFull}, k4GiB, 5 * k4GiB / 4}) {
        SCOPED_TRACE(size);
        TZipHeaderInfo entry = Entry(0, 0, 0);
        ReserveZip64Local(entry);
        TMemoryStream placeholder;
        entry.StoreLocal(placeholder);
        entry.UncompressedSize = size;
        entry.CompressedSize = size + 12;
        TMemoryStream out;
        entry.StoreLocal(out);
        ASSERT_EQ(out.Bytes().size(), placeholder.Bytes().size());
        const uint8_t* h = out.Bytes().data();
        EXPECT_EQ(GetU32(h + 18), 0xFFFFFFFFu);
        EXPECT_EQ(GetU32(h + 22), 0xFFFFFFFFu);
        EXPECT_EQ(GetU16(h + 4), kVersionZip64);

        TMemoryStream in(out.Bytes());
        TZipHeaderInfo back;
        ASSERT_TRUE(back.LoadLocal(in));
        std::vector<uint8_t> extra(back.LocalExtraLength);
        in.ReadBuffer(extra.data(), static_cast<int64_t>(extra.size()));
        EXPECT_EQ(Zip64Values(extra), (std::vector<uint64_t>{size, size + 12}));
        EXPECT_TRUE(ApplyZip64Local(back, extra));
        EXPECT_EQ(back.UncompressedSize, size);
        EXPECT_EQ(back.CompressedSize, size + 12);
    }
}

TEST(Zip64Local, HeaderWithoutBlockStaysClassic)
{
    TZipHeaderInfo entry = Entry(0xFFFFFFFEull, 0xFFFFFFFEull, 0);
    TMemoryStream out;
    entry.StoreLocal(out);
    EXPECT_EQ(out.Bytes().size(), kLocalHeaderSize + 7);
    EXPECT_EQ(GetU32(out.Bytes().data() + 22), 0xFFFFFFFEu);
    EXPECT_EQ(GetU16(out.Bytes().data() + 4), 20);
}

// ---- End records ---------------------------------------------------------------------------

namespace {

struct EndRow {
    const char* name;
    uint64_t entries, centralSize, centralOffset;
    bool zip64;
};

// The end records of an archive whose directory ends where they start, in a sparse file
// (offsets past 4 GiB cost no disk space).
void WriteEndAt(const std::string& path, const TEndCentral& end)
{
    platform::TFileStream file(path, platform::fmCreate);
    file.SetPosition(static_cast<int64_t>(end.CentralOffset + end.CentralSize));
    end.Store(file);
}

}  // namespace

TEST(Zip64End, WrittenOnlyWhenNeededAndReadBack)
{
    const std::vector<EndRow> rows = {
        {"classic", 65534, 65534 * 50, 1000, false},
        {"65535 entries", 65535, 65535 * 50, 1000, true},
        {"70000 entries", 70000, 70000 * 50, 1000, true},
        {"directory past 4 GiB", 3, 200, 5 * k4GiB / 4, true},
        {"directory ends past 4 GiB", 3, 200, 0xFFFFFF00ull, false},
    };
    TempDir dir;
    for (const EndRow& row : rows) {
        SCOPED_TRACE(row.name);
        TEndCentral end;
        end.TotalEntries = end.EntriesOnDisk = row.entries;
        end.CentralSize = row.centralSize;
        end.CentralOffset = row.centralOffset;
        end.SetComment("note");
        const std::string path = dir / "end.bin";
        WriteEndAt(path, end);
        const uint64_t recordStart = row.centralOffset + row.centralSize;
        const uint64_t expectedSize = recordStart + (row.zip64 ? 76 : 0) + 22 + 4;
        EXPECT_EQ(std::filesystem::file_size(path), expectedSize);
        EXPECT_EQ(end.RecordSize(), expectedSize - recordStart);

        platform::TFileStream file(path, platform::fmOpenRead);
        TEndCentral back;
        ASSERT_TRUE(back.Locate(file));
        EXPECT_EQ(back.Zip64, row.zip64 ? TZip64EndState::Applied : TZip64EndState::Absent);
        EXPECT_EQ(back.TotalEntries, row.entries);
        EXPECT_EQ(back.EntriesOnDisk, row.entries);
        EXPECT_EQ(back.CentralSize, row.centralSize);
        EXPECT_EQ(back.CentralOffset, row.centralOffset);
        EXPECT_EQ(back.CommentOffset, static_cast<int64_t>(expectedSize - 4));
    }
}

namespace {

struct HostileRow {
    const char* name;
    uint64_t locatorOffset;  // where the locator says the record is
    uint64_t bodySize;       // the record's own size field
    uint64_t entries, centralSize, centralOffset;
    uint32_t signature;
};

// 100 bytes of directory space, then a Zip64 record, its locator and a saturated classic
// end record.
std::vector<uint8_t> HostileTail(const HostileRow& row)
{
    std::vector<uint8_t> bytes(100, 0);
    std::vector<uint8_t> r(kZip64EndSize + kZip64LocatorSize + kEndCentralSize, 0);
    PutU32(r.data(), row.signature);
    PutU64(r.data() + 4, row.bodySize);
    PutU64(r.data() + 24, row.entries);
    PutU64(r.data() + 32, row.entries);
    PutU64(r.data() + 40, row.centralSize);
    PutU64(r.data() + 48, row.centralOffset);
    uint8_t* l = r.data() + kZip64EndSize;
    PutU32(l, kZip64LocatorSignature);
    PutU64(l + 8, row.locatorOffset);
    PutU32(l + 16, 1);
    uint8_t* e = l + kZip64LocatorSize;
    PutU32(e, kEndCentralSignature);
    PutU16(e + 8, 0xFFFF);
    PutU16(e + 10, 0xFFFF);
    PutU32(e + 12, 0xFFFFFFFFu);
    PutU32(e + 16, 0xFFFFFFFFu);
    bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}

}  // namespace

TEST(Zip64End, HostileRecordsAreBrokenAndLeaveTheClassicValues)
{
    constexpr uint64_t kHuge = 0x7FFFFFFFFFFFFFFFull;
    const std::vector<HostileRow> rows = {
        {"sound", 100, 44, 2, 100, 0, kZip64EndSignature},
        {"locator past the end of the file", kHuge, 44, 2, 100, 0, 0},
        {"record signature wrong", 100, 44, 2, 100, 0, 0x06064B51},
        {"record size runs past the locator", 100, kHuge, 2, 100, 0, kZip64EndSignature},
        {"more entries than the directory holds", 100, 44, 3, 100, 0, kZip64EndSignature},
        {"2^63 entries", 100, 44, kHuge, 100, 0, kZip64EndSignature},
        {"directory past the record", 100, 44, 1, 100, 50, kZip64EndSignature},
        {"directory offset beyond the file", 100, 44, 1, 60, kHuge, kZip64EndSignature},
        {"directory size of 2^63", 100, 44, 1, kHuge, 0, kZip64EndSignature},
    };
    for (const HostileRow& row : rows) {
        SCOPED_TRACE(row.name);
        TMemoryStream stream(HostileTail(row));
        TEndCentral end;
        ASSERT_TRUE(end.Locate(stream));
        const bool sound = std::string(row.name) == "sound";
        EXPECT_EQ(end.Zip64, sound ? TZip64EndState::Applied : TZip64EndState::Broken);
        EXPECT_EQ(end.TotalEntries, sound ? row.entries : 0xFFFFu);
        EXPECT_EQ(end.CentralOffset, sound ? row.centralOffset : 0xFFFFFFFFu);
    }
}

// The copy of a set's directory holds the directory from its first byte, while its Zip64
// record keeps the set's offset (a place on the set's last volume, often far beyond the
// copy's own size). Read as a copy, the record is checked against the copy's start;
// read as an archive, the same bytes stay refused.
TEST(Zip64End, DirectoryCopyIsCheckedFromItsStart)
{
    constexpr uint64_t kHuge = 0x7FFFFFFFFFFFFFFFull;
    struct CopyRow {
        HostileRow tail;
        TZip64EndState asCopy, asArchive;
    };
    const std::vector<CopyRow> rows = {
        {{"offset on the set's volume", 100, 44, 2, 100, 5000000, kZip64EndSignature},
         TZip64EndState::Applied, TZip64EndState::Broken},
        {{"offset of 2^63", 100, 44, 2, 100, kHuge, kZip64EndSignature},
         TZip64EndState::Applied, TZip64EndState::Broken},
        {{"directory fills the copy", 100, 44, 2, 100, 0, kZip64EndSignature},
         TZip64EndState::Applied, TZip64EndState::Applied},
        {{"directory larger than the copy", 100, 44, 2, 101, 0, kZip64EndSignature},
         TZip64EndState::Broken, TZip64EndState::Broken},
        {{"directory size of 2^63", 100, 44, 1, kHuge, 5000000, kZip64EndSignature},
         TZip64EndState::Broken, TZip64EndState::Broken},
        {{"2^63 entries", 100, 44, kHuge, 100, 5000000, kZip64EndSignature},
         TZip64EndState::Broken, TZip64EndState::Broken},
        {{"locator past the end of the copy", kHuge, 44, 2, 100, 5000000, kZip64EndSignature},
         TZip64EndState::Broken, TZip64EndState::Broken},
    };
    for (const CopyRow& row : rows) {
        SCOPED_TRACE(row.tail.name);
        for (const TDirectoryPlace place : {TDirectoryPlace::AtStart, TDirectoryPlace::AsRecorded}) {
            const bool copy = place == TDirectoryPlace::AtStart;
            SCOPED_TRACE(copy ? "read as a copy" : "read as an archive");
            TMemoryStream stream(HostileTail(row.tail));
            TEndCentral end;
            ASSERT_TRUE(end.Locate(stream, place));
            const TZip64EndState expected = copy ? row.asCopy : row.asArchive;
            EXPECT_EQ(end.Zip64, expected);
            const bool applied = expected == TZip64EndState::Applied;
            EXPECT_EQ(end.TotalEntries, applied ? row.tail.entries : 0xFFFFu);
            EXPECT_EQ(end.CentralSize, applied ? row.tail.centralSize : 0xFFFFFFFFu);
            EXPECT_EQ(end.CentralOffset, applied ? row.tail.centralOffset : 0xFFFFFFFFu);
        }
    }
}

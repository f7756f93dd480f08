// The 4 GiB boundaries as the engine writes them: a sparse file of 0xFFFFFFFE,
// 0xFFFFFFFF or 0x100000000 bytes, then a small file behind it. Where the Zip64 values
// stand in the local and central headers and in the end records is read from the
// archive's bytes, and unzip, 7z and Python test each archive and read its sizes.
// Every row writes up to 4 GiB (label "large", not in the sanitizer build).

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "LargeArchives.h"
#include "VUDEvuTestSupport.h"

using namespace quiba;
using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t k4GiB = 0x100000000ull;
constexpr uint32_t kSaturated = 0xFFFFFFFFu;
const std::string kEdgeHead = "the first bytes of a file at the edge";
const std::string kAfterData = "a small file whose header lies past the big one\n";

using TValues = std::optional<std::vector<uint64_t>>;

struct TBoundaryRow {
    const char* name;
    uint64_t size;
    int level;  // 0 stores the file
    // The big entry's central header has a Zip64 block (holding both sizes) because a
    // size reaches 0xFFFFFFFF.
    bool sizesInBlock;
    // The small file's local header lies past 4 GiB, so the central directory does too.
    bool pastTheBoundary;
};

const TBoundaryRow kRows[] = {
    {"stored 0xFFFFFFFE", 0xFFFFFFFEull, 0, false, true},
    {"stored 0xFFFFFFFF", 0xFFFFFFFFull, 0, true, true},
    {"stored 0x100000000", k4GiB, 0, true, true},
    {"deflated 0x100000000", k4GiB, 1, true, false},
};

class Zip64Boundary : public ::testing::TestWithParam<TBoundaryRow> {};

}  // namespace

TEST_P(Zip64Boundary, FieldsStandWhereTheyAreNeededAndThePeersAgree)
{
    if (!HavePeers())
        GTEST_SKIP() << "unzip, zip, 7z or python3 missing";
    const TBoundaryRow& row = GetParam();
    PreferMemoryTempFolder(row.size);
    TempDir dir;
    const fs::path src = dir.Path() / "src";
    fs::create_directories(src);
    MakeSparseFile(src / "edge.bin", row.size, kEdgeHead);
    WriteFile((src / "after.txt").string(), kAfterData);
    const std::string archive = dir / "edge.zip";
    {
        TVUDEvu zip;
        zip.SetZipName(archive);
        zip.PackLevel = row.level;
        zip.FilesList = {(src / "edge.bin").string(), (src / "after.txt").string()};
        ASSERT_EQ(zip.ZipFiles(), 2);
    }

    const TRawArchive raw = ReadRawArchive(archive);
    ASSERT_EQ(raw.Entries.size(), 2u);
    const TRawEntry& edge = raw.Entries[0];
    const TRawEntry& after = raw.Entries[1];
    ASSERT_EQ(edge.Name, "edge.bin");
    ASSERT_EQ(after.Name, "after.txt");

    // The big file's local header: a file this close to 4 GiB gets the block before its
    // data is written, both classic sizes say so, and the block holds both sizes.
    ASSERT_TRUE(edge.LocalZip64.has_value());
    ASSERT_EQ(edge.LocalZip64->size(), 2u);
    EXPECT_EQ(edge.LocalUncompressed, kSaturated);
    EXPECT_EQ(edge.LocalCompressed, kSaturated);
    EXPECT_EQ((*edge.LocalZip64)[0], row.size);
    const uint64_t packed = (*edge.LocalZip64)[1];
    EXPECT_EQ(packed == row.size, row.level == 0);
    EXPECT_EQ(edge.LocalVersionNeeded, 45);
    EXPECT_EQ(after.Offset, edge.DataStart + packed) << "the data ends where the block says";

    // Its central header: sizes below 0xFFFFFFFF stay classic; once one is 0xFFFFFFFF or
    // more, the block holds both (uncompressed first) and both classic fields say so.
    // The offset 0 stays classic.
    EXPECT_EQ(edge.CentralZip64, (row.sizesInBlock ? TValues{{row.size, packed}} : TValues{}));
    EXPECT_EQ(edge.CentralUncompressed, row.sizesInBlock ? kSaturated : row.size);
    EXPECT_EQ(edge.CentralCompressed, row.sizesInBlock ? kSaturated : packed);
    EXPECT_EQ(edge.CentralOffset, 0u);
    EXPECT_EQ(edge.VersionNeeded, 45);

    // The small file: a classic local header; once it lies past 0xFFFFFFFF its central
    // header's block holds its sizes and its offset.
    const uint64_t afterPacked = after.LocalCompressed;
    EXPECT_EQ(after.LocalZip64, TValues{});
    EXPECT_EQ(after.LocalUncompressed, kAfterData.size());
    EXPECT_EQ(after.CentralZip64,
              (row.pastTheBoundary ? TValues{{kAfterData.size(), afterPacked, after.Offset}} : TValues{}));
    EXPECT_EQ(after.CentralUncompressed, row.pastTheBoundary ? kSaturated : kAfterData.size());
    EXPECT_EQ(after.CentralOffset, row.pastTheBoundary ? kSaturated : after.Offset);
    EXPECT_EQ(after.Offset >= kSaturated, row.pastTheBoundary);

    // The end records: the Zip64 record and its locator only when the directory starts
    // past 4 GiB; the classic fields keep every value that fits.
    const TRawEnd& end = raw.End;
    const uint64_t directoryStart = after.DataStart + afterPacked;
    EXPECT_EQ(end.Zip64, row.pastTheBoundary);
    EXPECT_EQ(end.Entries, 2);
    if (row.pastTheBoundary) {
        EXPECT_EQ(end.CentralOffset, kSaturated);
        EXPECT_EQ(end.Zip64CentralOffset, directoryStart);
        EXPECT_EQ(end.Zip64Entries, 2u);
        EXPECT_EQ(end.Zip64CentralSize, end.CentralSize);
        EXPECT_EQ(end.LocatorRecordOffset, end.RecordAt);
        EXPECT_EQ(end.RecordAt, directoryStart + end.CentralSize);
    } else {
        EXPECT_EQ(end.CentralOffset, directoryStart);
    }

    // The peers test the archive and read the sizes and the small file as written.
    EXPECT_EQ(PeerVerdicts(archive), kAllPeersAgree);
    const auto sizes = RunCommand(
        "python3 -c 'import sys, zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): "
        "print(i.filename, i.file_size, i.compress_size, i.header_offset)' " +
        Quote(archive));
    EXPECT_EQ(sizes.output, "edge.bin " + std::to_string(row.size) + " " + std::to_string(packed) + " 0\n" +
                                "after.txt " + std::to_string(kAfterData.size()) + " " +
                                std::to_string(afterPacked) + " " + std::to_string(after.Offset) + "\n");
    EXPECT_EQ(RunCommand("unzip -p " + Quote(archive) + " after.txt").output, kAfterData);
    const auto head = RunCommand("unzip -p " + Quote(archive) + " edge.bin | head -c " +
                                 std::to_string(kEdgeHead.size()));
    EXPECT_EQ(head.output, kEdgeHead);

    // So does our reader.
    TVOZEvOvo reader;
    reader.SetZipName(archive);
    reader.ReadDirectory();
    ASSERT_EQ(reader.EntryCount(), 2);
    EXPECT_EQ(reader.EntrySize(0), row.size);
    EXPECT_EQ(reader.EntryPackedSize(0), packed);
    EXPECT_TRUE(reader.TestEntry(1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Zip64Boundary, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TBoundaryRow>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

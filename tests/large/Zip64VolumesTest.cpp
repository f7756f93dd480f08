// A set of numbered blocks whose directory needs the Zip64 records (more than 65,535
// entries), with the copy of its directory written beside the first block. The copy
// holds the directory from its first byte, while its records keep the set's offset, a
// place on the last block far beyond the copy's own size. The set is read from its
// last block and tested by 7-Zip; without its last block it is read from the copy.
// Tens of thousands of files: label "large".

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "LargeArchives.h"
#include "VUDEvuTestSupport.h"
#include "read/DiskParts.h"

using namespace quiba;
using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

constexpr int kEmptyFiles = 65536;
constexpr int64_t kFirstBlock = 1 << 20;
constexpr int64_t kBlock = 64 << 20;
// Stored after the empty files, so that the directory starts on the last block
// further in than its own size.
const std::string kPadding = MixedBytes(8 << 20, 7);

std::string EmptyName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "e%05d", i);
    return name;
}

}  // namespace

TEST(Zip64Volumes, DirectoryCopyOfASetWithZip64RecordsServesAMissingLastBlock)
{
    if (!HasTool("7z"))
        GTEST_SKIP() << "7z is not installed";
    PreferMemoryTempFolder(kBlock);
    TempDir dir;
    const fs::path src = dir.Path() / "src";
    fs::create_directories(src);
    fs::create_directories(dir.Path() / "out");
    fs::create_directories(dir.Path() / "tmp");
    WriteFile((src / "padding.bin").string(), kPadding);
    for (int i = 0; i < kEmptyFiles; ++i)
        WriteFile((src / EmptyName(i)).string(), std::string());
    const int entries = kEmptyFiles + 1;

    const std::string archive = (dir.Path() / "out" / "set.zip").string();
    {
        TVUDEvu zip;
        zip.SetZipName(archive);
        zip.TempPath = (dir.Path() / "tmp").string();
        zip.PackLevel = 0;
        zip.MultiZipInfo.MultiMode = mmBlocks;
        zip.MultiZipInfo.FirstBlockSize = kFirstBlock;
        zip.MultiZipInfo.BlockSize = kBlock;
        zip.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
        zip.FilesList = {(src / "e*").string(), (src / "p*").string()};
        ASSERT_EQ(zip.ZipFiles(), entries);
    }
    const std::vector<std::string> volumes = {PartFileName(archive, 1), PartFileName(archive, 2)};
    ASSERT_TRUE(fs::exists(volumes[1]));
    ASSERT_FALSE(fs::exists(PartFileName(archive, 3)));
    const std::string copyName = (dir.Path() / "out" / "set.zfc").string();
    ASSERT_TRUE(fs::exists(copyName));

    // The set: its last block ends in the Zip64 record (the count does not fit 16 bits),
    // and the directory starts on that block further in than its own size.
    const TRawArchive set = ReadRawArchive(volumes[1], false);
    const TRawEnd& end = set.End;
    ASSERT_TRUE(end.Zip64);
    EXPECT_EQ(end.Entries, 0xFFFF);
    EXPECT_EQ(end.Zip64Entries, static_cast<uint64_t>(entries));
    EXPECT_GT(end.Zip64CentralOffset, end.Zip64CentralSize);

    // The copy: the same directory from its first byte, and the same records, whose
    // locator names the record's place in the copy.
    const auto copy = ReadFile(copyName);
    const auto last = ReadFile(volumes[1]);
    ASSERT_EQ(copy.size(), last.size() - end.Zip64CentralOffset);
    EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(end.Zip64CentralSize),
                           last.begin() + static_cast<std::ptrdiff_t>(end.Zip64CentralOffset)));
    const size_t recordAt = end.Zip64CentralSize;
    EXPECT_EQ(GetU32(copy.data() + recordAt), 0x06064B50u);
    EXPECT_EQ(GetU64(copy.data() + recordAt + 32), static_cast<uint64_t>(entries));
    EXPECT_EQ(GetU64(copy.data() + recordAt + 48), end.Zip64CentralOffset);
    EXPECT_EQ(GetU64(copy.data() + recordAt + 56 + 8), recordAt);

    // The whole set, from its last block: our reader and 7-Zip.
    {
        TVOZEvOvo reader;
        reader.SetZipName(volumes[1]);
        reader.ReadDirectory();
        EXPECT_EQ(reader.EntryCount(), entries);
        EXPECT_EQ(reader.DiskCount(), 2);
    }
    {
        TempDir peer;
        fs::copy_file(volumes[0], peer / "t.z01");
        fs::copy_file(volumes[1], peer / "t.zip");
        const auto r = RunCommand("7z t -bd " + Quote(peer / "t.zip"));
        EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 2000);
        EXPECT_NE(r.output.find("Everything is Ok"), std::string::npos) << r.output.substr(0, 2000);
    }

    // Without its last block, the set is read from the copy beside the first one, and
    // what lies on the first block tests sound.
    fs::remove(volumes[1]);
    TVOZEvOvo reader;
    int asked = 0;
    reader.OnGetNextDisk = [&](TVOZEvOvo&, int, std::string& name) {
        ++asked;
        name.clear();
    };
    reader.SetZipName(volumes[0]);
    reader.ReadDirectory();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(reader.DiskCount(), 2);
    ASSERT_EQ(reader.EntryCount(), entries);
    std::set<std::string> names;
    for (int i = 0; i < reader.EntryCount(); ++i)
        names.insert(reader.EntryName(i));
    std::set<std::string> expected = {"padding.bin"};
    for (int i = 0; i < kEmptyFiles; ++i)
        expected.insert(EmptyName(i));
    EXPECT_EQ(names, expected);
    // In the order of the set: the first entry is at the start of the first block, the
    // padding last.
    reader.SortEntries(ByNone);
    EXPECT_EQ(reader.EntrySize(0), 0u);
    EXPECT_TRUE(reader.TestEntry(0)) << reader.EntryName(0);
    EXPECT_EQ(reader.EntryName(entries - 1), "padding.bin");
    EXPECT_EQ(reader.EntrySize(entries - 1), kPadding.size());
}

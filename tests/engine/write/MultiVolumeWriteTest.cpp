// The writer's multi-volume output: numbered block files and spanned removable disks
// (through the simulated volume provider). Every set is checked three ways: its
// layout is walked record by record from the bytes of its volumes, our reader reads
// it back from its last volume and extracts every entry bit for bit, and 7-Zip tests
// it as a multi-volume zip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "read/DiskParts.h"
#include "base/Format.h"
#include "write/MultiVolumeWriter.h"
#include "VUDEvuTestSupport.h"
#include "base/ZipExceptions.h"
#include "platform/SimulatedVolumeProvider.h"

using namespace quiba;
using namespace quiba::test;

namespace {

uint32_t Get16(const std::string& b, size_t at)
{
    return static_cast<uint8_t>(b.at(at)) | (static_cast<uint8_t>(b.at(at + 1)) << 8);
}

uint32_t Get32(const std::string& b, size_t at)
{
    return Get16(b, at) | (Get16(b, at + 2) << 16);
}

std::string Bytes(const std::string& path)
{
    const auto v = ReadFile(path);
    return std::string(v.begin(), v.end());
}

struct TEndRecord {
    size_t At = 0;  // position in the last volume
    uint32_t ThisDisk = 0, CentralDisk = 0, EntriesOnDisk = 0, TotalEntries = 0;
    uint32_t CentralSize = 0, CentralOffset = 0;
};

// The layout of a set, walked from the bytes of its volumes as the zip format
// describes it: the end record closes the last volume; the central headers run from
// CentralDisk/CentralOffset, each whole on one volume; every local header the
// directory points at is whole on its volume.
struct TLayout {
    std::vector<std::string> Volumes;
    TEndRecord End;
    std::vector<uint32_t> EntryDisks, EntryOffsets;
    std::vector<std::string> Names;
    uint32_t LastCentralDisk = 0;  // the volume of the last central header
};

TLayout WalkLayout(const std::vector<std::string>& volumePaths)
{
    TLayout layout;
    for (const auto& path : volumePaths)
        layout.Volumes.push_back(Bytes(path));
    const std::string& last = layout.Volumes.back();
    const size_t at = last.rfind(std::string("PK\x05\x06", 4));
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos)
        return layout;
    TEndRecord& end = layout.End;
    end.At = at;
    end.ThisDisk = Get16(last, at + 4);
    end.CentralDisk = Get16(last, at + 6);
    end.EntriesOnDisk = Get16(last, at + 8);
    end.TotalEntries = Get16(last, at + 10);
    end.CentralSize = Get32(last, at + 12);
    end.CentralOffset = Get32(last, at + 16);
    EXPECT_EQ(at + 22 + Get16(last, at + 20), last.size()) << "the end record closes the last volume";
    EXPECT_EQ(end.ThisDisk + 1, layout.Volumes.size());

    size_t disk = end.CentralDisk;
    size_t pos = end.CentralOffset;
    uint64_t directoryBytes = 0;
    uint32_t onLastDisk = 0;
    for (uint32_t i = 0; i < end.TotalEntries; ++i) {
        if (pos == layout.Volumes.at(disk).size()) {  // the next header starts the next volume
            ++disk;
            pos = 0;
            onLastDisk = 0;
        }
        const std::string& v = layout.Volumes.at(disk);
        EXPECT_EQ(v.compare(pos, 4, "PK\x01\x02"), 0) << "central header " << i;
        const size_t size = 46 + Get16(v, pos + 28) + Get16(v, pos + 30) + Get16(v, pos + 32);
        EXPECT_LE(pos + size, v.size()) << "central header " << i << " is split";
        layout.Names.push_back(v.substr(pos + 46, Get16(v, pos + 28)));
        layout.EntryDisks.push_back(Get16(v, pos + 34));
        layout.EntryOffsets.push_back(Get32(v, pos + 42));
        directoryBytes += size;
        pos += size;
        ++onLastDisk;
    }
    layout.LastCentralDisk = static_cast<uint32_t>(disk);
    if (disk == end.ThisDisk) {
        EXPECT_EQ(pos, end.At) << "the end record follows the directory";
        EXPECT_EQ(end.EntriesOnDisk, onLastDisk);
    } else {
        EXPECT_EQ(disk + 1, end.ThisDisk);
        EXPECT_EQ(pos, layout.Volumes.at(disk).size());
        EXPECT_EQ(end.At, 0u) << "an end record alone on its volume";
        EXPECT_EQ(end.EntriesOnDisk, 0u);
    }
    EXPECT_EQ(directoryBytes, end.CentralSize);

    for (size_t i = 0; i < layout.EntryDisks.size(); ++i) {
        const std::string& v = layout.Volumes.at(layout.EntryDisks[i]);
        const size_t off = layout.EntryOffsets[i];
        EXPECT_EQ(v.compare(off, 4, "PK\x03\x04"), 0) << layout.Names[i];
        EXPECT_LE(off + 30 + Get16(v, off + 26) + Get16(v, off + 28), v.size()) << layout.Names[i] << " is split";
    }
    return layout;
}

// Reads the set from volumePath with our reader, recording which parts reading the
// directory asks for, and extracts every entry. Stored name -> bytes.
std::map<std::string, std::string> ReadBack(TVOZEvOvo& reader, const std::string& volumePath,
                                            std::vector<int>* asked = nullptr)
{
    TempDir out;
    auto chain = reader.OnGetNextDisk;
    bool reading = true;
    reader.OnGetNextDisk = [&](TVOZEvOvo& sender, int n, std::string& name) {
        if (asked && reading)
            asked->push_back(n);
        chain(sender, n, name);
    };
    reader.SetZipName(volumePath);
    reader.ReadDirectory();
    reading = false;
    reader.OverwriteMode = Always;
    reader.RecreateDirs = true;
    reader.DoAll = true;
    reader.SetDestDir(out.Path().string());
    const int extracted = reader.Extract();
    EXPECT_EQ(extracted, reader.EntryCount());
    std::map<std::string, std::string> result;
    for (int i = 0; i < reader.EntryCount(); ++i) {
        std::string name = reader.EntryFullName(i);
        if (!name.empty() && name.back() == '\\') {
            result[name] = "<dir>";
            continue;
        }
        std::replace(name.begin(), name.end(), '\\', '/');
        result[name] = Bytes((out.Path() / name).string());
    }
    reader.OnGetNextDisk = chain;
    return result;
}

// 7-Zip reads a multi-volume zip named name.z01, name.z02 ... name.zip.
void SevenZipTestsSet(const std::vector<std::string>& volumePaths, const std::string& password = {})
{
    if (!HasTool("7z"))
        GTEST_SKIP() << "7z is not installed";
    TempDir dir;
    for (size_t i = 0; i + 1 < volumePaths.size(); ++i)
        std::filesystem::copy_file(volumePaths[i], dir / Format("t.z%02d", static_cast<int>(i + 1)));
    std::filesystem::copy_file(volumePaths.back(), dir / "t.zip");
    const auto r = RunCommand("7z t -p" + Quote(password) + " " + Quote(dir / "t.zip"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Everything is Ok"), std::string::npos) << r.output;
}

// ---- Settings ---------------------------------------------------------------------------

TEST(MultiVolumeSettings, AssignCopiesEverySettingAndTheReaderAccessorsMapOntoThem)
{
    TVUDEvu source;
    TMultiZipInfo& info = source.MultiZipInfo;
    info.BlockSize = 1000;
    info.FirstBlockSize = 2000;
    info.SaveOnFirstDisk = 300;
    info.SaveZipInfoOnFirstDisk = true;
    info.MultiMode = mmSpan;
    info.CheckDiskLabels = false;
    info.WriteDiskLabels = false;
    int prepared = 0, copies = 0;
    source.OnPrepareNextDisk = [&](TVUDEvu&, int) { ++prepared; };
    source.OnStartSpanCopy = [&](TVUDEvu&, const std::string&, int64_t) { ++copies; };

    TVUDEvu target;
    target.Assign(source);
    const TMultiZipInfo& copied = target.MultiZipInfo;
    EXPECT_EQ(copied.BlockSize, 1000);
    EXPECT_EQ(copied.FirstBlockSize, 2000);
    EXPECT_EQ(copied.SaveOnFirstDisk, 300);
    EXPECT_TRUE(copied.SaveZipInfoOnFirstDisk);
    EXPECT_EQ(copied.MultiMode, mmSpan);
    EXPECT_FALSE(copied.CheckDiskLabels);
    EXPECT_FALSE(copied.WriteDiskLabels);
    ASSERT_TRUE(target.OnPrepareNextDisk && target.OnStartSpanCopy);
    target.OnPrepareNextDisk(target, 2);
    target.OnStartSpanCopy(target, "a", 1);
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(copies, 1);

    // What the reader sets is the writer's setting, and the other way round.
    TVOZEvOvo& asReader = target;
    asReader.SetMultiMode(mmBlocks);
    asReader.SetCheckDiskLabels(true);
    EXPECT_EQ(target.MultiZipInfo.MultiMode, mmBlocks);
    EXPECT_TRUE(target.MultiZipInfo.CheckDiskLabels);
    target.MultiZipInfo.MultiMode = mmNone;
    EXPECT_EQ(asReader.MultiMode(), mmNone);
}

// ---- Blocks -----------------------------------------------------------------------------

class MultiVolumeBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        zip.TempPath = (dir.Path() / "tmp").string();
        std::filesystem::create_directories(zip.TempPath);
        std::filesystem::create_directories(dir.Path() / "out");
        archive = (dir.Path() / "out" / "set.zip").string();
    }

    // Adds the files (in name order, without paths) as blocks of set.zip.
    int Write(const TFileSet& files, int64_t first, int64_t block, int packLevel = 0)
    {
        MakeFiles(dir.Path() / "src", files);
        zip.SetZipName(archive);
        zip.MultiZipInfo.MultiMode = mmBlocks;
        zip.MultiZipInfo.FirstBlockSize = first;
        zip.MultiZipInfo.BlockSize = block;
        zip.PackLevel = packLevel;
        zip.FilesList.clear();
        for (const auto& [name, data] : files)
            zip.FilesList.push_back((dir.Path() / "src" / name).string());
        return zip.ZipFiles();
    }

    // The volumes on disk: set.001, set.002 ... or the plain set.zip.
    std::vector<std::string> Volumes() const
    {
        std::vector<std::string> parts;
        for (int n = 1; std::filesystem::exists(PartFileName(archive, n)); ++n)
            parts.push_back(PartFileName(archive, n));
        if (parts.empty() && std::filesystem::exists(archive))
            parts.push_back(archive);
        return parts;
    }

    TempDir dir;
    std::string archive;
    TVUDEvu zip;
};

TEST_F(MultiVolumeBlocks, DataThatFitsTheFirstBlockIsOnePlainArchive)
{
    const TFileSet files = StandardFiles();
    std::map<std::string, std::string> flat;
    for (const auto& [name, data] : files)
        flat[name.substr(name.rfind('/') + 1)] = data;
    EXPECT_EQ(Write(flat, 1457600, 1457600, 6), 6);
    EXPECT_EQ(Volumes(), std::vector<std::string>{archive});
    EXPECT_FALSE(std::filesystem::exists(PartFileName(archive, 1)));
    EXPECT_EQ(zip.ZipName(), archive);
    EXPECT_EQ(zip.DiskCount(), 1);
    EXPECT_EQ(FolderListing(dir.Path() / "out"), std::vector<std::string>{"set.zip"});
    EXPECT_EQ(FolderListing(zip.TempPath), std::vector<std::string>{});

    const TLayout layout = WalkLayout(Volumes());
    EXPECT_EQ(layout.End.ThisDisk, 0u);
    TVOZEvOvo reader;
    EXPECT_EQ(ReadBack(reader, archive), flat);
    if (HasTool("unzip")) {
        const auto r = RunCommand("unzip -t " + Quote(archive));
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
}

// Stored files of known sizes, so that each case puts a boundary at a chosen byte.
// Names are five characters: local headers are 48 bytes (35 and the 13-byte timestamp
// block), central headers 60 (51 and a 9-byte one), the end record 22.
struct TBoundaryCase {
    const char* label;
    std::vector<size_t> sizes;  // files a.bin, b.bin, c.bin ...
    int64_t first, block;
    std::vector<size_t> volumeSizes;
    std::vector<uint32_t> entryDisks, entryOffsets;
    uint32_t centralDisk, centralOffset;
};

void PrintTo(const TBoundaryCase& c, std::ostream* os)
{
    *os << c.label;
}

const TBoundaryCase kBoundaryCases[] = {
    // After a (48 + 100) the room left, 48, is not larger than b's header: b starts
    // the second block, the first block stays short of its size.
    {"header that does not fit starts the next block", {100, 100}, 196, 1000, {148, 290}, {0, 1}, {0, 0}, 1, 148},
    // One byte more: b's header fits, and its data is cut after 1 byte.
    {"header that just fits stays", {100, 100}, 197, 1000, {197, 241}, {0, 0}, {0, 148}, 1, 99},
    // 2500 bytes of data over blocks of 1000: cut exactly at the block size.
    {"data split exactly at the block size", {2500}, 1000, 1000, {1000, 1000, 630}, {0}, {0}, 2, 548},
    // The data fills the first block exactly: the next header starts a new block.
    {"data ending exactly at the end of a block", {952, 10}, 1000, 1000, {1000, 200}, {0, 1}, {0, 0}, 1, 58},
    // 59 bytes left after the data: the directory starts the next block at offset 0.
    {"directory starting on a new block", {100}, 207, 1000, {148, 82}, {0}, {0}, 1, 0},
    // 60 bytes left: the header fits exactly, the end record moves on alone.
    {"central header filling a block exactly", {100}, 208, 1000, {208, 22}, {0}, {0}, 0, 148},
    // The second central header does not fit: the directory continues on block 2.
    {"directory split between headers", {10, 10}, 235, 1000, {176, 82}, {0, 0}, {0, 58}, 0, 116},
    // 21 bytes left after the directory: the end record is never split.
    {"end record alone on the last block", {100}, 229, 1000, {208, 22}, {0}, {0}, 0, 148},
};

class MultiVolumeBoundaries : public MultiVolumeBlocks, public ::testing::WithParamInterface<TBoundaryCase> {};

TEST_P(MultiVolumeBoundaries, LayoutReadBackAndPeer)
{
    const TBoundaryCase& c = GetParam();
    TFileSet files;
    for (size_t i = 0; i < c.sizes.size(); ++i)
        files[std::string(1, static_cast<char>('a' + i)) + ".bin"] = MixedBytes(c.sizes[i], static_cast<unsigned>(i));
    EXPECT_EQ(Write(files, c.first, c.block), static_cast<int>(files.size()));

    const std::vector<std::string> volumes = Volumes();
    ASSERT_EQ(volumes.size(), c.volumeSizes.size());
    EXPECT_EQ(zip.ZipName(), volumes.back()) << "the set is read from its last block";
    EXPECT_EQ(zip.DiskCount(), static_cast<int>(volumes.size()));
    for (size_t i = 0; i < volumes.size(); ++i) {
        EXPECT_EQ(std::filesystem::file_size(volumes[i]), c.volumeSizes[i]) << volumes[i];
        EXPECT_LE(std::filesystem::file_size(volumes[i]), static_cast<uintmax_t>(i == 0 ? c.first : c.block));
    }
    const TLayout layout = WalkLayout(volumes);
    EXPECT_EQ(layout.EntryDisks, c.entryDisks);
    EXPECT_EQ(layout.EntryOffsets, c.entryOffsets);
    EXPECT_EQ(layout.End.CentralDisk, c.centralDisk);
    EXPECT_EQ(layout.End.CentralOffset, c.centralOffset);

    // The directory in memory is the new set's.
    TVOZEvOvo reader;
    std::vector<int> asked;
    EXPECT_EQ(ReadBack(reader, volumes.back(), &asked), files);
    // A directory that starts before the last part is read from its first part on,
    // part after part (1-based numbers).
    std::vector<int> inOrder;
    if (layout.End.CentralDisk != layout.End.ThisDisk)
        for (uint32_t n = layout.End.CentralDisk; n <= layout.LastCentralDisk; ++n)
            inOrder.push_back(static_cast<int>(n + 1));
    EXPECT_EQ(asked, inOrder);
    EXPECT_EQ(reader.DiskCount(), static_cast<int>(volumes.size()));
    SevenZipTestsSet(volumes);
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiVolumeBoundaries, ::testing::ValuesIn(kBoundaryCases),
                         [](const ::testing::TestParamInfo<TBoundaryCase>& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(MultiVolumeBlocks, FoldersOfCompressedEncryptedFilesOverManyBlocksExtractBitForBit)
{
    TFileSet files = StandardFiles();
    files["noise.bin"] = MixedBytes(1, 9) + std::string(40000, '\0') + MixedBytes(90000, 10);
    const std::string src = (dir.Path() / "src").string();
    MakeFiles(src, files);
    zip.SetZipName(archive);
    zip.MultiZipInfo.MultiMode = mmBlocks;
    zip.MultiZipInfo.FirstBlockSize = 30000;
    zip.MultiZipInfo.BlockSize = 25000;
    zip.PackLevel = 9;
    zip.Password = "secret";
    zip.SetRootDir(src);
    zip.SetRelativePaths(true);
    zip.AddDirEntriesOnRecurse = true;  // directory entries have their header written at once
    zip.FilesList = {src + "/*.*"};
    EXPECT_EQ(zip.ZipFiles(), static_cast<int>(files.size()) + 2);
    const std::vector<std::string> volumes = Volumes();
    ASSERT_GE(volumes.size(), 4u);
    for (size_t i = 0; i < volumes.size(); ++i)
        EXPECT_LE(std::filesystem::file_size(volumes[i]), i == 0 ? 30000u : 25000u);
    WalkLayout(volumes);
    EXPECT_EQ(FolderListing(zip.TempPath), std::vector<std::string>{}) << "no temporary entry file stays";

    TVOZEvOvo reader;
    reader.Password = "secret";
    TFileSet expected = files;
    expected["sub\\"] = expected["sub\\deeper\\"] = "<dir>";
    EXPECT_EQ(ReadBack(reader, volumes.back()), expected);
    for (int i = 0; i < reader.EntryCount(); ++i)
        EXPECT_TRUE(reader.TestEntry(i)) << reader.EntryFullName(i);
    SevenZipTestsSet(volumes, "secret");
    if (HasTool("7z")) {
        // And 7-Zip extracts the same bytes with the password.
        TempDir sets, out;
        for (size_t i = 0; i + 1 < volumes.size(); ++i)
            std::filesystem::copy_file(volumes[i], sets / Format("t.z%02d", static_cast<int>(i + 1)));
        std::filesystem::copy_file(volumes.back(), sets / "t.zip");
        const auto r = RunCommand("7z x -psecret -o" + Quote(out.Path().string()) + " " + Quote(sets / "t.zip"));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        for (const auto& [name, data] : files)
            EXPECT_EQ(Bytes(out / name), data) << name;
    }
}

TEST_F(MultiVolumeBlocks, ProgressCountsBothPassesAndSpanCopiesAreAnnounced)
{
    const TFileSet files = {{"a.txt", MixedBytes(60000, 1)}, {"b.txt", MixedBytes(20000, 2)}};
    std::vector<int> total, file;
    std::vector<size_t> copyStarts, ends;  // positions in file
    size_t totalAtLastEnd = 0;
    std::vector<std::pair<std::string, int64_t>> copies;
    zip.OnTotalPercentDone = [&](TVOZEvOvo&, int p) { total.push_back(p); };
    zip.OnFilePercentDone = [&](TVOZEvOvo&, int p) { file.push_back(p); };
    zip.OnStartSpanCopy = [&](TVUDEvu&, const std::string& name, int64_t size) {
        copies.emplace_back(name, size);
        copyStarts.push_back(file.size());
    };
    zip.OnEndZip = [&](TVUDEvu&, const std::string&, uint64_t, uint64_t, uint64_t) {
        ends.push_back(file.size());
        totalAtLastEnd = total.size();
    };
    Write(files, 20000, 20000, 6);

    TVOZEvOvo reader;
    reader.SetZipName(zip.ZipName());
    reader.ReadDirectory();
    std::vector<std::pair<std::string, int64_t>> packed;
    for (int i = 0; i < reader.EntryCount(); ++i)
        packed.emplace_back(reader.EntryName(i), reader.EntryPackedSize(i));
    EXPECT_EQ(copies, packed) << "each entry's compressed data is announced before it is copied";

    // Compressing a file counts its first half (up to 50), copying its data the
    // second (above 50, up to 100).
    ASSERT_EQ(copyStarts.size(), 2u);
    ASSERT_EQ(ends.size(), 2u);
    size_t from = 0;
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(::testing::PrintToString(file));
        ASSERT_LT(from, copyStarts[i]);
        ASSERT_LT(copyStarts[i], ends[i]);
        for (size_t k = from; k < copyStarts[i]; ++k)
            EXPECT_LE(file[k], 50);
        EXPECT_EQ(file[copyStarts[i] - 1], 50);
        for (size_t k = copyStarts[i]; k < ends[i]; ++k)
            EXPECT_GT(file[k], 50);
        EXPECT_EQ(file[ends[i] - 1], 100);
        from = ends[i];
    }
    // The whole only rises, and the copy of the last byte completes it: the total
    // counts each file once and its compressed data once.
    EXPECT_TRUE(std::is_sorted(total.begin(), total.end())) << ::testing::PrintToString(total);
    ASSERT_GT(totalAtLastEnd, 0u);
    EXPECT_EQ(total[totalAtLastEnd - 1], 100);
}

TEST_F(MultiVolumeBlocks, DirectoryCopyFileForSeveralBlocksServesAMissingLastBlock)
{
    zip.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
    const TFileSet files = {{"a.bin", MixedBytes(3000, 1)}, {"b.bin", MixedBytes(3000, 2)}};
    Write(files, 2500, 2500);
    const std::vector<std::string> volumes = Volumes();
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(zip.MultiZipInfo.SaveOnFirstDisk, 2 * 58 + 2070);
    const std::string copyName = (dir.Path() / "out" / "set.zfc").string();
    ASSERT_TRUE(std::filesystem::exists(copyName));

    // The copy is the directory and end record exactly as the last block holds them.
    const TLayout layout = WalkLayout(volumes);
    ASSERT_EQ(layout.End.CentralDisk, 2u);
    EXPECT_EQ(Bytes(copyName), layout.Volumes[2].substr(layout.End.CentralOffset));

    // Without the last block the reader takes the directory from the copy.
    std::filesystem::remove(volumes[2]);
    TVOZEvOvo reader;
    int asked = 0;
    reader.OnGetNextDisk = [&](TVOZEvOvo& sender, int n, std::string& name) {
        ++asked;
        sender.DefaultGetNextDisk(n, name);
    };
    reader.SetZipName(volumes[0]);
    reader.ReadDirectory();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(reader.DiskCount(), 3);
    ASSERT_EQ(reader.EntryCount(), 2);
    EXPECT_EQ(reader.EntryName(0), "a.bin");
    EXPECT_EQ(reader.EntryName(1), "b.bin");
    EXPECT_EQ(reader.EntrySize(1), 3000u);
    EXPECT_TRUE(reader.TestEntry(0)) << "a.bin lies on the blocks still there";

    // A run that fits one block writes no copy.
    TempDir other;
    TVUDEvu single;
    single.MultiZipInfo.MultiMode = mmBlocks;
    single.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
    single.SetZipName(other / "one.zip");
    single.FilesList = {(dir.Path() / "src" / "a.bin").string()};
    EXPECT_EQ(single.ZipFiles(), 1);
    EXPECT_EQ(FolderListing(other.Path()), std::vector<std::string>{"one.zip"});
}

TEST_F(MultiVolumeBlocks, DirectoryCopyThatCannotBeCreatedIsReportedAndTheSetStands)
{
    zip.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
    std::filesystem::create_directories(dir.Path() / "out" / "set.zfc");  // a folder in the way
    std::vector<std::string> messages;
    zip.UserInterface.MessageBox = [&](const std::string&, const std::string& text, TMessageButtons, TMessageIcon) {
        messages.push_back(text);
        return TMessageResult::Ok;
    };
    const TFileSet files = {{"a.bin", MixedBytes(3000, 1)}};
    EXPECT_EQ(Write(files, 2000, 2000), 1);
    EXPECT_EQ(messages, std::vector<std::string>{"Unable to create Zip Configuration File to disk"});
    TVOZEvOvo reader;
    EXPECT_EQ(ReadBack(reader, Volumes().back()), files);
}

TEST_F(MultiVolumeBlocks, BlockSizesWithoutRoomAreRefused)
{
    const TFileSet files = {{"a.bin", "x"}};
    for (const auto& [first, block] : std::vector<std::pair<int64_t, int64_t>>{{0, 1000}, {1000, 0}, {1000, -5}}) {
        EXPECT_THROW(Write(files, first, block), Exception) << first << "/" << block;
        EXPECT_EQ(FolderListing(dir.Path() / "out"), std::vector<std::string>{});
    }
}

// ---- Runs that would lose the entries of an existing archive -------------------------------

struct TRefusedRun {
    const char* label;
    std::function<void(TVUDEvu&, const std::string& folder)> run;
};

const TRefusedRun kRefusedRuns[] = {
    {"add", [](TVUDEvu& z, const std::string& folder) {
         z.FilesList = {folder + "/src/a.bin"};
         z.ZipFiles();
     }},
    {"add without the multi-volume setting", [](TVUDEvu& z, const std::string& folder) {
         z.SetMultiMode(mmNone);
         z.FilesList = {folder + "/src/a.bin"};
         z.ZipFiles();
     }},
    {"remove", [](TVUDEvu& z, const std::string&) {
         z.SetEntrySelected(0, true);
         z.RemoveEntries();
     }},
    {"save changes", [](TVUDEvu& z, const std::string&) {
         z.SetEntryPath(0, "moved");
         z.SaveChanges();
     }},
    {"repair", [](TVUDEvu& z, const std::string& folder) {
         // The damaged archive to read, then the name for the fixed one.
         z.UserInterface.OpenFile = [folder, asked = 0](const TOpenFileRequest&) mutable {
             return std::optional<std::string>(folder + (asked++ == 0 ? "/out/set.003" : "/out/fixed.zip"));
         };
         z.RepairArchive();
     }},
    {"self-extractor", [](TVUDEvu& z, const std::string& folder) {
         WriteFile(folder + "/stub.bin", std::string(100, 'S'));
         z.MakeSelfExtractor(folder + "/stub.bin");
     }},
};

TEST_F(MultiVolumeBlocks, RunsOnAnArchiveReadAsASetAreRefusedAndChangeNothing)
{
    const TFileSet files = {{"a.bin", MixedBytes(3000, 1)}, {"b.bin", MixedBytes(3000, 2)}};
    for (const TRefusedRun& row : kRefusedRuns) {
        SCOPED_TRACE(row.label);
        std::filesystem::remove_all(dir.Path() / "out");
        std::filesystem::create_directories(dir.Path() / "out");
        TVUDEvu writer;
        writer.MultiZipInfo.MultiMode = mmBlocks;
        writer.MultiZipInfo.FirstBlockSize = writer.MultiZipInfo.BlockSize = 2500;
        writer.PackLevel = 0;
        MakeFiles(dir.Path() / "src", files);
        writer.SetZipName(archive);
        writer.FilesList = {(dir.Path() / "src" / "a.bin").string(), (dir.Path() / "src" / "b.bin").string()};
        ASSERT_EQ(writer.ZipFiles(), 2);
        const std::vector<std::string> volumes = Volumes();
        ASSERT_EQ(volumes.size(), 3u);
        std::map<std::string, std::string> before;
        for (const auto& v : volumes)
            before[v] = Bytes(v);

        // The set as the program opens it: from its last block.
        TVUDEvu opened;
        opened.SetZipName(volumes.back());
        opened.ReadDirectory();
        ASSERT_EQ(opened.MultiMode(), mmBlocks);
        try {
            row.run(opened, dir.Path().string());
            ADD_FAILURE() << "the run was not refused";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), kMultiDiskArchiveUnchangeable);
        }
        std::map<std::string, std::string> after;
        for (const auto& v : Volumes())
            after[v] = Bytes(v);
        EXPECT_EQ(after, before);
        EXPECT_EQ(FolderListing(dir.Path() / "out"), (std::vector<std::string>{"set.001", "set.002", "set.003"}));
        // The directory in memory is still the set's.
        EXPECT_EQ(opened.EntryCount(), 2);
    }
}

TEST_F(MultiVolumeBlocks, MultiVolumeRunOverAnExistingArchiveIsRefused)
{
    // A plain archive under the name, written by a plain run.
    MakeFiles(dir.Path() / "src", {{"a.bin", "alpha"}});
    TVUDEvu plain;
    plain.SetZipName(archive);
    plain.FilesList = {(dir.Path() / "src" / "a.bin").string()};
    ASSERT_EQ(plain.ZipFiles(), 1);
    const std::string before = Bytes(archive);

    zip.SetZipName(archive);
    zip.MultiZipInfo.MultiMode = mmBlocks;
    zip.FilesList = {(dir.Path() / "src" / "a.bin").string()};
    try {
        zip.ZipFiles();
        ADD_FAILURE() << "the run was not refused";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), archive + " already exists: a multi-volume archive is always written as a new set");
    }
    EXPECT_EQ(Bytes(archive), before);
    EXPECT_EQ(FolderListing(dir.Path() / "out"), std::vector<std::string>{"set.zip"});
}

// ---- Spanned disks --------------------------------------------------------------------------

class MultiVolumeSpanned : public ::testing::Test {
protected:
    void MakeDrive(bool removable, std::vector<uint64_t> capacities)
    {
        drive = std::make_unique<platform::TSimulatedVolumeProvider>((dir.Path() / "drive").string(), removable);
        for (uint64_t capacity : capacities)
            drive->AddDisk(capacity, "OLD LABEL");
        drive->InsertDisk(0);
        zip.SetVolumeProvider(*drive);
        zip.TempPath = (dir.Path() / "tmp").string();
        std::filesystem::create_directories(zip.TempPath);
        archive = (dir.Path() / "drive" / "set.zip").string();
        zip.SetZipName(archive);
        zip.MultiZipInfo.MultiMode = mmSpan;
        zip.PackLevel = 0;
        MakeFiles(dir.Path() / "src", files);
        for (const auto& [name, data] : files)
            zip.FilesList.push_back((dir.Path() / "src" / name).string());
    }

    // Answers every "insert disk" question by putting in the next disk (as the user
    // would), recording the question.
    void AnswerWithNextDisk()
    {
        zip.UserInterface.MessageBox = [this](const std::string&, const std::string& text, TMessageButtons,
                                              TMessageIcon) {
            questions.push_back(text);
            drive->InsertNextDisk();
            return TMessageResult::Ok;
        };
    }

    // Reads the set back from the disk in the drive, inserting the disk each
    // question asks for (disks[n - 1] for part n).
    std::map<std::string, std::string> ReadSetBack(std::vector<int> disks, bool checkLabels = true)
    {
        TVOZEvOvo reader;
        reader.SetVolumeProvider(*drive);
        reader.SetCheckDiskLabels(checkLabels);
        reader.OnGetNextDisk = [this, disks](TVOZEvOvo&, int n, std::string&) {
            drive->InsertDisk(disks.at(static_cast<size_t>(n - 1)));
        };
        drive->InsertDisk(disks.back());
        return ReadBack(reader, archive);
    }

    TempDir dir;
    std::unique_ptr<platform::TSimulatedVolumeProvider> drive;
    std::string archive;
    TVUDEvu zip;
    std::vector<std::string> questions;
    const TFileSet files = {{"a.bin", MixedBytes(3000, 1)}, {"b.bin", MixedBytes(2000, 2)}};
};

struct TLabelCase {
    const char* label;
    bool removable;
    bool writeLabels;
    std::vector<std::string> labels;  // of the disks after the run
};

void PrintTo(const TLabelCase& c, std::ostream* os)
{
    *os << c.label;
}

class MultiVolumeSpanLabels : public MultiVolumeSpanned, public ::testing::WithParamInterface<TLabelCase> {};

TEST_P(MultiVolumeSpanLabels, DisksAreAskedForFilledAndLabelled)
{
    const TLabelCase& c = GetParam();
    MakeDrive(c.removable, {2000, 2000, 2000});
    zip.MultiZipInfo.WriteDiskLabels = c.writeLabels;
    AnswerWithNextDisk();
    std::vector<int> prepared;
    zip.OnPrepareNextDisk = [&](TVUDEvu&, int n) { prepared.push_back(n); };
    EXPECT_EQ(zip.ZipFiles(), 2);

    EXPECT_EQ(questions, (std::vector<std::string>{"Please insert disk 2 of the multi-disk set.",
                                                   "Please insert disk 3 of the multi-disk set."}));
    EXPECT_EQ(prepared, (std::vector<int>{2, 3}));
    std::vector<std::string> labels, volumes;
    for (int i = 0; i < drive->DiskCount(); ++i) {
        labels.push_back(drive->DiskLabel(i));
        const auto onDisk = drive->DiskFiles(i);
        EXPECT_EQ(onDisk.size(), 1u) << "disk " << i;
        ASSERT_TRUE(onDisk.count("set.zip")) << "disk " << i;
        volumes.push_back(onDisk.at("set.zip"));
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(volumes[0].size(), 2000u) << "the first disk is filled";
    EXPECT_EQ(volumes[1].size(), 2000u);
    EXPECT_EQ(zip.DiskCount(), 3);

    // The same bytes as numbered files walk as a sound set and read back.
    TempDir copies;
    std::vector<std::string> paths;
    for (size_t i = 0; i < volumes.size(); ++i) {
        paths.push_back(copies / Format("set.%03d", static_cast<int>(i + 1)));
        WriteFile(paths.back(), volumes[i]);
    }
    const TLayout layout = WalkLayout(paths);
    EXPECT_EQ(layout.EntryDisks, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(ReadSetBack({0, 1, 2}, c.removable && c.writeLabels), files);
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiVolumeSpanLabels,
                         ::testing::Values(TLabelCase{"removable", true, true, {"PKBACK# 001", "PKBACK# 002", "PKBACK# 003"}},
                                           TLabelCase{"removable_labels_off", true, false,
                                                      {"OLD LABEL", "OLD LABEL", "OLD LABEL"}},
                                           TLabelCase{"fixed_volume", false, true,
                                                      {"OLD LABEL", "OLD LABEL", "OLD LABEL"}}),
                         [](const ::testing::TestParamInfo<TLabelCase>& info) { return std::string(info.param.label); });

TEST_F(MultiVolumeSpanned, RefusingTheDiskChangeRollsBack)
{
    MakeDrive(true, {2000, 2000});
    int asked = 0;
    zip.UserInterface.MessageBox = [&](const std::string&, const std::string&, TMessageButtons, TMessageIcon) {
        ++asked;
        return TMessageResult::Cancel;
    };
    try {
        zip.ZipFiles();
        ADD_FAILURE() << "no exception";
    } catch (const EUserCanceled& e) {
        EXPECT_STREQ(e.what(), "User canceled Zip operation");
    }
    EXPECT_EQ(asked, 1);
    // The finished first volume stays on its disk; nothing else is left anywhere.
    const auto onDisk = drive->DiskFiles(0);
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_EQ(onDisk.begin()->second.size(), 2000u);
    EXPECT_EQ(FolderListing(zip.TempPath), std::vector<std::string>{});
    EXPECT_FALSE(zip.Busy());
    EXPECT_EQ(zip.EntryCount(), 0);

    // A handler that empties the name refuses the same way, on the first change.
    TVUDEvu other;
    other.SetVolumeProvider(*drive);
    drive->InsertDisk(1);
    other.SetZipName(archive);
    other.MultiZipInfo.MultiMode = mmSpan;
    other.PackLevel = 0;
    other.FilesList = {(dir.Path() / "src" / "a.bin").string()};
    other.OnGetNextDisk = [](TVOZEvOvo&, int, std::string& name) { name.clear(); };
    EXPECT_THROW(other.ZipFiles(), EUserCanceled);
}

TEST_F(MultiVolumeSpanned, AFullDiskIsRefusedAndAnotherAskedFor)
{
    MakeDrive(true, {2000, 0, 4000});
    std::vector<int> askedFor;
    zip.OnGetNextDisk = [&](TVOZEvOvo&, int n, std::string&) {
        askedFor.push_back(n);
        drive->InsertNextDisk();
    };
    std::vector<int> prepared;
    zip.OnPrepareNextDisk = [&](TVUDEvu&, int n) { prepared.push_back(n); };
    EXPECT_EQ(zip.ZipFiles(), 2);
    ASSERT_EQ(askedFor, (std::vector<int>{2, 2})) << "disk 2 is asked for again after the full disk";
    EXPECT_EQ(prepared, std::vector<int>{2});
    EXPECT_TRUE(drive->DiskFiles(1).empty());
    EXPECT_EQ(drive->DiskLabel(1), "OLD LABEL");
    EXPECT_EQ(drive->DiskLabel(2), "PKBACK# 002");
    EXPECT_EQ(ReadSetBack({0, 2}), files);
}

TEST_F(MultiVolumeSpanned, ADiskChangeWithoutANewDiskKeepsTheFinishedVolume)
{
    MakeDrive(true, {2000, 4000});
    std::vector<int> askedFor;
    zip.OnGetNextDisk = [&](TVOZEvOvo&, int n, std::string&) {
        askedFor.push_back(n);
        if (askedFor.size() > 1)  // the first answer leaves the full disk in the drive
            drive->InsertNextDisk();
    };
    EXPECT_EQ(zip.ZipFiles(), 2);
    ASSERT_EQ(askedFor, (std::vector<int>{2, 2}));
    ASSERT_EQ(drive->DiskFiles(0).count("set.zip"), 1u);
    EXPECT_EQ(drive->DiskFiles(0).at("set.zip").size(), 2000u);
    ASSERT_EQ(drive->DiskFiles(1).count("set.zip"), 1u);
    EXPECT_EQ(ReadSetBack({0, 1}), files);
}

TEST_F(MultiVolumeSpanned, SpaceKeptOnTheFirstDiskAndTheDirectoryCopyGoesThere)
{
    MakeDrive(true, {6000, 6000, 6000});
    zip.MultiZipInfo.SaveOnFirstDisk = 1000;
    zip.MultiZipInfo.SaveZipInfoOnFirstDisk = true;  // raises the kept space by 2 * 58 + 2070
    AnswerWithNextDisk();
    zip.OnGetNextDisk = [&](TVOZEvOvo& sender, int n, std::string& name) {
        if (n == 1)  // the first disk again, for the directory copy
            drive->InsertDisk(0);
        else
            sender.DefaultGetNextDisk(n, name);
    };
    EXPECT_EQ(zip.ZipFiles(), 2);
    EXPECT_EQ(zip.MultiZipInfo.SaveOnFirstDisk, 1000 + 2 * 58 + 2070);
    const auto first = drive->DiskFiles(0);
    ASSERT_TRUE(first.count("set.zip"));
    EXPECT_EQ(first.at("set.zip").size(), 6000u - 3186u);
    ASSERT_TRUE(first.count("set.zfc")) << "the copy is on the first disk";
    EXPECT_EQ(drive->CurrentDisk(), 0);
    EXPECT_FALSE(drive->DiskFiles(1).count("set.zfc"));

    // With the last disk lost, the first disk and its copy still list the set.
    TVOZEvOvo reader;
    reader.SetVolumeProvider(*drive);
    reader.SetZipName(archive);
    reader.ReadDirectory();
    ASSERT_EQ(reader.EntryCount(), 2);
    EXPECT_EQ(reader.EntryName(1), "b.bin");
}

}  // namespace

// Multi-disk sets read from their last part: numbered part files, spanned removable
// disks (through the simulated volume provider) and the directory copy file.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "read/VOZEvOvo.h"
#include "VOZEvOvoTestArchive.h"
#include "base/ZipExceptions.h"
#include "platform/NativePath.h"
#include "platform/SimulatedVolumeProvider.h"

using namespace quiba;
using namespace quiba::test;

namespace {

// Three parts: entry a on part 1, b and c on part 2; the directory starts on part 2
// and its second header is cut after 20 bytes, continuing on part 3 with the end
// record and the archive comment.
TestArchive ThreePartSet()
{
    TestArchive a;
    a.Add("a.txt", "first part", "note a");
    a.NewPart();
    a.Add("b.txt", "second part");
    a.Add("c.txt", "also second", "note c");
    const int firstHeader = 46 + 5 + 6;
    a.Finish("set comment", firstHeader + 20);
    return a;
}

std::vector<std::string> Names(TVOZEvOvo& zip)
{
    std::vector<std::string> names;
    for (int i = 0; i < zip.EntryCount(); ++i)
        names.push_back(zip.EntryFullName(i));
    return names;
}

TEST(VOZEvOvoMultiDisk, NumberedPartsAreAskedForInOrder)
{
    const TestArchive set = ThreePartSet();
    ASSERT_EQ(set.PartCount(), 3u);
    TempDir dir;
    for (size_t i = 0; i < 3; ++i)
        WriteFile(dir / ("set.00" + std::to_string(i + 1)), set.Bytes(i));

    TVOZEvOvo zip;
    std::vector<int> asked;
    zip.OnGetNextDisk = [&](TVOZEvOvo& sender, int n, std::string& name) {
        asked.push_back(n);
        sender.DefaultGetNextDisk(n, name);
    };
    zip.SetZipName(dir / "set.003");
    zip.ReadDirectory();
    EXPECT_EQ(asked, (std::vector<int>{2, 3}));
    EXPECT_EQ(zip.MultiMode(), mmBlocks);
    EXPECT_EQ(zip.DiskCount(), 3);
    EXPECT_EQ(zip.CurrentDisk(), 2);
    EXPECT_EQ(zip.ZipName(), dir / "set.003");
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

    // Every comment was read with the directory: the parts are no longer needed.
    std::filesystem::remove(dir / "set.001");
    std::filesystem::remove(dir / "set.002");
    std::filesystem::remove(dir / "set.003");
    EXPECT_EQ(zip.EntryComment(0), "note a");
    EXPECT_EQ(zip.EntryComment(2), "note c");
    EXPECT_EQ(zip.ArchiveComment(), "set comment");
}

// A handler that only confirms, leaving the name as it is (as a window that asks "insert
// disk" does), still gets every numbered part by its number: the set reads and tests
// whole instead of reading the last part again as each of the others.
TEST(VOZEvOvoMultiDisk, ConfirmingHandlerGetsNumberedPartsByTheirNumber)
{
    const TestArchive set = ThreePartSet();
    TempDir dir;
    for (size_t i = 0; i < 3; ++i)
        WriteFile(dir / ("set.00" + std::to_string(i + 1)), set.Bytes(i));

    TVOZEvOvo zip;
    std::vector<int> asked;
    zip.OnGetNextDisk = [&](TVOZEvOvo&, int n, std::string&) { asked.push_back(n); };
    zip.SetZipName(dir / "set.003");
    zip.ReadDirectory();
    EXPECT_EQ(asked, (std::vector<int>{2, 3}));
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(zip.EntryComment(0), "note a");
    for (int i = 0; i < zip.EntryCount(); ++i)
        EXPECT_TRUE(zip.TestEntry(i)) << zip.EntryFullName(i);
}

// Info-ZIP names the parts of a split archive name.z01, name.z02 ... and the last one
// name.zip. Such a set is found part by part whether the default handler runs or one
// that only confirms.
struct SplitNamingRow {
    const char* label;
    bool confirmingHandler;
};

class VOZEvOvoInfoZipNames : public ::testing::TestWithParam<SplitNamingRow> {};

TEST_P(VOZEvOvoInfoZipNames, SplitPartsAreFoundByTheirNumber)
{
    const TestArchive set = ThreePartSet();
    TempDir dir;
    const std::vector<std::string> names = {"set.z01", "set.z02", "set.zip"};
    for (size_t i = 0; i < names.size(); ++i)
        WriteFile(dir / names[i], set.Bytes(i));

    TVOZEvOvo zip;
    std::vector<std::string> opened;
    if (GetParam().confirmingHandler)
        zip.OnGetNextDisk = [&](TVOZEvOvo&, int, std::string&) {};
    zip.SetZipName(dir / "set.zip");
    zip.ReadDirectory();
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    for (int i = 0; i < zip.EntryCount(); ++i) {
        EXPECT_TRUE(zip.TestEntry(i)) << zip.EntryFullName(i);
        opened.push_back(std::filesystem::path(zip.ZipName()).filename().string());
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"set.z01", "set.z02", "set.z02"}));
}

INSTANTIATE_TEST_SUITE_P(Handlers, VOZEvOvoInfoZipNames,
                         ::testing::Values(SplitNamingRow{"default", false}, SplitNamingRow{"confirming", true}),
                         [](const ::testing::TestParamInfo<SplitNamingRow>& info) { return info.param.label; });

// A handler that runs in the middle of a read (here the one bringing the part with the
// archive comment, after the headers were read but before the sorted view exists)
// finds no entries yet: never a count its queries cannot reach.
TEST(VOZEvOvoMultiDisk, QueriesDuringAReadSeeOneConsistentList)
{
    TestArchive set;
    set.Add("b.txt", "first part");
    set.NewPart();
    set.Add("a.txt", "second part");
    const int directorySize = 2 * (46 + 5);
    set.Finish("set comment", directorySize);  // part 3: the end record alone
    ASSERT_EQ(set.PartCount(), 3u);
    TempDir dir;
    for (size_t i = 0; i < 3; ++i)
        WriteFile(dir / ("set.00" + std::to_string(i + 1)), set.Bytes(i));

    TVOZEvOvo zip;
    zip.SortMode = ByName;
    std::vector<std::string> seen;
    zip.OnGetNextDisk = [&](TVOZEvOvo& sender, int n, std::string& name) {
        seen.push_back("part " + std::to_string(n) + ": " + std::to_string(sender.EntryCount()));
        for (int i = 0; i < sender.EntryCount(); ++i)
            seen.push_back(sender.EntryFullName(i));
        sender.DefaultGetNextDisk(n, name);
    };
    zip.SetZipName(dir / "set.003");
    zip.ReadDirectory();
    EXPECT_EQ(seen, (std::vector<std::string>{"part 2: 0", "part 3: 0"}));
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(zip.ArchiveComment(), "set comment");
}

TEST(VOZEvOvoMultiDisk, MissingPartFileEndsTheRead)
{
    const TestArchive set = ThreePartSet();
    TempDir dir;
    WriteFile(dir / "set.003", set.Bytes(2));
    TVOZEvOvo zip;
    zip.SetZipName(dir / "set.003");
    try {
        zip.ReadDirectory();
        FAIL() << "no exception";
    } catch (const EMissingPart& e) {
        EXPECT_STREQ(e.what(), "set.002 is missing");
    }
    EXPECT_EQ(zip.EntryCount(), 0);
    EXPECT_EQ(zip.ZipName(), "");
}

class VOZEvOvoSpanned : public ::testing::Test {
protected:
    void SetUp() override
    {
        volumes_ = std::make_unique<platform::TSimulatedVolumeProvider>((dir_.Path() / "drive").string());
        const TestArchive set = ThreePartSet();
        for (int i = 0; i < 3; ++i) {
            volumes_->AddDisk(1 << 20, "PKBACK# 00" + std::to_string(i + 1));
            volumes_->InsertDisk(i);
            WriteFile(Path(), set.Bytes(static_cast<size_t>(i)));
        }
        zip_.SetVolumeProvider(*volumes_);
        zip_.SetZipName(Path());
    }
    std::string Path() const { return (dir_.Path() / "drive" / "set.zip").string(); }

    // Answers each "insert disk" question by inserting the disk the script names
    // (0-based; -1 answers Cancel).
    void Script(std::vector<int> disks)
    {
        zip_.UserInterface.MessageBox = [this, disks, step = size_t(0)](const std::string&, const std::string& text,
                                                                        TMessageButtons, TMessageIcon) mutable {
            questions_.push_back(text);
            const int disk = step < disks.size() ? disks[step++] : -1;
            if (disk < 0)
                return TMessageResult::Cancel;
            volumes_->InsertDisk(disk);
            return TMessageResult::Ok;
        };
    }

    TempDir dir_;
    std::unique_ptr<platform::TSimulatedVolumeProvider> volumes_;
    TVOZEvOvo zip_;
    std::vector<std::string> questions_;
};

TEST_F(VOZEvOvoSpanned, DisksAreAskedForAndLabelsChecked)
{
    // The first answer puts in the wrong disk: its label does not fit, so the same
    // disk is asked for again.
    Script({0, 1, 2});
    zip_.ReadDirectory();
    EXPECT_EQ(zip_.MultiMode(), mmSpan);
    EXPECT_EQ(questions_, (std::vector<std::string>{"Please insert disk 2 of the multi-disk set.",
                                                    "Please insert disk 2 of the multi-disk set.",
                                                    "Please insert disk 3 of the multi-disk set."}));
    EXPECT_EQ(Names(zip_), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(zip_.EntryComment(0), "note a");
    EXPECT_EQ(zip_.ArchiveComment(), "set comment");
}

TEST_F(VOZEvOvoSpanned, WithoutLabelChecksTheFileIsTaken)
{
    zip_.SetCheckDiskLabels(false);
    Script({1, 2});
    zip_.ReadDirectory();
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_EQ(zip_.EntryCount(), 3);
}

TEST_F(VOZEvOvoSpanned, CancelOrNoHookRefusesTheDisk)
{
    Script({-1});
    EXPECT_THROW(zip_.ReadDirectory(), EUserCanceled);
    EXPECT_EQ(questions_.size(), 1u);

    // No message box hook at all: as if cancelled, without blocking.
    TVOZEvOvo plain;
    plain.SetVolumeProvider(*volumes_);
    volumes_->InsertDisk(2);
    plain.SetZipName(Path());
    try {
        plain.ReadDirectory();
        FAIL() << "no exception";
    } catch (const EUserCanceled& e) {
        EXPECT_STREQ(e.what(), "User canceled loading new disk.");
    }
}

TEST(VOZEvOvoMultiDisk, DirectoryCopyFileServesTheFirstPart)
{
    TestArchive a;
    a.Add("a.txt", "first part", "note a");
    a.NewPart();
    a.Add("b.txt", "second part");
    a.Finish("copied comment");
    const std::string last = a.Bytes(1);
    const size_t directory = last.find(std::string("PK\x01\x02", 4));
    TempDir dir;
    WriteFile(dir / "set.001", a.Bytes(0));
    WriteFile(dir / "set.zfc", last.substr(directory));

    TVOZEvOvo zip;
    int asked = 0;
    zip.OnGetNextDisk = [&](TVOZEvOvo&, int, std::string&) { ++asked; };
    zip.SetZipName(dir / "set.001");
    zip.ReadDirectory();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(zip.CurrentDisk(), 0);
    EXPECT_EQ(zip.DiskCount(), 2);
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"a.txt", "b.txt"}));
    std::filesystem::remove(dir / "set.zfc");
    EXPECT_EQ(zip.EntryComment(0), "note a");
    EXPECT_EQ(zip.ArchiveComment(), "copied comment");
}

TEST(VOZEvOvoMultiDisk, InfoZipSplitSetReadsFromItsLastPart)
{
    const std::string legacy = SharedFixtures() + "/legacy/";
    if (!std::filesystem::exists(legacy + "split_zip_created_by_zip.zip"))
        GTEST_SKIP() << "shared fixtures are absent";
    TVOZEvOvo zip;
    int asked = 0;
    zip.OnGetNextDisk = [&](TVOZEvOvo&, int, std::string&) { ++asked; };
    zip.SetZipName(legacy + "split_zip_created_by_zip.zip");
    zip.ReadDirectory();
    EXPECT_EQ(asked, 0);  // the whole directory is on the last part
    EXPECT_EQ(zip.MultiMode(), mmBlocks);
    EXPECT_EQ(zip.DiskCount(), 3);
    ASSERT_EQ(zip.EntryCount(), 272);

    // Physical order: disk by disk, as the fixture's notes count them.
    class Probe : public TVOZEvOvo {
    public:
        using TVOZEvOvo::EntryAt;
    } probe;
    probe.SetZipName(legacy + "split_zip_created_by_zip.zip");
    probe.ReadDirectory();
    std::map<int, int> perDisk;
    int previousDisk = 0;
    for (int i = 0; i < probe.EntryCount(); ++i) {
        const int disk = probe.EntryAt(i).DiskStart;
        EXPECT_GE(disk, previousDisk);
        previousDisk = disk;
        ++perDisk[disk];
    }
    EXPECT_EQ(perDisk, (std::map<int, int>{{0, 142}, {1, 122}, {2, 8}}));
}

// The same set tests whole, each part found beside the last one; 7-Zip agrees.
TEST(VOZEvOvoMultiDisk, InfoZipSplitSetTestsWhole)
{
    const std::string legacy = SharedFixtures() + "/legacy/";
    if (!std::filesystem::exists(legacy + "split_zip_created_by_zip.z01"))
        GTEST_SKIP() << "shared fixtures are absent";
    TempDir dir;
    for (const char* ext : {".z01", ".z02", ".zip"})
        std::filesystem::copy_file(legacy + "split_zip_created_by_zip" + ext, dir / (std::string("split") + ext));
    TVOZEvOvo zip;
    zip.SetZipName(dir / "split.zip");
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryCount(), 272);
    int good = 0;
    for (int i = 0; i < zip.EntryCount(); ++i)
        good += zip.TestEntry(i) ? 1 : 0;
    EXPECT_EQ(good, 272);
    if (HasTool("7z")) {
        EXPECT_EQ(RunCommand("7z t " + Quote(dir / "split.zip")).exitCode, 0);
    }
}

}  // namespace

// Archives whose entries overlap (built to fill the disk) against sound archives whose
// entries merely leave gaps: the verdict of the directory read, the read-only listing,
// and the refusals of extraction, tests and the writer. The bombs are checked to be
// real ones with Info-ZIP's unzip, which refuses them too, and the sound archives to be
// sound with it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExtractTestFixture.h"
#include "TestSupport.h"
#include "ZipBombs.h"
#include "base/ZipExceptions.h"
#include "read/OverlapCheck.h"
#include "read/VOZEvOvo.h"
#include "write/VUDEvu.h"

using namespace quiba;
using namespace quiba::test;

namespace {

constexpr size_t kKernel = 64 * 1024;

struct OverlapCase {
    std::string name;
    std::string bytes;
    bool overlaps;
    int listedEntries;     // entries read for listing
    int overlappingCount;  // of those, how many are marked
};

void PrintTo(const OverlapCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<OverlapCase> OverlapCases()
{
    return {
        // 40 records, one local header: the directory is rebuilt from the single local
        // header, which all of them shared.
        {"full_overlap", FullOverlapBomb(40, kKernel), true, 1, 1},
        {"two_records_one_header", FullOverlapBomb(2, kKernel), true, 1, 1},
        // Every entry quotes the next one's header: each overlaps its neighbours.
        {"quoted_overlap", QuotedOverlapBomb(20, kKernel), true, 20, 20},
        {"gap_before_first_entry", ArchiveWithGaps(3000, 0), false, 3, 0},
        {"gaps_between_entries", ArchiveWithGaps(0, 777), false, 3, 0},
        {"gaps_everywhere", ArchiveWithGaps(1, 1), false, 3, 0},
        {"no_gaps", ArchiveWithGaps(0, 0), false, 3, 0},
    };
}

class OverlapVerdict : public ::testing::TestWithParam<OverlapCase> {
protected:
    std::string Write(const std::string& bytes)
    {
        const std::string path = dir / "case.zip";
        WriteFile(path, bytes);
        return path;
    }
    TempDir dir;
};

TEST_P(OverlapVerdict, ReadRefusesOverlapAndListsItOnRequest)
{
    const OverlapCase& c = GetParam();
    const std::string path = Write(c.bytes);
    {
        TVOZEvOvo zip;
        zip.SetZipName(path);
        if (c.overlaps) {
            try {
                zip.ReadDirectory();
                FAIL() << "no exception";
            } catch (const EOverlappingEntries& e) {
                EXPECT_STREQ(e.what(), "The archive's entries overlap: it may be built to fill the disk (a zip bomb)");
            }
            EXPECT_EQ(zip.EntryCount(), 0);
            EXPECT_EQ(zip.ZipName(), "");  // closed, as after any refused read
        } else {
            zip.ReadDirectory();
            EXPECT_FALSE(zip.EntriesOverlap());
            EXPECT_FALSE(zip.Rebuilt());
            EXPECT_EQ(zip.EntryCount(), c.listedEntries);
        }
    }
    TVOZEvOvo zip;
    zip.ListOverlapping = true;
    zip.SetZipName(path);
    zip.ReadDirectory();
    EXPECT_EQ(zip.EntriesOverlap(), c.overlaps);
    ASSERT_EQ(zip.EntryCount(), c.listedEntries);
    int marked = 0;
    for (int i = 0; i < zip.EntryCount(); ++i)
        marked += zip.EntryOverlaps(i) ? 1 : 0;
    EXPECT_EQ(marked, c.overlappingCount);
}

// Info-ZIP's unzip (with its overlap check) is the outside judge of the same cases.
TEST_P(OverlapVerdict, UnzipAgrees)
{
    if (!HasTool("unzip"))
        GTEST_SKIP() << "unzip is not installed";
    const OverlapCase& c = GetParam();
    const auto r = RunCommand("unzip -tqq " + Quote(Write(c.bytes)) + " 2>&1");
    if (c.overlaps) {
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.output.find("overlap"), std::string::npos) << r.output;
    } else {
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
}

TEST_P(OverlapVerdict, ExtractWritesNothingOrEverything)
{
    const OverlapCase& c = GetParam();
    const std::string path = Write(c.bytes);
    const std::string out = dir / "out";
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "read for listing" : "plain");
        TVOZEvOvo zip;
        zip.ListOverlapping = listing;
        zip.SetZipName(path);
        zip.SetDestDir(out);
        zip.DoAll = true;
        zip.RecreateDirs = true;
        zip.OverwriteMode = Always;  // the second pass writes over the first one's files
        if (c.overlaps) {
            EXPECT_THROW(zip.Extract(), EOverlappingEntries);
            EXPECT_FALSE(std::filesystem::exists(out)) << "nothing written, not even the folder";
            continue;
        }
        ASSERT_EQ(zip.Extract(), 3);
        for (const auto& [name, data] : GapArchiveFiles())
            EXPECT_EQ(ToString(ReadFile(out + "/" + name)), data) << name;
    }
}

TEST_P(OverlapVerdict, TestFailsExactlyTheOverlappingEntries)
{
    const OverlapCase& c = GetParam();
    TVOZEvOvo zip;
    zip.ListOverlapping = true;
    zip.SetZipName(Write(c.bytes));
    zip.ReadDirectory();
    zip.DoAll = true;
    int failed = 0;
    const int good = zip.TestEntries([&](int index, bool passed, const std::string& failure) {
        EXPECT_EQ(passed, !zip.EntryOverlaps(index)) << index;
        if (!passed) {
            ++failed;
            EXPECT_EQ(failure, kOverlappingEntries);
        }
    });
    EXPECT_EQ(failed, c.overlappingCount);
    EXPECT_EQ(good, c.listedEntries - c.overlappingCount);
    // A test of a single entry gives its verdict without an error.
    for (int i = 0; i < zip.EntryCount(); ++i) {
        TVOZEvOvo single;
        single.ListOverlapping = true;
        single.SetZipName(zip.ZipName());
        single.ReadDirectory();
        EXPECT_EQ(single.TestEntry(i), !single.EntryOverlaps(i)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, OverlapVerdict, ::testing::ValuesIn(OverlapCases()),
                         [](const auto& info) { return info.param.name; });

// The bombs are real: entry by entry they decode to what their records say, so a reader
// without the check would write all of it.
TEST(OverlapBombs, EntriesDecodeWholeWithoutTheCheck)
{
    if (!HasTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir dir;
    const std::string path = dir / "quoted.zip";
    WriteFile(path, QuotedOverlapBomb(20, kKernel));
    // Python's zipfile before 3.12 has no overlap check; a newer one refuses too.
    const auto r = RunCommand("python3 -c " +
                              Quote("import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1])\n"
                                    "total = 0\n"
                                    "try:\n"
                                    "    for i in z.infolist(): total += len(z.read(i))\n"
                                    "except zipfile.BadZipFile as e:\n"
                                    "    print('refused', e); sys.exit(0)\n"
                                    "print(total)\n") +
                              " " + Quote(path));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    if (r.output.rfind("refused", 0) == 0)
        EXPECT_NE(r.output.find("verlap"), std::string::npos) << r.output;
    else
        EXPECT_GT(std::stoll(r.output), 20LL * static_cast<long long>(kKernel));
}

// The two records that name one header may also be a damaged directory: a record with
// a wrong offset. The local headers then number as many as the records, and the list
// rebuilt from them stands without a verdict.
TEST(OverlapBombs, SharedHeaderWithAsManyLocalHeadersIsARepairNotABomb)
{
    ZipLayout layout;
    std::vector<TZipHeaderInfo> records;
    for (const auto& [name, data] : GapArchiveFiles())
        records.push_back(layout.Local(name, data));
    records[1].LocalHeaderOffset = records[0].LocalHeaderOffset;  // the damage
    for (const TZipHeaderInfo& r : records)
        layout.Central(r);
    TempDir dir;
    const std::string path = dir / "damaged.zip";
    WriteFile(path, layout.Finish());
    TVOZEvOvo zip;
    zip.SetZipName(path);
    zip.ReadDirectory();
    EXPECT_TRUE(zip.Rebuilt());
    EXPECT_FALSE(zip.EntriesOverlap());
    EXPECT_EQ(zip.EntryCount(), 3);
}

// A local extra field can move an entry's data past the next local header while its
// central record looks sound: the run sees it when it reads the local header, and
// refuses the entry before writing it.
TEST_F(ExtractFixture, DataMovedIntoTheNextEntryByTheLocalExtraFieldIsRefused)
{
    const std::string inner = "inner entry\n";
    TZipHeaderInfo next = ZipLayout::Record("b.txt", 0, CrcOf(inner), inner.size(), inner.size());
    const std::string nextBytes = ZipLayout::LocalHeaderBytes(next) + inner;
    const std::string outer = "abc";
    TZipHeaderInfo first = ZipLayout::Record("a.tx", 0, CrcOf(outer), outer.size(), outer.size());
    first.LocalExtraLength = static_cast<uint16_t>(nextBytes.size());
    ZipLayout layout;
    // The first entry's extra field holds the second entry, whose header begins right
    // after the first one's name.
    layout.Append(ZipLayout::LocalHeaderBytes(first) + nextBytes + outer);
    first.LocalExtraLength = 0;
    next.LocalHeaderOffset = static_cast<uint32_t>(kLocalFixedSize + first.NameLength);
    layout.Central(first);
    layout.Central(next);
    Open(layout.Finish());
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryCount(), 2);
    EXPECT_FALSE(zip.EntriesOverlap()) << "the central records alone look sound";

    std::vector<std::string> verdicts;
    zip.DoAll = true;
    zip.TestEntries([&](int index, bool good, const std::string& failure) {
        verdicts.push_back(zip.EntryName(index) + (good ? " good" : " " + failure));
    });
    EXPECT_EQ(verdicts, (std::vector<std::string>{"a.tx " + std::string(kOverlappingEntries), "b.txt good"}));

    zip.DoAll = false;
    zip.FilesList = {"a.tx"};
    EXPECT_THROW(zip.Extract(), EOverlappingEntries);
    EXPECT_FALSE(std::filesystem::exists(out + "/a.tx"));
    zip.FilesList = {"b.txt"};
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_EQ(Read("b.txt"), inner);
}

// Entries that do not overlap may be extracted from an archive read for listing; asking
// for one that does refuses the whole run before anything is written.
TEST_F(ExtractFixture, ListingExtractsOnlyWhatDoesNotOverlap)
{
    // A sound entry after a full-overlap bomb's kernel: the kernel is shared by three
    // records, the last entry stands alone.
    ZipLayout layout;
    const TZipHeaderInfo kernel = layout.Local("k000", BombKernelData(kKernel));
    const TZipHeaderInfo alone = layout.Local("alone.txt", "by itself\n");
    for (const char* name : {"k000", "k001", "k002"}) {
        TZipHeaderInfo record = kernel;
        record.SetStoredName(name);
        layout.Central(record);
    }
    layout.Central(alone);
    Open(layout.Finish());
    zip.ListOverlapping = true;
    zip.ReadDirectory();
    ASSERT_TRUE(zip.EntriesOverlap());
    zip.FilesList = {"alone.txt"};
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_EQ(Read("alone.txt"), "by itself\n");
    std::filesystem::remove_all(out);
    zip.DoAll = true;
    EXPECT_THROW(zip.Extract(), EOverlappingEntries);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A self-extractor made by the package builder keeps its program in front of the
// archive (a gap before the first entry, with offsets that count it): accepted.
TEST(OverlapBombs, SelfExtractorIsAccepted)
{
    TempDir dir;
    const std::string archive = dir / "pack.zip";
    WriteFile(archive, ArchiveWithGaps(0, 0));
    const std::string stubPath = dir / "stub.bin";
    WriteFile(stubPath, "\x7f" "ELF program in front " + MixedBytes(20000, 3));
    TVUDEvu writer;
    writer.TempPath = dir.Path().string();
    writer.SetZipName(archive);
    writer.ReadDirectory();
    writer.MakeSelfExtractor(stubPath);
    const std::string exe = dir / "pack.EXE";
    ASSERT_TRUE(std::filesystem::exists(exe));

    TVOZEvOvo zip;
    zip.SetZipName(exe);
    zip.SetDestDir(dir / "out");
    zip.DoAll = true;
    ASSERT_EQ(zip.Extract(), 3);
    EXPECT_FALSE(zip.EntriesOverlap());
    EXPECT_FALSE(zip.Rebuilt());
    for (const auto& [name, data] : GapArchiveFiles())
        EXPECT_EQ(ToString(ReadFile(dir / ("out/" + name))), data) << name;
}

// The writer changes nothing in an archive read for listing only.
TEST(OverlapBombs, WriterRefusesAnArchiveReadForListing)
{
    TempDir dir;
    const std::string path = dir / "bomb.zip";
    const std::string bytes = QuotedOverlapBomb(5, 1024);
    WriteFile(path, bytes);
    const std::string file = dir / "new.txt";
    WriteFile(file, "new\n");
    TVUDEvu zip;
    zip.TempPath = dir.Path().string();
    zip.ListOverlapping = true;
    zip.SetZipName(path);
    zip.ReadDirectory();
    zip.FilesList = {file};
    EXPECT_THROW(zip.ZipFiles(), EOverlappingEntries);
    EXPECT_EQ(ToString(ReadFile(path)), bytes);
}

}  // namespace

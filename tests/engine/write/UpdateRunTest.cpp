// The update run on an existing archive: which entry an item names when names differ
// only in letter case, an archive replaced on disk while a run is under way, sources
// that cannot be disposed of after the archive is written, files that vanish or are
// no regular files, and progress and cancel while kept entries are copied.

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "VUDEvuTestSupport.h"
#include "base/ZipExceptions.h"

using namespace quiba;
using namespace quiba::test;

namespace {

class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        src = (dir.Path() / "src").string();
        std::filesystem::create_directory(src);
        archive = dir / "out.zip";
        zip.TempPath = (dir.Path() / "tmp").string();
        std::filesystem::create_directory(zip.TempPath);
    }

    // Writes files (in list order) into a new archive with paths relative to src.
    void MakeArchive(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<std::string> items;
        for (const auto& [name, data] : files) {
            MakeFiles(src, {{name, data}});
            items.push_back(src + "/" + name);
        }
        zip.SetZipName(archive);
        zip.SetRootDir(src);
        zip.SetRelativePaths(true);
        zip.FilesList = items;
        ASSERT_EQ(zip.ZipFiles(), static_cast<int>(files.size()));
    }

    TempDir dir;
    std::string src;
    std::string archive;
    TVUDEvu zip;
};

void ExpectPeersAccept(const std::string& archive)
{
    if (!HasTool("unzip"))
        return;
    const auto r = RunCommand("unzip -t " + Quote(archive));
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// ---- Names that differ only in letter case ---------------------------------------------

struct CaseRow {
    const char* label;
    bool remove;       // remove the item, else replace the entry with the file of that name
    const char* item;  // a stored name to remove, or the file below src that replaces
    std::map<std::string, std::string> expected;
};

class CaseMatching : public UpdateRunTest, public ::testing::WithParamInterface<CaseRow> {};

// An item naming an entry exactly takes that entry; only an item that names none
// exactly takes the first entry whose name differs in letter case alone.
TEST_P(CaseMatching, ExactNameWinsOverOtherCase)
{
    const CaseRow& row = GetParam();
    MakeArchive({{"inc/ipt_ttl.h", "lower"}, {"inc/ipt_TTL.h", "upper"}});
    if (row.remove) {
        zip.FilesList = {row.item};
        EXPECT_EQ(zip.RemoveEntries(), 1);
    } else {
        WriteFile(src + "/" + row.item, "new");
        zip.ZipAction = zaReplace;
        zip.FilesList = {src + "/" + row.item};
        EXPECT_EQ(zip.ZipFiles(), 1);
    }
    EXPECT_EQ(ReadWithEngine(archive), row.expected);
    EXPECT_EQ(zip.EntryCount(), static_cast<int>(row.expected.size()));
    ExpectPeersAccept(archive);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CaseMatching,
    ::testing::Values(CaseRow{"remove_upper", true, "inc\\ipt_TTL.h", {{"inc\\ipt_ttl.h", "lower"}}},
                      CaseRow{"remove_lower", true, "inc\\ipt_ttl.h", {{"inc\\ipt_TTL.h", "upper"}}},
                      CaseRow{"remove_other_case_takes_first", true, "INC\\IPT_TTL.H", {{"inc\\ipt_TTL.h", "upper"}}},
                      CaseRow{"replace_upper", false, "inc/ipt_TTL.h",
                              {{"inc\\ipt_ttl.h", "lower"}, {"inc\\ipt_TTL.h", "new"}}},
                      CaseRow{"replace_lower", false, "inc/ipt_ttl.h",
                              {{"inc\\ipt_ttl.h", "new"}, {"inc\\ipt_TTL.h", "upper"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- The archive changes on disk while a run is under way -------------------------------

// The archive is replaced by another one after the run has read it (from a handler the
// run calls while it lists the files to add). The run goes on with what it read: the
// old entries with their comments, plus the new file; the directory is never read
// again in between, which would free the entries the run is copying.
TEST_F(UpdateRunTest, ArchiveReplacedDuringTheRunIsNotReadAgain)
{
    MakeArchive({{"one.txt", MixedBytes(3000, 1)}, {"two.txt", MixedBytes(4000, 2)}});
    zip.ReadDirectory();
    zip.SetEntryComment(0, "note on one");
    zip.SetEntryComment(1, "note on two");
    zip.SetArchiveComment("archive note");
    zip.SaveChanges();

    const std::string other = dir / "other.zip";
    {
        TVUDEvu writer;
        MakeFiles(dir.Path(), {{"intruder.txt", "not from the first archive"}});
        writer.SetZipName(other);
        writer.FilesList = {dir / "intruder.txt"};
        ASSERT_EQ(writer.ZipFiles(), 1);
    }
    TVUDEvu fresh;  // its comments are not in memory yet
    fresh.TempPath = zip.TempPath;
    fresh.SetZipName(archive);
    fresh.SetRootDir(src);
    fresh.SetRelativePaths(true);
    fresh.ReadDirectory();
    MakeFiles(src, {{"new.txt", "added"}});
    bool swapped = false;
    fresh.OnRecursingFile = [&](TVUDEvu&, const std::string&) {
        if (!swapped)
            std::filesystem::rename(other, archive);
        swapped = true;
    };
    fresh.FilesList = {src + "/new*.txt"};
    EXPECT_EQ(fresh.ZipFiles(), 1);
    ASSERT_TRUE(swapped);

    TVUDEvu reader;
    reader.SetZipName(archive);
    reader.ReadDirectory();
    ASSERT_EQ(reader.EntryCount(), 3);
    EXPECT_EQ(reader.EntryFullName(0), "one.txt");
    EXPECT_EQ(reader.EntryComment(0), "note on one");
    EXPECT_EQ(reader.EntryComment(1), "note on two");
    EXPECT_EQ(reader.EntryFullName(2), "new.txt");
    EXPECT_EQ(reader.ArchiveComment(), "archive note");
    EXPECT_EQ(ReadWithEngine(archive).at("two.txt"), MixedBytes(4000, 2));
    ExpectPeersAccept(archive);
}

// ---- Sources that cannot be disposed of -------------------------------------------------

// The archive is written and committed before any source is deleted; a source that
// cannot be deleted then is told to the user as exactly that, the run's result
// stands, and the component describes the new archive.
TEST_F(UpdateRunTest, SourceThatCannotBeDeletedIsReportedAndTheArchiveStands)
{
    MakeFiles(src, {{"gone.txt", "deleted"}, {"stays.txt", "cannot be deleted"}});
    std::vector<std::string> messages;
    zip.UserInterface.MessageBox = [&](const std::string&, const std::string& text, TMessageButtons,
                                       TMessageIcon) {
        messages.push_back(text);
        return TMessageResult::Ok;
    };
    // A non-empty folder now stands where the file was: it cannot be deleted as a file.
    zip.OnDisposeFile = [&](TVUDEvu&, const std::string& name, bool&) {
        if (name == src + "/stays.txt") {
            std::filesystem::remove(name);
            MakeFiles(src, {{"stays.txt/inside", "x"}});
        }
    };
    zip.SetZipName(archive);
    zip.Dispose = true;
    zip.FilesList = {src + "/gone.txt", src + "/stays.txt"};
    EXPECT_EQ(zip.ZipFiles(), 2);
    EXPECT_FALSE(std::filesystem::exists(src + "/gone.txt"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The archive is written"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(src + "/stays.txt"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find("gone.txt"), std::string::npos) << messages[0];
    EXPECT_EQ(zip.EntryCount(), 2);
    const auto contents = ReadWithEngine(archive);
    EXPECT_EQ(contents.at("stays.txt"), "cannot be deleted");
    EXPECT_EQ(contents.at("gone.txt"), "deleted");
    ExpectPeersAccept(archive);
}

// ---- Files that vanish or hold no data of their own -------------------------------------

enum class Odd { Fifo, Device, VanishedAfterListing, FifoAfterListing };

struct OddRow {
    const char* label;
    Odd odd;
    bool reported;  // OnSkippingFile names it (Reason 2); a vanished file is left out silently
};

class OddFiles : public UpdateRunTest, public ::testing::WithParamInterface<OddRow> {};

// The odd file is left out and the run goes on with the others, whether it was odd
// when the files were listed or became so before it was added.
TEST_P(OddFiles, AreSkippedAndTheRunGoesOn)
{
    const OddRow& row = GetParam();
    MakeFiles(src, {{"a.txt", "first"}, {"odd", "a plain file when listed"}, {"z.txt", "last"}});
    std::string odd = src + "/odd";
    if (row.odd == Odd::Fifo) {
        std::filesystem::remove(odd);
        ASSERT_EQ(::mkfifo(odd.c_str(), 0644), 0);
    } else if (row.odd == Odd::Device) {
        odd = "/dev/null";
    }
    zip.OnStartZipInfo = [&](TVUDEvu&, int, int64_t, TEndCentral&, bool&) {
        if (row.odd == Odd::VanishedAfterListing || row.odd == Odd::FifoAfterListing)
            std::filesystem::remove(odd);
        if (row.odd == Odd::FifoAfterListing) {
            ASSERT_EQ(::mkfifo(odd.c_str(), 0644), 0);
        }
    };
    std::vector<std::string> skipped;
    zip.OnSkippingFile = [&](TVOZEvOvo&, TSkipReason reason, const std::string& name, int index, bool& retry) {
        EXPECT_EQ(reason, skipOpenError);
        EXPECT_EQ(index, -1);
        skipped.push_back(name);
        retry = true;  // asking again would wait for ever on a pipe: not honoured
    };
    zip.SetZipName(archive);
    zip.FilesList = {src + "/a.txt", odd, src + "/z.txt"};
    EXPECT_EQ(zip.ZipFiles(), 2);
    EXPECT_EQ(skipped, row.reported ? std::vector<std::string>{odd} : std::vector<std::string>{});
    EXPECT_EQ(ReadWithEngine(archive), (std::map<std::string, std::string>{{"a.txt", "first"}, {"z.txt", "last"}}));
    ExpectPeersAccept(archive);
}

INSTANTIATE_TEST_SUITE_P(Rows, OddFiles,
                         ::testing::Values(OddRow{"fifo", Odd::Fifo, true}, OddRow{"device", Odd::Device, true},
                                           OddRow{"vanished_after_listing", Odd::VanishedAfterListing, false},
                                           OddRow{"fifo_after_listing", Odd::FifoAfterListing, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Copying kept entries ---------------------------------------------------------------

// Removing one small entry copies every other entry: progress rises while the 4.5 MiB
// of kept data are copied, and a cancel during the copy rolls the run back.
TEST_F(UpdateRunTest, CopyingKeptEntriesTellsProgressAndHonoursCancel)
{
    zip.PackLevel = 0;  // stored: the data to copy are exactly the files' sizes
    MakeArchive({{"small.txt", "removed"},
                 {"one.bin", MixedBytes(1536 * 1024, 1)},
                 {"two.bin", MixedBytes(1536 * 1024, 2)},
                 {"three.bin", MixedBytes(1536 * 1024, 3)}});
    const auto before = ReadFile(archive);

    bool cancel = false;
    std::vector<int> percents;
    zip.OnTotalPercentDone = [&](TVOZEvOvo& sender, int percent) {
        percents.push_back(percent);
        if (cancel && percent >= 40)
            sender.Cancel();
    };
    cancel = true;
    zip.FilesList = {"small.txt"};
    EXPECT_THROW(zip.RemoveEntries(), EUserCanceled);
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_TRUE(FolderListing(zip.TempPath).empty());
    EXPECT_EQ(zip.EntryCount(), 4);
    ASSERT_FALSE(percents.empty());
    EXPECT_LT(percents.back(), 100);

    cancel = false;
    percents.clear();
    zip.FilesList = {"small.txt"};
    EXPECT_EQ(zip.RemoveEntries(), 1);
    // One report per MiB copied, rising, then the final 100.
    ASSERT_GE(percents.size(), 5u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_LT(percents.front(), 40);
    EXPECT_EQ(percents.back(), 100);
    const auto contents = ReadWithEngine(archive);
    EXPECT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents.at("two.bin"), MixedBytes(1536 * 1024, 2));
    ExpectPeersAccept(archive);
}

}  // namespace

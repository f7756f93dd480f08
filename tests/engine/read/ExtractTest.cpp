// Extraction runs over small archives built in memory: what is written where, the
// events and their values, damaged data, unknown methods, cancelling, choosing entries
// and multi-disk order. Passwords, overwriting, attributes and tests of single entries
// are in the other Extract*Test files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/DosDateTime.h"
#include "ExtractTestArchive.h"
#include "ExtractTestFixture.h"
#include "TestSupport.h"
#include "read/VOZEvOvo.h"
#include "VOZEvOvoTestArchive.h"
#include "base/ZipExceptions.h"

using namespace quiba;
using namespace quiba::test;

namespace {

TEST_F(ExtractFixture, StoredAndDeflatedEntriesExtractWithDates)
{
    struct Row {
        std::string name;
        std::string data;
        uint16_t method;
    };
    const std::vector<Row> rows = {
        {"empty-stored.txt", "", 0},
        {"empty-deflated.txt", "", 8},
        {"small.txt", "hello, world\n", 8},
        {"exactly32k.bin", MixedBytes(32768, 1), 0},
        {"one-more.bin", MixedBytes(32769, 2), 0},
        {"docs\\big.bin", MixedBytes(300000, 3), 8},
        {"docs\\deeper\\x.txt", "nested", 0},
    };
    ExtractArchive a;
    for (const Row& r : rows)
        a.Add(Entry(r.name, r.data, r.method));
    Open(a.Finish());
    zip.DoAll = true;
    zip.RecreateDirs = true;
    RecordEvents();
    int64_t announced = -1;
    zip.OnStartUnZipInfo = [&](TVOZEvOvo&, int n, int64_t total, bool&) {
        EXPECT_EQ(n, static_cast<int>(rows.size()));
        announced = total;
    };
    std::vector<int> totals;
    zip.OnTotalPercentDone = [&](TVOZEvOvo&, int p) { totals.push_back(p); };

    EXPECT_EQ(zip.Extract(), static_cast<int>(rows.size()));
    int64_t sum = 0;
    for (const Row& r : rows) {
        std::string rel = r.name;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        EXPECT_EQ(Read(rel), r.data) << r.name;
        struct stat st {};
        ASSERT_EQ(::stat((out + "/" + rel).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, DosDateTimeToUnixTime(0x5A8B6C21)) << r.name;
        sum += static_cast<int64_t>(r.data.size());
    }
    EXPECT_EQ(announced, sum);
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(totals.back(), 100);
    EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()));
    EXPECT_EQ(Count("end"), static_cast<int>(rows.size()));
    EXPECT_EQ(events.back(), "complete 7");
}

// Damage never raises: a wrong CRC, data cut short inside a deflate block, output
// longer than the stored size. The entry is reported, its file removed, the run goes on.
TEST_F(ExtractFixture, DamagedEntriesFailTheirCrcAndTheRunGoesOn)
{
    const std::string data = MixedBytes(100000, 4);
    ExtractArchive a;
    a.Add(With(Entry("badcrc.txt", "payload", 0), [](EntrySpec& e) { e.badCrc = true; }));
    a.Add(With(Entry("cut.bin", data, 8), [](EntrySpec& e) { e.cutDataTo = 5000; }));
    a.Add(With(Entry("longer.bin", data, 8), [](EntrySpec& e) { e.declaredSize = 40000; }));
    a.Add(With(Entry("longer-stored.bin", data, 0), [](EntrySpec& e) { e.declaredSize = 1000; }));
    a.Add(Entry("good.txt", "fine", 8));
    Open(a.Finish());
    zip.DoAll = true;
    RecordEvents();
    std::vector<std::pair<uint32_t, uint32_t>> crcs;
    zip.OnBadCRC = [&](TVOZEvOvo&, uint32_t calc, uint32_t stored, int i) {
        crcs.emplace_back(calc, stored);
        events.push_back("badcrc " + std::to_string(i));
    };
    EXPECT_EQ(zip.Extract(), 1);
    ASSERT_EQ(crcs.size(), 4u);
    EXPECT_EQ(crcs[0], std::make_pair(CrcOf("payload"), CrcOf("payload") + 1));
    for (const char* gone : {"badcrc.txt", "cut.bin", "longer.bin", "longer-stored.bin"})
        EXPECT_FALSE(std::filesystem::exists(out + "/" + gone)) << gone;
    EXPECT_EQ(Read("good.txt"), "fine");
    EXPECT_EQ(Count("end"), 1);
}

TEST_F(ExtractFixture, UnknownMethodIsShownAndNotExtracted)
{
    ExtractArchive a;
    a.Add(Entry("wavpack.bin", "whatever", 97));  // WavPack: not decoded
    a.Add(Entry("ok.txt", "ok", 0));
    Open(a.Finish());
    zip.DoAll = true;
    std::vector<std::string> boxes;
    zip.UserInterface.MessageBox = [&](const std::string& caption, const std::string& text, TMessageButtons,
                                       TMessageIcon) {
        boxes.push_back(caption + "|" + text);
        return TMessageResult::Ok;
    };
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Zip Error|Unknown Compression Method"}));
    EXPECT_EQ(zip.LastErrorMessage, "Unknown Compression Method");
    EXPECT_FALSE(std::filesystem::exists(out + "/wavpack.bin"));
}

// Cancelling in the middle of a stored entry: the part written stays, the run still
// completes its events, and the caller gets EUserCanceled.
TEST_F(ExtractFixture, CancelInsideStoredEntry)
{
    ExtractArchive a;
    a.Add(Entry("big.bin", MixedBytes(100000, 5), 0));
    a.Add(Entry("never.txt", "x", 0));
    Open(a.Finish());
    zip.DoAll = true;
    RecordEvents();
    zip.OnFilePercentDone = [&](TVOZEvOvo& sender, int) { sender.Cancel(); };
    EXPECT_THROW(zip.Extract(), EUserCanceled);
    EXPECT_EQ(std::filesystem::file_size(out + "/big.bin"), 32768u);
    EXPECT_FALSE(std::filesystem::exists(out + "/never.txt"));
    EXPECT_EQ(events.back(), "complete 0");
    EXPECT_FALSE(zip.Busy());
}

// Stored names never place a file outside the destination (nor outside the current
// folder when there is no destination).
TEST_F(ExtractFixture, HostileNamesStayInsideTheDestination)
{
    const std::vector<std::string> names = {"../x1", "..\\x2", "/etc/x3", "C:\\x4", "a/../../x5",
                                            "c:x6",  "\\\\server\\share\\x7", std::string("..\0/x8", 6)};
    ExtractArchive a;
    for (const std::string& n : names)
        a.Add(Entry(n, "hostile", 0));
    const std::string bytes = a.Finish();
    const auto outside = [&](const std::filesystem::path& root, const std::string& inside) {
        std::vector<std::string> found;
        for (auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.path().string().rfind(inside, 0) != 0 &&
                e.path().filename() != "a.zip")
                found.push_back(e.path().string());
        return found;
    };
    for (bool recreate : {true, false}) {
        std::filesystem::remove_all(out);
        Open(bytes);
        zip.DoAll = true;
        zip.RecreateDirs = recreate;
        zip.Extract();
        EXPECT_EQ(outside(dir.Path(), out + "/"), std::vector<std::string>{}) << recreate;
        EXPECT_EQ(Read("x4"), "hostile");
    }
    // No destination: below the current folder.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(dir / "cwd/inner");
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir / "cwd/inner");
    Open(bytes);
    zip.SetDestDir("");
    zip.DoAll = true;
    zip.RecreateDirs = true;
    zip.Extract();
    std::filesystem::current_path(saved);
    EXPECT_EQ(outside(dir.Path(), dir / "cwd/inner/"), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::exists(dir / "cwd/inner/etc/x3"));
}

// A link at the target is replaced; the file it points to keeps its contents. The same
// for a link that points nowhere (creating through it would make a file elsewhere).
TEST_F(ExtractFixture, SymbolicLinkAtTargetIsReplacedNotFollowed)
{
    ExtractArchive a;
    a.Add(Entry("a.txt", "new contents", 0));
    a.Add(Entry("b.txt", "other", 8));
    Open(a.Finish());
    std::filesystem::create_directories(out);
    WriteFile(dir / "victim", std::string("precious"));
    std::filesystem::create_symlink(dir / "victim", out + "/a.txt");
    std::filesystem::create_symlink(dir / "nowhere", out + "/b.txt");
    zip.DoAll = true;
    zip.OverwriteMode = Always;
    EXPECT_EQ(zip.Extract(), 2);
    EXPECT_EQ(ToString(ReadFile(dir / "victim")), "precious");
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    EXPECT_FALSE(std::filesystem::is_symlink(out + "/a.txt"));
    EXPECT_EQ(Read("a.txt"), "new contents");
    EXPECT_EQ(Read("b.txt"), "other");
}

// FilesList patterns span separators and compare ignoring case; the list is empty
// after the run. Directory entries are counted with DoAll but made only with
// RecreateDirs.
TEST_F(ExtractFixture, ChoosingEntries)
{
    ExtractArchive a;
    a.Add(Entry("a.txt", "1", 0));
    a.Add(Entry("docs\\A2.TXT", "2", 0));
    a.Add(Entry("nodot", "3", 0));
    a.Add(Entry("emptydir\\", "", 0));
    const std::string bytes = a.Finish();
    Open(bytes);
    zip.FilesList = {"*.txt"};
    zip.RecreateDirs = true;
    EXPECT_EQ(zip.Extract(), 2);
    EXPECT_TRUE(zip.FilesList.empty());
    EXPECT_EQ(Read("docs/A2.TXT"), "2");
    EXPECT_FALSE(std::filesystem::exists(out + "/nodot"));

    std::filesystem::remove_all(out);
    zip.FilesList = {"*.*", "docs/*"};  // no dot in "nodot"; "/" never matches a stored path
    zip.RecreateDirs = false;
    EXPECT_EQ(zip.Extract(), 2);
    EXPECT_FALSE(std::filesystem::exists(out + "/nodot"));

    std::filesystem::remove_all(out);
    zip.DoAll = true;
    int announced = -1;
    zip.OnStartUnZipInfo = [&](TVOZEvOvo&, int n, int64_t, bool&) { announced = n; };
    EXPECT_EQ(zip.Extract(), 4);  // the directory entry counts ...
    EXPECT_EQ(announced, 3);      // ... but was not announced
    EXPECT_FALSE(std::filesystem::exists(out + "/emptydir"));
    EXPECT_TRUE(std::filesystem::exists(out + "/A2.TXT"));  // no folders without RecreateDirs

    zip.RecreateDirs = true;
    zip.OverwriteMode = Always;
    EXPECT_EQ(zip.Extract(), 4);
    EXPECT_TRUE(std::filesystem::is_directory(out + "/emptydir"));
}

TEST_F(ExtractFixture, RootDirIsTakenOffStoredFolders)
{
    ExtractArchive a;
    a.Add(Entry("src\\lib\\a.c", "A", 0));
    a.Add(Entry("Src\\b.c", "B", 0));
    a.Add(Entry("other\\c.c", "C", 0));
    Open(a.Finish());
    zip.DoAll = true;
    zip.RecreateDirs = true;
    zip.SetRootDir("SRC");
    EXPECT_EQ(zip.Extract(), 3);
    EXPECT_EQ(Read("lib/a.c"), "A");
    EXPECT_EQ(Read("b.c"), "B");
    EXPECT_EQ(Read("other/c.c"), "C");
}

// Skip from OnStartUnZip: nothing written, no skip event, the total unchanged; the
// handler may also rename the target.
TEST_F(ExtractFixture, StartUnZipMaySkipOrRename)
{
    ExtractArchive a;
    a.Add(Entry("skip.txt", "12345", 0));
    a.Add(Entry("rename.txt", "abc", 0));
    Open(a.Finish());
    zip.DoAll = true;
    RecordEvents();
    zip.OnStartUnZip = [&](TVOZEvOvo&, int i, std::string& name, bool& skip) {
        if (i == 0)
            skip = true;
        else
            name = out + "/renamed.txt";
    };
    std::vector<int> totals;
    zip.OnTotalPercentDone = [&](TVOZEvOvo&, int p) { totals.push_back(p); };
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_EQ(Count("skip"), 0);
    EXPECT_FALSE(std::filesystem::exists(out + "/skip.txt"));
    EXPECT_EQ(Read("renamed.txt"), "abc");
    EXPECT_EQ(totals, std::vector<int>{38});  // 3 of 8 bytes: the skipped entry stays in the total
}

// A multi-disk set is extracted in physical order whatever the view's order, each part
// asked for once in sequence; the view's order comes back afterwards.
TEST_F(ExtractFixture, MultiDiskRunVisitsPartsInOrder)
{
    TestArchive set;
    set.Add("z.txt", "on part one");
    set.NewPart();
    set.Add("y.txt", std::string(50000, 'y'));
    set.NewPart();
    set.Add("x.txt", "on part three");
    set.Finish("", 10);
    for (size_t i = 0; i < set.PartCount(); ++i)
        WriteFile(dir / ("set.00" + std::to_string(i + 1)), set.Bytes(i));
    zip.SetZipName(dir / ("set.00" + std::to_string(set.PartCount())));
    zip.SetDestDir(out);
    zip.SortMode = ByName;
    zip.DoAll = true;
    std::vector<int> asked;
    zip.OnGetNextDisk = [&](TVOZEvOvo& sender, int n, std::string& name) {
        asked.push_back(n);
        sender.DefaultGetNextDisk(n, name);
    };
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryName(0), "x.txt");
    asked.clear();
    std::vector<std::string> order;
    zip.OnStartUnZip = [&](TVOZEvOvo& sender, int i, std::string&, bool&) { order.push_back(sender.EntryName(i)); };
    EXPECT_EQ(zip.Extract(), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"z.txt", "y.txt", "x.txt"}));
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Read("y.txt"), std::string(50000, 'y'));
    EXPECT_EQ(zip.EntryName(0), "x.txt");
    EXPECT_EQ(zip.SortMode, ByName);
}

TEST_F(ExtractFixture, QuestionMarkDestinationDoesNothing)
{
    ExtractArchive a;
    a.Add(Entry("a.txt", "1", 0));
    Open(a.Finish());
    zip.UserInterface.SelectDirectory = [](const std::string&) { return std::optional<std::string>("?"); };
    zip.SetDestDir("?");
    zip.DoAll = true;
    RecordEvents();
    EXPECT_EQ(zip.Extract(), 0);
    EXPECT_TRUE(events.empty());
}

}  // namespace

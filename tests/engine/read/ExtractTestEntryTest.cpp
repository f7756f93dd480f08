// TestEntry: verdicts without writing, the events of a test, the cached verdict, the
// settings a test leaves as they were, and a test of one entry among selected ones.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExtractTestArchive.h"
#include "ExtractTestFixture.h"
#include "read/VOZEvOvo.h"
#include "base/ZipExceptions.h"

using namespace quiba;
using namespace quiba::test;

namespace {

std::string TestArchiveBytes()
{
    ExtractArchive a;
    a.Add(Entry("good.txt", std::string(40000, 'g'), 8));
    a.Add(With(Entry("bad.txt", "damaged", 0), [](EntrySpec& e) { e.badCrc = true; }));
    a.Add(With(Entry("secret.txt", "locked", 8), [](EntrySpec& e) { e.password = "pw"; }));
    a.Add(Entry("folder\\", "", 0));
    return a.Finish();
}

TEST_F(ExtractFixture, TestEntryGivesVerdictsAndWritesNothing)
{
    Open(TestArchiveBytes());
    zip.ReadDirectory();
    zip.Password = "pw";
    zip.DoAll = true;
    zip.RecreateDirs = false;
    zip.FilesList = {"*"};
    RecordEvents();
    EXPECT_TRUE(zip.TestEntry(0));
    EXPECT_FALSE(zip.TestEntry(1));
    EXPECT_TRUE(zip.TestEntry(2));
    EXPECT_TRUE(zip.TestEntry(3));
    EXPECT_EQ(events, (std::vector<std::string>{"start 0 ", "end 0 ", "complete 1", "start 1 ", "badcrc 1",
                                                "complete 0", "start 2 ", "end 2 ", "complete 1", "complete 1"}));
    EXPECT_FALSE(std::filesystem::exists(out));
    // The settings a test overrides are back; FilesList is emptied like after any run.
    EXPECT_TRUE(zip.DoAll);
    EXPECT_FALSE(zip.RecreateDirs);
    EXPECT_EQ(zip.DestDir(), out);
    EXPECT_TRUE(zip.FilesList.empty());

    // Verdicts are kept: the archive is no longer needed for them.
    std::filesystem::remove(archive);
    events.clear();
    EXPECT_TRUE(zip.TestEntry(0));
    EXPECT_FALSE(zip.TestEntry(1));
    EXPECT_TRUE(events.empty());
}

// Other selected entries do not take part: the verdict is the tested entry's alone,
// and the selection stays as it was.
TEST_F(ExtractFixture, TestEntryTestsOnlyThatEntry)
{
    Open(TestArchiveBytes());
    zip.ReadDirectory();
    zip.SetEntrySelected(0, true);
    zip.SetEntrySelected(1, true);
    RecordEvents();
    EXPECT_FALSE(zip.TestEntry(1));
    EXPECT_EQ(Count("start"), 1);
    EXPECT_TRUE(zip.EntrySelected(0));
    EXPECT_TRUE(zip.EntrySelected(1));
    EXPECT_EQ(zip.SelectedCount(), 2);
}

// A test that does not finish has no verdict: the next one runs again.
TEST_F(ExtractFixture, CancelledTestIsNotCached)
{
    Open(TestArchiveBytes());
    zip.ReadDirectory();
    int runs = 0;
    zip.OnStartUnZip = [&](TVOZEvOvo& sender, int, std::string&, bool&) {
        if (++runs == 1)
            sender.Cancel();
    };
    EXPECT_THROW(zip.TestEntry(0), EUserCanceled);
    EXPECT_TRUE(zip.TestEntry(0));
    EXPECT_EQ(runs, 2);
}

TEST_F(ExtractFixture, WrongPasswordFailsTheTest)
{
    Open(TestArchiveBytes());
    zip.ReadDirectory();
    zip.Password = "nope";
    RecordEvents();
    EXPECT_FALSE(zip.TestEntry(2));
    EXPECT_EQ(Count("skip"), 1);
}

}  // namespace

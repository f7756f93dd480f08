// Reading a large directory lets the user interface turn now and then (so a window
// repaints while it loads) and ends at a cancel request made during a turn, leaving
// nothing open; a small directory is read without a turn.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "VOZEvOvoTestArchive.h"
#include "base/ZipExceptions.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

namespace {

std::string ArchiveOf(int entries)
{
    TestArchive a;
    for (int i = 0; i < entries; ++i)
        a.Add("d/" + std::to_string(i) + ".txt", i % 3 == 0 ? "" : "entry " + std::to_string(i));
    a.Finish();
    return a.Bytes();
}

}  // namespace

TEST(DirectoryTurns, LargeDirectoriesTurnSmallOnesDoNot)
{
    // The clock is looked at every 256 headers read or tried (the read tries one past
    // the count, where a wrapped count may hide more) and the first look always turns,
    // so these counts hold whatever the machine's speed: more turns come only when the
    // read takes more than an interval, which these reads may or may not.
    struct Case {
        int entries;
        int fewestTurns;
        int mostTurns;
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {254, 0, 0}, {255, 1, 1}, {300, 1, 1}, {2000, 1, 7}};
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir / ("n" + std::to_string(c.entries) + ".zip");
        WriteFile(path, ArchiveOf(c.entries));
        TVOZEvOvo zip;
        int turns = 0;
        zip.UserInterface.ProcessMessages = [&] { ++turns; };
        zip.SetZipName(path);
        zip.ReadDirectory();
        EXPECT_EQ(zip.EntryCount(), c.entries);
        EXPECT_GE(turns, c.fewestTurns) << c.entries;
        EXPECT_LE(turns, c.mostTurns) << c.entries;
    }
}

TEST(DirectoryTurns, CancelDuringTheReadLeavesNothingOpen)
{
    TempDir dir;
    const std::string path = dir / "many.zip";
    WriteFile(path, ArchiveOf(600));
    TVOZEvOvo zip;
    int turns = 0;
    zip.UserInterface.ProcessMessages = [&] {
        ++turns;
        zip.Cancel();
    };
    zip.SetZipName(path);
    try {
        zip.ReadDirectory();
        FAIL() << "the read was not cancelled";
    } catch (const EUserCanceled& error) {
        EXPECT_STREQ(error.what(), "User Aborted Operation");
    }
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(zip.EntryCount(), 0);
    zip.SetZipName(path);

    // Without message processing nothing can cancel: the same archive reads in full,
    // and so it does once the user interface stops asking.
    zip.DoProcessMessages = false;
    zip.ReadDirectory();
    EXPECT_EQ(zip.EntryCount(), 600);
    EXPECT_EQ(turns, 1);
    zip.CloseArchive();
    zip.SetZipName(path);
    zip.DoProcessMessages = true;
    zip.UserInterface.ProcessMessages = [&] { ++turns; };
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryCount(), 600);
    EXPECT_EQ(zip.EntryFullName(599), "d\\599.txt");
    EXPECT_EQ(zip.EntrySize(599), std::string("entry 599").size());
}

TEST(DirectoryTurns, PacerTurnsFirstThenOnceAnInterval)
{
    using Clock = std::chrono::steady_clock;
    TTurnPacer pacer;
    for (int round = 0; round < 2; ++round) {
        const auto before = Clock::now();
        EXPECT_TRUE(pacer.Due()) << round;
        const bool again = pacer.Due();
        // A busy machine may hold this thread longer than an interval between the
        // two calls; only a second call inside the interval must say no.
        if (Clock::now() - before < TTurnPacer::kInterval) {
            EXPECT_FALSE(again) << round;
        }
        std::this_thread::sleep_for(TTurnPacer::kInterval + std::chrono::milliseconds(2));
    }
}

// Starting the program of a package's command from text mode: its own folder and
// arguments, no shell between, and a plain false when it cannot start.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DetachedStart.h"
#include "TestSupport.h"

using namespace quiba::stub;
namespace fs = std::filesystem;

namespace {

// Waits a bounded time for a file the started program writes.
bool AppearsWithin(const fs::path& file, std::chrono::seconds limit)
{
    // The steady clock keeps the deadline unaffected by changes to the wall clock.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Existence alone is not enough: the file must also have content.
        if (fs::exists(file) && fs::file_size(file) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(DetachedStart, RunsInItsFolderWithEachArgumentAsItself)
{
    quiba::test::TempDir dir;
    const fs::path script = dir / "record.sh";
    // The script prints each argument in brackets, then its working folder, into args.tmp and
    // renames it to args.txt, so the poll never sees half-written output.
    quiba::test::WriteFile(script.string(), std::string("#!/bin/sh\n"
                                                        "for a in \"$@\"; do printf '[%s]' \"$a\"; done > args.tmp\n"
                                                        "pwd >> args.tmp\n"
                                                        "mv args.tmp args.txt\n"));
    // owner_all includes the execute bit, which the start needs.
    fs::permissions(script, fs::perms::owner_all);
    // The space in the folder name checks that the working folder arrives whole.
    const fs::path work = dir / "work folder";
    fs::create_directories(work);
    // A space, shell metacharacters and an empty string: the expected text shows each arrives
    // unchanged and unexpanded, the empty one as "[]".
    ASSERT_TRUE(StartDetached(script.string(), {"two words", "$HOME;rm -rf x", ""}, work.string()));
    ASSERT_TRUE(AppearsWithin(work / "args.txt", std::chrono::seconds(10)));
    const auto bytes = quiba::test::ReadFile((work / "args.txt").string());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[two words][$HOME;rm -rf x][]" + work.string() + "\n");
}

TEST(DetachedStart, SaysWhenTheProgramCannotStart)
{
    quiba::test::TempDir dir;
    const fs::path notExecutable = dir / "plain.txt";
    quiba::test::WriteFile(notExecutable.string(), std::string("text"));
    // A missing file, a file without execute permission and a missing working folder each give
    // false.
    EXPECT_FALSE(StartDetached(dir / "missing", {}, ""));
    EXPECT_FALSE(StartDetached(notExecutable.string(), {}, ""));
    EXPECT_FALSE(StartDetached("/bin/true", {}, dir / "no such folder"));
    EXPECT_TRUE(StartDetached("/bin/true", {}, dir.Path().string()));
}

}  // namespace

/*
 * Tests MoveOrCopyFile, which puts a finished file in the place of a target. A rename replaces the
 * target and leaves only the target's name. A failed move keeps the old target and the source, and
 * reports once through the TReportMessage callback. Across file systems the file is copied, the
 * source stays, and mode and modification time carry over. Each test works in its own folder under
 * the system temp directory, made in SetUp and removed in TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "write/FileOps.h"
#include "platform/NativePath.h"

using namespace quiba;
namespace fs = std::filesystem;

namespace {

class FileOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs and separate tests apart; remove_all
        // first clears a folder left by an earlier run with the same id and name.
        root_ = fs::temp_directory_path() / ("quiba-fileops-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string Engine(const std::string& relative) const
    {
        return platform::FromNativePath((root_ / relative).string());
    }
    void Write(const std::string& relative, const std::string& text)
    {
        fs::create_directories((root_ / relative).parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before anything reads it.
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(root_ / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // directory_iterator gives no fixed order, hence the sort; only the top level is listed,
        // so "busy/inside.txt" shows as "busy".
        for (const auto& e : fs::directory_iterator(root_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    struct Report {
        std::string caption, text;
        int calls = 0;
    };
    TReportMessage Recorder(Report& r)
    {
        return [&r](const std::string& caption, const std::string& text) {
            r.caption = caption;
            r.text = text;
            ++r.calls;
        };
    }

    fs::path root_;
};

}  // namespace

TEST_F(FileOpsTest, MoveReplacesTargetAndLeavesNoDollarFile)
{
    Write("QVZ123.tmp", "new archive");
    Write("archive.zip", "old archive");
    Report report;
    // Zero calls means a successful move reports nothing.
    EXPECT_TRUE(MoveOrCopyFile(Engine("QVZ123.tmp"), Engine("archive.zip"), Recorder(report)));
    EXPECT_EQ(Read("archive.zip"), "new archive");
    EXPECT_EQ(Names(), (std::vector<std::string>{"archive.zip"}));
    EXPECT_EQ(report.calls, 0);

    // No target yet.
    Write("second.tmp", "2");
    EXPECT_TRUE(MoveOrCopyFile(Engine("second.tmp"), Engine("fresh.zip")));
    EXPECT_EQ(Read("fresh.zip"), "2");
    EXPECT_FALSE(fs::exists(root_ / "second.tmp"));
}

// When the source cannot be renamed onto the target, the old target must be back under
// its own name; a folder is never taken for a target.
TEST_F(FileOpsTest, FailedMoveRestoresOldTargetAndReports)
{
    Write("archive.zip", "old archive");
    Report report;
    EXPECT_FALSE(MoveOrCopyFile(Engine("nosuch.tmp"), Engine("archive.zip"), Recorder(report)));
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(report.caption, "Error");
    EXPECT_EQ(report.text, "Could not copy from " + Engine("nosuch.tmp") + " -> " + Engine("archive.zip"));
    EXPECT_EQ(Read("archive.zip"), "old archive");
    EXPECT_EQ(Names(), (std::vector<std::string>{"archive.zip"}));

    Write("busy/inside.txt", "keep me");
    Write("src.txt", "source");
    // The target is a folder, so the move must be refused with the folder's contents untouched.
    EXPECT_FALSE(MoveOrCopyFile(Engine("src.txt"), Engine("busy"), Recorder(report)));
    EXPECT_EQ(report.calls, 2);
    EXPECT_EQ(Read("busy/inside.txt"), "keep me");
    EXPECT_EQ(Read("src.txt"), "source") << "a failed move keeps the source";
    EXPECT_EQ(Names(), (std::vector<std::string>{"archive.zip", "busy", "src.txt"}));
}

// Across file systems the rename fails and the file is copied; the source stays. /dev/shm
// is a separate tmpfs on Linux; without it the test has nothing to cross.
TEST_F(FileOpsTest, CopiesAcrossFileSystems)
{
    const fs::path other = fs::path("/dev/shm") / ("quiba-fileops-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(other, ec);
    struct stat a {}, b {};
    // If /dev/shm cannot be made, or has the same st_dev as the test folder, a rename would not
    // fail and nothing would be copied.
    if (ec || ::stat(other.c_str(), &a) != 0 || ::stat(root_.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        fs::remove_all(other, ec);
        GTEST_SKIP() << "no second file system to copy across";
    }
    std::ofstream(other / "src.bin", std::ios::binary) << std::string(100000, 'q');
    fs::permissions(other / "src.bin", fs::perms(0640));
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(other / "src.bin", stamp);
    Write("target.bin", "old");
    const bool moved = MoveOrCopyFile(platform::FromNativePath((other / "src.bin").string()), Engine("target.bin"));
    // Read before remove_all deletes the other folder, which must go before the assertions so it
    // is removed whatever they find.
    const bool sourceStays = fs::exists(other / "src.bin");
    fs::remove_all(other, ec);
    EXPECT_TRUE(moved);
    EXPECT_EQ(Read("target.bin"), std::string(100000, 'q'));
    EXPECT_TRUE(sourceStays);
    EXPECT_EQ(fs::status(root_ / "target.bin").permissions(), fs::perms(0640));
    EXPECT_EQ(fs::last_write_time(root_ / "target.bin"), stamp);
    EXPECT_EQ(Names(), (std::vector<std::string>{"target.bin"})) << "no temporary file left behind";
}

/*
 * Tests for text and path helpers, file existence, modification dates, temporary file names and
 * volume labels. The fixture gives each test a fresh folder under the system temp directory, named
 * from the process id and the test name, and removes it before and after. Engine turns a path
 * relative to that folder into the engine's form through FromNativePath, so the helpers are called
 * with engine paths while the checks use native std::filesystem paths. Volume labels go through a
 * simulated provider, which records every label write.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "base/DosDateTime.h"
#include "io/PathHelpers.h"
#include "platform/FileAttributes.h"
#include "platform/NativePath.h"
#include "platform/SimulatedVolumeProvider.h"

using namespace quiba;
namespace fs = std::filesystem;

namespace {

class PathHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep concurrent runs and separate tests from sharing a
        // folder.
        root_ = fs::temp_directory_path() / ("quiba-paths-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes anything left by an earlier run that ended before TearDown.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string Engine(const std::string& relative) const
    {
        return platform::FromNativePath((root_ / relative).string());
    }
    fs::path root_;
};

}  // namespace

TEST(PathHelpers, TextHelpers)
{
    // Both helpers clamp the count: more than the length gives the whole string, and zero or a
    // negative count gives an empty one.
    EXPECT_EQ(RightStr("archive.zip", 3), "zip");
    EXPECT_EQ(RightStr("zip", 10), "zip");
    EXPECT_EQ(RightStr("zip", 0), "");
    EXPECT_EQ(LeftStr("archive.zip", 7), "archive");
    EXPECT_EQ(LeftStr("ab", 5), "ab");
    EXPECT_EQ(LeftStr("ab", -1), "");

    std::string path = "a\\b/c\\d";
    ToForwardSlashes(path);
    EXPECT_EQ(path, "a/b/c/d");
    ToBackslashes(path);
    EXPECT_EQ(path, "a\\b\\c\\d");

    // *, ?, <, > and | count as wildcards, while square brackets and hyphens do not.
    for (const char* wild : {"*.txt", "a?", "<a-c>", "x>", "a|b"})
        EXPECT_TRUE(HasWildcards(wild)) << wild;
    for (const char* plain : {"", "plain.txt", "dir\\file", "a-b[1]"})
        EXPECT_FALSE(HasWildcards(plain)) << plain;

    EXPECT_EQ(CopyText(nullptr), "");
    EXPECT_EQ(CopyText("name"), "name");
    EXPECT_EQ(OemRoundTrip("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xC3\xA9 ?");  // é is in CP437, € is not
    // This long name comes back from ShortName unchanged.
    EXPECT_EQ(ShortName("\\home\\user\\Long File Name.txt"), "\\home\\user\\Long File Name.txt");
}

TEST_F(PathHelpersTest, ExistenceAndForceDirectories)
{
    const std::string deep = Engine("a/b/c");
    EXPECT_FALSE(DirExists(deep));
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirExists(deep));
    // A trailing backslash still finds the folder.
    EXPECT_TRUE(DirExists(deep + "\\"));
    EXPECT_FALSE(FileExists(deep)) << "a folder is not a file";
    // ForceDirectories also returns true when the whole path already exists.
    EXPECT_TRUE(ForceDirectories(deep)) << "already there";

    std::ofstream(root_ / "a/file.txt") << "x";
    EXPECT_TRUE(FileExists(Engine("a/file.txt")));
    EXPECT_TRUE(FileExists((root_ / "a/file.txt").string())) << "native form reaches the same file";
    EXPECT_FALSE(DirExists(Engine("a/file.txt")));
    // Creating a folder below a regular file fails.
    EXPECT_FALSE(ForceDirectories(Engine("a/file.txt/below"))) << "cannot create below a file";
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(DirExists(""));
}

TEST_F(PathHelpersTest, FileAgeIsValidatedModificationDate)
{
    const std::string file = Engine("dated.txt");
    std::ofstream(root_ / "dated.txt") << "x";
    // 2004-06-15 10:20:30 local time
    const uint32_t packed = PackDosDateTime(DateParts{2004, 6, 15, 10, 20, 30});
    ASSERT_TRUE(platform::SetFileDosDateTime(file, packed));
    TDateTime expected = 0;
    ASSERT_TRUE(DosDateTimeToDateTime(packed, expected));
    // The tolerance of 0.5 / 86400 is half a second expressed in days.
    EXPECT_NEAR(FileAgeDateTime(file), expected, 0.5 / 86400);

    // Before 1980 the MS-DOS form clamps to the first representable date.
    ASSERT_TRUE(platform::SetFileDateTime(file, 2.0));  // 1900-01-01
    TDateTime first = 0;
    // Packing default DateParts gives the expected value for a file dated before 1980.
    ASSERT_TRUE(DosDateTimeToDateTime(PackDosDateTime(DateParts{}), first));
    EXPECT_NEAR(FileAgeDateTime(file), first, 0.5 / 86400);

    // No file: now.
    EXPECT_NEAR(FileAgeDateTime(Engine("missing")), Now(), 5.0 / 86400);
}

TEST_F(PathHelpersTest, TempFileNamesAreUniqueAndPrefixed)
{
    // Engine("") is the fixture folder itself, so both names must land directly inside it.
    const std::string a = TempFileName(Engine(""));
    const std::string b = TempFileName(Engine(""));
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    for (const std::string& name : {a, b}) {
        const fs::path native = platform::ToNativePath(name);
        EXPECT_EQ(native.parent_path(), root_);
        // Each created name starts with the prefix QVZ.
        EXPECT_EQ(native.filename().string().substr(0, 3), "QVZ");
        EXPECT_TRUE(fs::is_regular_file(native)) << "the name is taken by creating the file";
    }
    // A folder that does not exist gives an empty name instead of a file.
    EXPECT_EQ(TempFileName(Engine("no/such/folder")), "");
}

TEST_F(PathHelpersTest, VolumeLabelThroughProvider)
{
    platform::TSimulatedVolumeProvider volumes((root_ / "drive").string());
    // Adds one disk of 1440 * 1024 bytes carrying a label, and InsertDisk(0) then makes that first
    // disk the current one.
    volumes.AddDisk(1440 * 1024, "PKBACK# 001");
    volumes.InsertDisk(0);
    const std::string drive = Engine("drive");
    EXPECT_EQ(GetVolumeLabel(volumes, drive), "PKBACK# 001");
    EXPECT_TRUE(SetVolumeLabel(volumes, drive, "PKBACK# 002"));
    EXPECT_EQ(volumes.LabelWrites, (std::vector<std::string>{"", "PKBACK# 002"})) << "the old label is cleared first";
    // A path below the drive resolves to the same volume label.
    EXPECT_EQ(GetVolumeLabel(volumes, drive + "\\sub"), "PKBACK# 002");
    ASSERT_TRUE(SetVolumeLabel(volumes, drive, "A LONG LABEL OF 20"));
    // The label is cut to 13 bytes: "A LONG LABEL " counts 13 characters, including its trailing
    // space.
    EXPECT_EQ(GetVolumeLabel(volumes, drive), "A LONG LABEL ");
    ASSERT_TRUE(SetVolumeLabel(volumes, drive, "LABEL DISKS \xC3\xA9"));  // the 13th byte is inside "é"
    // "LABEL DISKS " is 12 bytes and é takes bytes 13 and 14, so the whole character is dropped
    // instead of keeping half of it.
    EXPECT_EQ(GetVolumeLabel(volumes, drive), "LABEL DISKS ") << "a character is never split";
    volumes.WriteProtected = true;
    // On a write-protected disk, setting the label fails.
    EXPECT_FALSE(SetVolumeLabel(volumes, drive, "X"));
}

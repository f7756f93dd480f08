/*
 * Tests the platform layer that maps engine paths (backslash separated) to native POSIX paths and
 * back, and that carries archive notions onto the file system: MS-DOS attributes as permission
 * bits and dot names, Unix modes, packed DOS dates, temporary and short names, file streams and
 * volume providers. Most tests run inside a per-test scratch directory made by the fixture, and
 * reach files there through Engine(), which turns a path under that root into engine form. The
 * simulated drive test depends on call order: a disk must be added and inserted before free space
 * or labels answer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "base/DosDateTime.h"
#include "base/Exception.h"
#include "platform/FileAttributes.h"
#include "platform/FileStream.h"
#include "platform/NativePath.h"
#include "platform/ShortName.h"
#include "platform/SimulatedVolumeProvider.h"
#include "platform/TempName.h"
#include "platform/VolumeProvider.h"

using namespace quiba;
using namespace quiba::platform;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty scratch directory, root_, and helpers to name and fill files inside it.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep concurrent runs and different tests from sharing a
        // directory.
        root_ = fs::temp_directory_path() / ("quiba-platform-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run that stopped before TearDown left under the same name.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // Converts a path under root_ to engine form, the form the platform calls under test take.
    std::string Engine(const std::string& relative) const { return FromNativePath((root_ / relative).string()); }
    void Write(const std::string& relative, const std::string& text)
    {
        // Makes any missing parent folders first, so a relative path like "floppy/extra/note.txt"
        // can be written in one call.
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    fs::path root_;
};

}  // namespace

TEST(NativePath, MapsBothWaysWithoutLoss)
{
    const std::string esc = "\xEF\x81\x9C";  // U+F05C
    struct Row {
        std::string native, engine;
    };
    // A native backslash becomes two escapes and a native escape becomes escape plus underscore,
    // so both directions are lossless; e.g. native "\\"+esc gives esc esc for the backslash, then
    // esc _ for the escape.
    const Row rows[] = {
        {"/home/u/x", "\\home\\u\\x"},
        {"/", "\\"},
        {"relative/dir/", "relative\\dir\\"},
        {"", ""},
        {"a\\b", "a" + esc + esc + "b"},
        {"a" + esc + "b", "a" + esc + "_b"},
        {"\\" + esc, esc + esc + esc + "_"},
        {esc + "\\", esc + "_" + esc + esc},
        {"caf\xC3\xA9/\xE2\x82\xAC", "caf\xC3\xA9\\\xE2\x82\xAC"},
    };
    // Each row is checked in both directions; the native path is printed on failure.
    for (const Row& row : rows) {
        EXPECT_EQ(FromNativePath(row.native), row.engine) << row.native;
        EXPECT_EQ(ToNativePath(row.engine), row.native) << row.native;
    }
    // Native paths handed over as they are still reach the same file.
    EXPECT_EQ(ToNativePath("/home/u/x"), "/home/u/x");
    // A stray escape is kept.
    EXPECT_EQ(ToNativePath("x" + esc), "x" + esc);
}

TEST_F(PlatformTest, AttributesMapToPermissionsAndNames)
{
    Write("plain.txt", "x");
    Write(".hidden", "x");
    fs::create_directories(root_ / "folder");
    // A plain file reports only faArchive, a name starting with a dot adds faHidden, and a folder
    // reports faDirectory alone.
    EXPECT_EQ(GetFileAttributes(Engine("plain.txt")), faArchive);
    EXPECT_EQ(GetFileAttributes(Engine(".hidden")), faArchive | faHidden);
    EXPECT_EQ(GetFileAttributes(Engine("folder")), faDirectory);
    EXPECT_EQ(GetFileAttributes(Engine("missing")), std::nullopt);

    // All four flags are asked for, but only read-only lands on disk, as cleared write bits (mask
    // 0222); hidden and system do not come back on reading.
    ASSERT_TRUE(SetFileAttributes(Engine("plain.txt"), faReadOnly | faArchive | faHidden | faSysFile));
    EXPECT_EQ(fs::status(root_ / "plain.txt").permissions() & fs::perms(0222), fs::perms::none);
    EXPECT_EQ(GetFileAttributes(Engine("plain.txt")), faReadOnly | faArchive);
    // Dropping faReadOnly has to give the owner write permission back.
    ASSERT_TRUE(SetFileAttributes(Engine("plain.txt"), faArchive));
    EXPECT_NE(fs::status(root_ / "plain.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(GetFileAttributes(Engine("plain.txt")), faArchive);
    EXPECT_FALSE(SetFileAttributes(Engine("missing"), faReadOnly));
}

TEST_F(PlatformTest, UnixModeDropsPrivilegeBits)
{
    Write("tool", "#!/bin/sh\n");
    ASSERT_TRUE(ApplyUnixMode(Engine("tool"), 0104755));  // a regular file, setuid, rwxr-xr-x
    struct stat st {};
    ASSERT_EQ(::stat((root_ / "tool").c_str(), &st), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so 0755 shows setuid was
    // dropped while rwxr-xr-x was kept.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(PlatformTest, DatesByPathAndHandle)
{
    Write("f.txt", "x");
    const uint32_t packed = PackDosDateTime(DateParts{2019, 2, 28, 23, 59, 58});
    ASSERT_TRUE(SetFileDosDateTime(Engine("f.txt"), packed));
    EXPECT_EQ(GetFileDosDateTime(Engine("f.txt")), packed);

    const uint32_t other = PackDosDateTime(DateParts{1999, 12, 31, 8, 0, 2});
    {
        // The stream lives in its own block, so it is closed before the path read below, which
        // shows a date set through the handle outlasts the handle.
        TFileStream file(Engine("f.txt"), fmOpenReadWrite);
        ASSERT_TRUE(SetFileDosDateTime(file.Handle(), other));
        EXPECT_EQ(GetFileDosDateTime(file.Handle()), other);
    }
    EXPECT_EQ(GetFileDosDateTime(Engine("f.txt")), other);

    TDateTime value = 0;
    ASSERT_TRUE(DosDateTimeToDateTime(packed, value));
    ASSERT_TRUE(SetFileDateTime(Engine("f.txt"), value));
    ASSERT_TRUE(GetFileDateTime(Engine("f.txt")).has_value());
    // TDateTime counts days, so 0.5 / 86400 allows half a second.
    EXPECT_NEAR(*GetFileDateTime(Engine("f.txt")), value, 0.5 / 86400);
    EXPECT_EQ(GetFileDosDateTime(Engine("missing")), std::nullopt);
    EXPECT_EQ(GetFileDosDateTime(-1), std::nullopt);
}

TEST_F(PlatformTest, TempNamesAndShortNames)
{
    const std::string made = CreateTempFile(FromNativePath(root_.string()));
    const fs::path native = ToNativePath(made);
    EXPECT_EQ(native.parent_path(), root_);
    // The name must start with "QVZ" and be 9 characters in all.
    EXPECT_EQ(native.filename().string().rfind("QVZ", 0), 0u);
    EXPECT_EQ(native.filename().string().size(), 9u);
    EXPECT_TRUE(fs::exists(native));
    // A long name with a space and a four-letter extension comes back unchanged.
    EXPECT_EQ(ShortPathName("\\a long\\name.text"), "\\a long\\name.text");
}

TEST_F(PlatformTest, FileStreamModesAndTruncation)
{
    {
        TFileStream created(Engine("s.bin"), fmCreate);
        EXPECT_EQ(created.Write("0123456789", 10), 10);
        // Truncates the 10 written bytes to 4.
        created.SetSize(4);
        EXPECT_EQ(created.Size(), 4);
        EXPECT_TRUE(FlushFileToDisk(created.Handle()));
    }
    TFileStream reader(Engine("s.bin"), fmOpenRead | fmShareDenyWrite);
    char bytes[8] = {};
    // Asking for 8 bytes yields only the 4 left after truncation.
    EXPECT_EQ(reader.Read(bytes, 8), 4);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    EXPECT_THROW(reader.Write("x", 1), EWriteError) << "a read-only handle refuses writes loudly";
    EXPECT_TRUE(ModeWrites(fmCreate));
    EXPECT_TRUE(ModeWrites(fmOpenReadWrite | fmShareDenyWrite));
    EXPECT_FALSE(ModeWrites(fmOpenRead | fmShareDenyWrite));
}

TEST_F(PlatformTest, RealVolumeProviderAnswersForExistingAndFuturePaths)
{
    TRealVolumeProvider volumes;
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(root_.c_str(), &vfs), 0);
    // The path does not exist yet; the answer must still come from the volume that would hold it.
    const auto free = volumes.FreeSpace(Engine("not/yet/made.zip"));
    ASSERT_TRUE(free.has_value());
    // Space open to unprivileged users: available blocks times fragment size.
    const uint64_t expected = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    // Other processes write meanwhile; the answer must be the same volume's, give or take.
    EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(expected), 64.0 * 1024 * 1024);
    EXPECT_FALSE(volumes.WriteLabel(Engine(""), "LABEL"));
    EXPECT_FALSE(volumes.IsRemovable("/proc/self")) << "no block device behind /proc";
}

// A spanned set written disk by disk: files move off with the disk taken out and come
// back when it is inserted again; free space is per disk.
TEST_F(PlatformTest, SimulatedDriveSwapsDisks)
{
    // The drive is the folder root_/floppy; only paths under it count as removable.
    TSimulatedVolumeProvider drive((root_ / "floppy").string());
    const std::string path = Engine("floppy") + "\\archive.zip";
    EXPECT_TRUE(drive.IsRemovable(path));
    EXPECT_FALSE(drive.IsRemovable(Engine("elsewhere")));
    EXPECT_EQ(drive.FreeSpace(path), std::nullopt) << "no disk inserted";

    // Adds a disk of capacity 1000 with a label; no disk is in the drive until InsertDisk.
    drive.AddDisk(1000, "PKBACK# 001");
    drive.InsertDisk(0);
    EXPECT_EQ(drive.FreeSpace(path), 1000u);
    Write("floppy/archive.zip", std::string(600, 'a'));
    // Free space is capacity minus what the folder holds: 1000 - 600 = 400.
    EXPECT_EQ(drive.FreeSpace(path), 400u);

    EXPECT_EQ(drive.InsertNextDisk(), 1);
    EXPECT_FALSE(fs::exists(root_ / "floppy/archive.zip")) << "a blank disk is empty";
    EXPECT_EQ(drive.FreeSpace(path), 1000u) << "the next disk has the same capacity";
    EXPECT_EQ(drive.ReadLabel(path), "");
    EXPECT_TRUE(drive.WriteLabel(path, "PKBACK# 002"));
    Write("floppy/archive.zip", std::string(100, 'b'));
    Write("floppy/extra/note.txt", "n");

    // Putting disk 0 back brings its 600-byte file back and takes away the folder disk 1 added.
    drive.InsertDisk(0);
    EXPECT_EQ(drive.ReadLabel(path), "PKBACK# 001");
    std::ifstream in(root_ / "floppy/archive.zip", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(600, 'a'));
    EXPECT_FALSE(fs::exists(root_ / "floppy/extra"));
    // A disk's files are keyed by path relative to the drive with '/' separators, and hold their
    // contents.
    const auto second = drive.DiskFiles(1);
    EXPECT_EQ(second.size(), 2u);
    EXPECT_EQ(second.at("archive.zip"), std::string(100, 'b'));
    EXPECT_EQ(second.at("extra/note.txt"), "n");
    EXPECT_EQ(drive.DiskLabel(1), "PKBACK# 002");

    drive.WriteProtected = true;
    EXPECT_FALSE(drive.WriteLabel(path, "X"));
    // Paths outside the drive get OtherFreeSpace.
    EXPECT_EQ(drive.FreeSpace(Engine("elsewhere")), drive.OtherFreeSpace);
}

// Archives the engine writes with AES-256: 7-Zip tests them with the password and
// extracts them bit for bit, refuses a wrong password, and the engine reads them back.
// Entries over 20 bytes are AE-2 with CRC 0, smaller ones AE-1 with their CRC.
// Without the AES setting a password still gives traditional encryption, which
// unzip reads.

#include <gtest/gtest.h>

#include <filesystem>

#include "VUDEvuTestSupport.h"

using namespace quiba;
using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "s3cret pass";

// Walks the folder recursively and keys each regular file by its path relative to the folder. The
// result can then be compared with StandardFiles() as a whole. Directories are left out, so
// folders created by the extractor add no keys.
TFileSet Extracted(const fs::path& folder)
{
    TFileSet files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        const auto bytes = ReadFile(e.path().string());
        files[fs::relative(e.path(), folder).string()] = std::string(bytes.begin(), bytes.end());
    }
    return files;
}

// Builds the standard files under dir/src and packs them recursively with relative paths, so entry
// names match the keys of StandardFiles(). Every archive uses the same kPassword; only the level
// and the encryption setting vary.
std::string Write(const TempDir& dir, int level, TEncryption encryption)
{
    const fs::path src = dir.Path() / "src";
    MakeFiles(src, StandardFiles());
    const std::string archive = dir / "out.zip";
    TVUDEvu zip;
    zip.SetZipName(archive);
    zip.PackLevel = level;
    zip.Password = kPassword;
    zip.Encryption = encryption;
    zip.SetRootDir(src.string());
    zip.Recurse = true;
    zip.SetStorePaths(true);
    zip.SetRelativePaths(true);
    zip.FilesList = {src.string() + "/*.*"};
    zip.ZipFiles();
    return archive;
}

struct LocalFields {
    uint32_t crc = 0;
    uint16_t method = 0;
    int aesVersion = -1;  // -1: no AES block
};

// The local header of the entry with this name, read from the archive's bytes.
LocalFields LocalHeaderOf(const std::string& archive, const std::string& name)
{
    const auto bytes = ReadFile(archive);
    const std::string zip(bytes.begin(), bytes.end());
    const auto u16 = [&](size_t p) { return uint16_t(uint8_t(zip[p]) | uint8_t(zip[p + 1]) << 8); };
    // The local signature can also turn up inside compressed or encrypted data. A hit only counts
    // if its name length (offset 26) and the name at offset 30 match. The method is read at offset
    // 8, the CRC as two 16-bit halves at 14 and 16, and the extra length at 28.
    for (size_t at = zip.find("PK\3\4"); at != std::string::npos; at = zip.find("PK\3\4", at + 1)) {
        if (u16(at + 26) != name.size() || zip.compare(at + 30, name.size(), name) != 0)
            continue;
        LocalFields f;
        f.method = u16(at + 8);
        f.crc = uint32_t(u16(at + 14)) | uint32_t(u16(at + 16)) << 16;
        const size_t extraEnd = at + 30 + name.size() + u16(at + 28);
        // Each extra field is a 2-byte id, a 2-byte size and then its data. The walk stops once
        // fewer than 4 bytes remain. For the 0x9901 field, the first data value is the AE version
        // the tests check (1 or 2).
        for (size_t p = at + 30 + name.size(); p + 4 <= extraEnd; p += 4 + u16(p + 2))
            if (u16(p) == 0x9901)
                f.aesVersion = u16(p + 4);
        return f;
    }
    // No header matched: the test is marked failed but goes on with default fields, so aesVersion
    // reads -1.
    ADD_FAILURE() << name << " not found";
    return {};
}

class AesWriter : public ::testing::TestWithParam<int> {};

TEST_P(AesWriter, SevenZipTestsAndExtractsBitForBit)
{
    if (!HasTool("7z"))
        GTEST_SKIP() << "7z not installed";
    TempDir dir;
    const std::string archive = Write(dir, GetParam(), TEncryption::Aes256);

    // 7z must both exit with 0 and report success. With a wrong password it must exit non-zero.
    const auto tested = RunCommand("7z t -p" + Quote(kPassword) + " " + Quote(archive));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("Everything is Ok"), std::string::npos) << tested.output;
    const auto wrong = RunCommand("7z t -pwrong " + Quote(archive));
    EXPECT_NE(wrong.exitCode, 0) << wrong.output;

    const auto extracted = RunCommand("7z x -y -p" + Quote(kPassword) + " -o" + Quote(dir / "7z") + " " + Quote(archive));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(Extracted(dir.Path() / "7z"), StandardFiles());

    TVOZEvOvo reader;
    reader.SetZipName(archive);
    reader.SetDestDir(dir / "ours");
    reader.DoAll = true;
    reader.RecreateDirs = true;
    reader.Password = kPassword;
    // Extract returns the number of files written, which must be every standard file.
    EXPECT_EQ(reader.Extract(), static_cast<int>(StandardFiles().size()));
    EXPECT_EQ(Extracted(dir.Path() / "ours"), StandardFiles());
    // rfind with position 0 only matches at the start, so this checks that the method name starts
    // with "AES-256 ".
    for (int i = 0; i < reader.EntryCount(); ++i)
        EXPECT_EQ(reader.EntryMethod(i).rfind("AES-256 ", 0), 0u) << reader.EntryMethod(i);

    // 13 bytes: AE-1 keeps the CRC; 200000 bytes: AE-2 with CRC 0.
    const LocalFields small = LocalHeaderOf(archive, "a.txt");
    EXPECT_EQ(small.method, 99);
    EXPECT_EQ(small.aesVersion, 1);
    EXPECT_NE(small.crc, 0u);
    const LocalFields big = LocalHeaderOf(archive, "big.bin");
    EXPECT_EQ(big.method, 99);
    EXPECT_EQ(big.aesVersion, 2);
    EXPECT_EQ(big.crc, 0u);
}

// Stored, default and maximum compression levels.
INSTANTIATE_TEST_SUITE_P(Levels, AesWriter, ::testing::Values(0, 6, 9));

TEST(AesWriterDefault, PasswordAloneStaysTraditional)
{
    if (!HasTool("unzip"))
        GTEST_SKIP() << "unzip not installed";
    TempDir dir;
    // The encryption value of a default-constructed TWriterSettings, so only the password is set.
    // The big entry must then carry no 0x9901 field and use method 8.
    const std::string archive = Write(dir, 6, TWriterSettings{}.Encryption);
    const auto tested = RunCommand("unzip -t -P " + Quote(kPassword) + " " + Quote(archive));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_EQ(LocalHeaderOf(archive, "big.bin").aesVersion, -1);
    EXPECT_EQ(LocalHeaderOf(archive, "big.bin").method, 8);
}

}  // namespace

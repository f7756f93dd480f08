// The reader's findings: for every kind of directory damage of DamagedDirectories.py
// the kinds it records, raised once each through OnFinding, with what could be read
// still listed; none for sound archives of other tools; the layouts of other tools it
// takes as they are (a descriptor flag without a descriptor, folders by attribute,
// bytes in front of an archive) and the one it refuses (an encrypted directory).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DamagedDirectoryArchives.h"
#include "TestSupport.h"
#include "format/UnixMode.h"
#include "read/DirectoryFindings.h"
#include "read/ExtractionRun.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;
using K = TFindingKind;

namespace {

class DirectoryFindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        if (!WriteDamagedDirectoryArchives(dir.Path(), error))
            GTEST_SKIP() << error;
    }

    // Reads the archive as a program that reads damaged archives does (a missing end
    // record is rebuilt by scanning), and tests every entry.
    void Read(const std::string& archive)
    {
        raised.clear();
        damaged.clear();
        zip.SetZipName(dir / archive);
        zip.IncompleteZipMode = izAssumeBad;
        zip.OnFinding = [this](TVOZEvOvo&, const TDirectoryFinding& f) { raised.push_back(f); };
        zip.OnBadData = [this](TVOZEvOvo& z, int index, const std::string& reason) {
            damaged.push_back(z.EntryFullName(index) + ": " + reason);
        };
        zip.ReadDirectory();
    }

    std::vector<K> Kinds() const
    {
        std::vector<K> kinds;
        for (const TDirectoryFinding& f : zip.Findings())
            kinds.push_back(f.Kind);
        return kinds;
    }

    TempDir dir;
    TVOZEvOvo zip;
    std::vector<TDirectoryFinding> raised;
    std::vector<std::string> damaged;
};

TEST_F(DirectoryFindings, EachDamageIsRecordedOnceAndTheRestIsRead)
{
    struct Row {
        const char* archive;
        std::vector<K> afterRead;  // the findings of reading the directory
        std::vector<K> afterTest;  // and of testing every entry
        int entries;
    };
    const std::vector<Row> rows = {
        {"sound.zip", {}, {}, 4},
        {"count-high.zip", {K::Rebuilt, K::EntryCount}, {K::Rebuilt, K::EntryCount}, 4},
        {"count-low.zip", {K::EntryCount}, {K::EntryCount}, 4},
        {"zip64-count-absurd.zip", {K::Zip64Disagrees}, {K::Zip64Disagrees}, 4},
        {"zip64-disagrees.zip", {K::Zip64Disagrees}, {K::Zip64Disagrees}, 4},
        {"offset-off.zip", {K::HeaderSignature, K::Rebuilt, K::DirectoryOffset},
         {K::HeaderSignature, K::Rebuilt, K::DirectoryOffset}, 4},
        {"size-off.zip", {K::DirectorySize}, {K::DirectorySize}, 4},
        {"central-signature.zip", {K::HeaderSignature, K::Rebuilt}, {K::HeaderSignature, K::Rebuilt}, 4},
        {"comment-overrun.zip", {K::CommentOverrun}, {K::CommentOverrun}, 4},
        {"comment-leftover.zip", {K::DirectoryLeftover}, {K::DirectoryLeftover}, 4},
        {"extra-overrun.zip", {K::ExtraField}, {K::ExtraField}, 4},
        {"extra-leftover.zip", {K::ExtraField}, {K::ExtraField}, 4},
        {"extra-not-there.zip", {K::ExtraField}, {K::ExtraField}, 4},
        {"local-signature.zip", {}, {K::HeaderSignature}, 4},
        {"local-crc.zip", {}, {K::LocalDisagrees}, 4},
        {"local-name.zip", {}, {K::LocalDisagrees}, 4},
        {"local-method.zip", {}, {K::LocalDisagrees}, 4},
        {"local-size.zip", {}, {K::LocalDisagrees}, 4},
        {"cut.zip",
         {K::HeaderSignature, K::Rebuilt, K::MissingEntry, K::MissingEntry, K::MissingEntry, K::MissingEntry,
          K::EntryCount, K::DirectoryOffset},
         {K::HeaderSignature, K::Rebuilt, K::MissingEntry, K::MissingEntry, K::MissingEntry, K::MissingEntry,
          K::EntryCount, K::DirectoryOffset},
         4},
        {"nameless.zip", {K::HeaderSignature, K::Rebuilt, K::EntryCount, K::NamelessEntry},
         {K::HeaderSignature, K::Rebuilt, K::EntryCount, K::NamelessEntry}, 2},
        {"impossible-size.zip", {K::ImpossibleSize}, {K::ImpossibleSize, K::LocalDisagrees}, 4},
        {"descriptor-flag-only.zip", {K::MissingDescriptor}, {K::MissingDescriptor}, 2},
        {"dos-folders.zip", {}, {}, 2},
        {"names.zip", {}, {}, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.archive);
        Read(row.archive);
        EXPECT_EQ(Kinds(), row.afterRead);
        EXPECT_EQ(zip.EntryCount(), row.entries);
        zip.DoAll = true;
        zip.TestEntries({});
        EXPECT_EQ(Kinds(), row.afterTest);
        // Each finding was raised once, when it was made, and has its text.
        EXPECT_EQ(raised, zip.Findings());
        for (const TDirectoryFinding& f : zip.Findings())
            EXPECT_FALSE(f.Text.empty());
        // Testing again finds nothing new.
        zip.TestEntries({});
        EXPECT_EQ(raised.size(), zip.Findings().size());
        zip.CloseArchive();
        EXPECT_TRUE(zip.Findings().empty());
    }
}

TEST_F(DirectoryFindings, DamagedDataIsToldApartFromABadCrc)
{
    struct Row {
        const char* archive;
        std::vector<std::string> damaged;
    };
    const std::vector<Row> rows = {
        {"invalid-deflate.zip", {std::string("b.txt: ") + kInvalidCompressedData}},
        {"local-signature.zip", {std::string("b.txt: ") + kNoLocalHeader}},
        {"nameless.zip", {std::string(": ") + kNoName}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.archive);
        Read(row.archive);
        int badCrc = 0;
        zip.OnBadCRC = [&](TVOZEvOvo&, uint32_t, uint32_t, int) { ++badCrc; };
        zip.DoAll = true;
        EXPECT_EQ(zip.TestEntries({}), zip.EntryCount() - 1);
        EXPECT_EQ(damaged, row.damaged);
        EXPECT_EQ(badCrc, 0);
        zip.CloseArchive();
    }
    // A handler of OnBadCRC alone still hears of damaged data.
    TVOZEvOvo old;
    old.SetZipName(dir / "invalid-deflate.zip");
    int reported = 0;
    old.OnBadCRC = [&](TVOZEvOvo&, uint32_t, uint32_t, int) { ++reported; };
    old.DoAll = true;
    EXPECT_EQ(old.TestEntries({}), 1);
    EXPECT_EQ(reported, 1);
}

TEST_F(DirectoryFindings, TheLayoutsOfOtherToolsAreReadAsThoseToolsMeantThem)
{
    // The descriptor flag without a descriptor is dropped, so the entries neither
    // overlap nor get a descriptor copied after them.
    Read("descriptor-flag-only.zip");
    ASSERT_EQ(zip.EntryCount(), 2);
    EXPECT_FALSE(zip.EntriesOverlap());
    zip.DoAll = true;
    EXPECT_EQ(zip.TestEntries({}), 2);
    zip.CloseArchive();

    // A folder by its MS-DOS attribute is a folder entry.
    Read("dos-folders.zip");
    ASSERT_EQ(zip.EntryCount(), 2);
    EXPECT_EQ(zip.EntryFullName(0), "DOCS\\");
    EXPECT_EQ(zip.EntryName(0), "");
    EXPECT_EQ(zip.EntryFullName(1), "DOCS\\README.TXT");
    zip.CloseArchive();

    // An encrypted directory is refused as such; its placeholders are never listed.
    zip.SetZipName(dir / "encrypted-directory.zip");
    zip.IncompleteZipMode = izAssumeBad;
    EXPECT_THROW(zip.ReadDirectory(), EEncryptedDirectory);
    EXPECT_EQ(zip.EntryCount(), 0);
}

// An archive with bytes in front of it whose offsets leave them out (libarchive's
// sample: 1024 bytes, then a Unix archive): the entries are found by scanning and take
// their central data, the Unix mode included, with the offsets moved by those bytes.
TEST_F(DirectoryFindings, BytesInFrontAreFoundAndSaidOnce)
{
    const std::string sample = SharedFixtures() + "/legacy/test_read_format_zip_sfx";
    if (!std::filesystem::exists(sample))
        GTEST_SKIP() << "shared fixtures missing";
    zip.SetZipName(sample);
    zip.IncompleteZipMode = izAssumeBad;
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryCount(), 2);
    EXPECT_EQ(zip.EntryFullName(1), "build.sh");
    EXPECT_EQ(zip.EntryUnixMode(1) & 0777, 0755u);
    std::vector<std::string> texts;
    for (const TDirectoryFinding& f : zip.Findings())
        texts.push_back(f.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "no central header at offset 152, where the directory says one is",
                         "the directory was rebuilt by scanning the local headers (a central header is missing)",
                         "the directory's offsets leave out the 1024 bytes in front of the archive (a program or "
                         "other data put before it)",
                         "the directory starts at offset 1176, not at 152 as the end record says"}));
}

// Archives of other tools that unzip and 7-Zip both read without a word give no
// finding, read or tested.
TEST_F(DirectoryFindings, SoundArchivesOfOtherToolsGiveNone)
{
    std::vector<std::string> archives;
    for (const char* name : {"zip_to_compare_created_by_zip.zip", "PKZ204EX.ZIP", "defacto2-utf8-greek.zip",
                             "test_read_format_zip_length_at_end.zip", "libzip-streamed.zip", "zip_cp437_header.zip",
                             "test_read_format_zip_filename_utf8_jp.zip", "moby-imploded.zip", "HWSHRINK.ZIP"}) {
        const std::string path = SharedFixtures() + "/legacy/" + name;
        if (std::filesystem::exists(path))
            archives.push_back(path);
    }
    // Made here by the peers themselves: streamed entries with descriptors, folders,
    // comments.
    const std::filesystem::path tree = dir.Path() / "tree";
    std::filesystem::create_directories(tree / "sub");
    WriteFile((tree / "a.txt").string(), MixedBytes(20000, 1));
    WriteFile((tree / "sub" / "b.bin").string(), MixedBytes(3000, 2));
    if (HasTool("zip")) {
        RunCommand("cd " + Quote(dir.Path().string()) + " && zip -qr byzip.zip tree && printf 'x' | zip -q streamed.zip -");
        archives.push_back(dir / "byzip.zip");
        archives.push_back(dir / "streamed.zip");
    }
    if (HasTool("7z")) {
        RunCommand("cd " + Quote(dir.Path().string()) + " && 7z a -tzip by7z.zip tree >/dev/null");
        archives.push_back(dir / "by7z.zip");
    }
    for (const std::string& archive : archives) {
        SCOPED_TRACE(archive);
        zip.SetZipName(archive);
        zip.ReadDirectory();
        EXPECT_GT(zip.EntryCount(), 0);
        zip.DoAll = true;
        zip.TestEntries({});
        std::string texts;
        for (const TDirectoryFinding& f : zip.Findings())
            texts += f.Entry + ": " + f.Text + "\n";
        EXPECT_EQ(texts, "");
        zip.CloseArchive();
    }
}

}  // namespace

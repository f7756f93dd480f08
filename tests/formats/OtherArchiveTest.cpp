// Archives of other formats made by the tools users have (tar with every compressor,
// bsdtar, cpio, 7z, Python's tarfile): listed as bsdtar lists them, tested, and
// extracted bit for bit with modes, times and links.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "FormatErrors.h"
#include "OtherArchive.h"
#include "SampleTree.h"
#include "TestSupport.h"
#include "base/ZipExceptions.h"
#include "read/RoomCheck.h"

using namespace quiba;
using namespace quiba::formats;
using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

// A volume with a fixed amount of free space.
class FixedVolume : public platform::TVolumeProvider {
public:
    // With no argument, FreeSpace reports no figure at all (nullopt). With a number such as 50000,
    // every path asked about appears to have exactly that many bytes free, which forces the
    // not-enough-room path without filling a disk.
    explicit FixedVolume(std::optional<uint64_t> free = std::nullopt) : free_(free) {}
    std::optional<uint64_t> FreeSpace(const std::string&) override { return free_; }
    // The other overrides return fixed answers (not removable, empty label, label writes fail), so
    // the free-space figure is the only thing a test can vary.
    bool IsRemovable(const std::string&) override { return false; }
    std::string ReadLabel(const std::string&) override { return {}; }
    bool WriteLabel(const std::string&, const std::string&) override { return false; }

private:
    std::optional<uint64_t> free_;
};

// One row per archiving tool: SetUp builds the sample tree and runs the command, and the test
// checks the result against the label, the checks and the hard-link flag.
struct Maker {
    const char* id;
    const char* tool;  // the row is skipped when it is missing
    // Run in the sample tree's folder; ARCHIVE is replaced by the archive's path.
    const char* command;
    // The FormatLabel that Open must report, e.g. "tar.gz" for a tar compressed with gzip.
    const char* label;
    // Passed unchanged to ExpectSampleTree; an empty {} keeps its defaults, while the gnu_cpio and
    // bsdtar_iso rows set all three flags explicitly.
    TreeChecks checks;
    // Whether the sample tree is built with a hard link and whether extraction must reproduce it;
    // the iso9660 and 7z rows turn it off.
    bool hardLink;
};

// Lets googletest show a failing row by its id instead of dumping the struct's bytes.
void PrintTo(const Maker& m, std::ostream* os)
{
    *os << m.id;
}

// Every command packs the same three top-level folders (docs, bin and empty), so every row must
// unpack into the same sample tree.
const Maker kMakers[] = {
    {"tar", "tar", "tar cf ARCHIVE docs bin empty", "tar", {}, true},
    {"tar_gz", "gzip", "tar czf ARCHIVE docs bin empty", "tar.gz", {}, true},
    {"tar_bz2", "bzip2", "tar cjf ARCHIVE docs bin empty", "tar.bz2", {}, true},
    {"tar_xz", "xz", "tar cJf ARCHIVE docs bin empty", "tar.xz", {}, true},
    {"tar_zst", "zstd", "tar --zstd -cf ARCHIVE docs bin empty", "tar.zst", {}, true},
    {"tar_lz4", "lz4", "tar -I lz4 -cf ARCHIVE docs bin empty", "tar.lz4", {}, true},
    {"tar_lz", "lzip", "tar --lzip -cf ARCHIVE docs bin empty", "tar.lz", {}, true},
    {"tar_Z", "compress", "tar -Z -cf ARCHIVE docs bin empty", "tar.Z", {}, true},
    {"bsdtar_pax", "bsdtar", "bsdtar --format pax -cf ARCHIVE docs bin empty", "tar", {}, true},
    {"bsdtar_ustar_xz", "bsdtar", "bsdtar --format ustar -cJf ARCHIVE docs bin empty", "tar.xz", {}, true},
    {"bsdtar_newc", "bsdtar", "bsdtar --format newc -cf ARCHIVE docs bin empty", "cpio", {}, true},
    {"gnu_cpio", "cpio", "find docs bin empty | cpio --quiet -o -H newc > ARCHIVE", "cpio", {true, true, true}, true},
    {"bsdtar_iso", "bsdtar", "bsdtar --format iso9660 -cf ARCHIVE docs bin empty", "iso", {false, true, true}, false},
    {"bsdtar_xar", "bsdtar", "bsdtar --format xar -cf ARCHIVE docs bin empty", "xar", {}, true},
    {"7z", "7z", "7z a -snl -bd -bso0 ARCHIVE docs bin empty", "7z", {}, false},
    {"python_gnu_gz", "python3",
     "python3 -c \"import tarfile; t = tarfile.open('ARCHIVE', 'w:gz', format=tarfile.GNU_FORMAT); "
     "[t.add(n) for n in ('docs', 'bin', 'empty')]; t.close()\"",
     "tar.gz", {}, true},
    {"python_pax_xz", "python3",
     "python3 -c \"import tarfile; t = tarfile.open('ARCHIVE', 'w:xz', format=tarfile.PAX_FORMAT); "
     "[t.add(n) for n in ('docs', 'bin', 'empty')]; t.close()\"",
     "tar.xz", {}, true},
};

// Replaces each occurrence and resumes the search after the inserted text, so text inserted by a
// replacement is never rescanned. For example, "tar cf ARCHIVE" with "/t/sample.tar" gives "tar cf
// /t/sample.tar".
std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// One fixture per Maker row; FixedVolume is built without an argument, so free space is reported
// as unknown.
class MadeArchive : public ::testing::TestWithParam<Maker> {
protected:
    void SetUp() override
    {
        // A row whose tool is missing is skipped, not failed, so the suite still runs on machines
        // that have only some of the archivers.
        if (!HasTool(GetParam().tool))
            GTEST_SKIP() << GetParam().tool << " is not installed";
        src = dir.Path() / "src";
        // The command runs inside src, so the members are stored under relative names such as
        // docs/... rather than absolute paths.
        MakeSampleTree(src, GetParam().hardLink);
        // The file ends in the row id (e.g. "sample.tar_gz"), not a real suffix, so the format has
        // to be recognised from the content.
        archive = dir / (std::string("sample.") + GetParam().id);
        const auto made =
            RunCommand("cd " + Quote(src.string()) + " && " + Replace(GetParam().command, "ARCHIVE", archive));
        // An ASSERT in SetUp stops the test before it runs against a missing or partial archive,
        // and shows the tool's output.
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }

    TempDir dir;
    fs::path src;
    std::string archive;
    FixedVolume volumes;
};

TEST_P(MadeArchive, ListsAsBsdtarDoesTestsCleanAndExtractsBitForBit)
{
    // Recognises is static and works on the path alone, before any object is opened.
    ASSERT_TRUE(TOtherArchive::Recognises(archive));
    TOtherArchive other(volumes);
    other.Open(archive);
    EXPECT_EQ(other.FormatLabel(), GetParam().label);
    EXPECT_EQ(other.Damage(), "");
    // Entries named "." are left out before the list is compared with BsdtarNames.
    std::vector<std::string> names;
    for (const TOtherEntry& e : other.Entries())
        if (e.Name != ".")
            names.push_back(e.Name);
    EXPECT_EQ(names, BsdtarNames(archive));

    // Test must call OnTestVerdict once per entry, so the count must equal the number of entries,
    // and it returns 0 when every entry passes.
    int verdicts = 0;
    other.OnTestVerdict = [&](TOtherArchive&, int, bool good, const std::string& failure) {
        ++verdicts;
        EXPECT_TRUE(good) << failure;
    };
    EXPECT_EQ(other.Test(), 0);
    EXPECT_EQ(verdicts, static_cast<int>(other.Entries().size()));

    std::vector<std::string> failures;
    // The handler looks the entry up by index in the same object, so index is a position in
    // Entries().
    other.OnEntryFailed = [&](TOtherArchive&, int index, const std::string& text) {
        failures.push_back(other.Entries()[size_t(index)].Name + ": " + text);
    };
    other.Settings.DestDir = dir / "out";
    // Failures reach OnEntryFailed one entry at a time; collecting them as "name: text" puts every
    // failing entry in the assertion message.
    other.Extract();
    EXPECT_EQ(failures, std::vector<std::string>{});
    ExpectSampleTree(dir.Path() / "out", GetParam().checks, GetParam().hardLink);
}

// The name generator uses each row's id as the test-name suffix, so ids may contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, MadeArchive, ::testing::ValuesIn(kMakers),
                         [](const auto& info) { return std::string(info.param.id); });

// ---- Single archives -------------------------------------------------------------------

class OtherArchiveTest : public ::testing::Test {
protected:
    // Runs the command in the temp folder and returns the path of name inside it. A failing
    // command is reported with its output, but because this is an EXPECT the test carries on.
    std::string Make(const std::string& name, const std::string& command)
    {
        const auto made = RunCommand("cd " + Quote(dir.Path().string()) + " && " + command);
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return dir / name;
    }

    TempDir dir;
    FixedVolume volumes;
};

// Rows whose compressor is missing are skipped one by one rather than skipping the whole test.
TEST_F(OtherArchiveTest, ALoneCompressedFileIsOneEntryNamedWithoutItsSuffix)
{
    struct Row {
        const char* tool;
        const char* command;
        const char* archive;
        const char* label;
    };
    const Row rows[] = {{"gzip", "gzip -k notes.txt", "notes.txt.gz", "gz"},
                        {"xz", "xz -k notes.txt", "notes.txt.xz", "xz"},
                        {"bzip2", "bzip2 -k notes.txt", "notes.txt.bz2", "bz2"},
                        {"zstd", "zstd -q notes.txt", "notes.txt.zst", "zst"}};
    const std::string text = MixedBytes(50000, 3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.archive);
        if (!HasTool(row.tool))
            continue;
        WriteFile(dir / "notes.txt", text);
        const std::string path = Make(row.archive, row.command);
        // The original is deleted, so the extracted copy can only have come from the archive.
        fs::remove(dir / "notes.txt");
        TOtherArchive other(volumes);
        other.Open(path);
        EXPECT_EQ(other.FormatLabel(), row.label);
        // A bare compressed stream becomes exactly one entry: Size is the uncompressed length and
        // PackedSize is the whole file's size.
        ASSERT_EQ(other.Entries().size(), 1u);
        EXPECT_EQ(other.Entries()[0].Name, "notes.txt");
        EXPECT_EQ(other.Entries()[0].Size, text.size());
        EXPECT_EQ(other.Entries()[0].PackedSize, fs::file_size(path));
        other.Settings.DestDir = dir / "out";
        other.Extract();
        const auto back = ReadFile(dir / "out/notes.txt");
        EXPECT_EQ(std::string(back.begin(), back.end()), text);
        fs::remove_all(dir / "out");
        // Clearing both leaves the next row an empty destination and no leftover archive beside
        // the new one.
        fs::remove(path);
    }
}

// RAR 4 archives with stored entries, written by hand after the format's technical note
// (no RAR writer is free software): one archive, and a set of two volumes whose one file
// is split across them. 7-Zip reads both as sound.
const char* const kRarWriter = R"(import struct, sys, zlib
def block(head_type, flags, body):
    size = 7 + len(body)
    h = struct.pack('<BHH', head_type, flags, size) + body
    return struct.pack('<H', zlib.crc32(h) & 0xFFFF) + h
def dostime(y, mo, d, h, mi, s):
    return ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s // 2)
def file_block(name, data, flags=0, crc=None, total=None):
    n = name.encode()
    body = struct.pack('<IIBIIBBHI', len(data), total if total is not None else len(data), 3,
                       crc if crc is not None else zlib.crc32(data), dostime(2022, 1, 2, 3, 4, 6), 20, 0x30, len(n), 0o100644) + n
    return block(0x74, 0x8000 | flags, body) + data
MARK = b'Rar!\x1a\x07\x00'
def archive(files, volume_flags=0, end_flags=0):
    out = MARK + block(0x73, volume_flags, b'\0' * 6)
    for f in files: out += f
    return out + block(0x7b, 0x4000 | end_flags, b'')
what = sys.argv[1]
if what == 'single':
    open('single.rar', 'wb').write(archive([file_block('a.txt', b'hello rar\n'), file_block('dir/b.txt', b'second file\n' * 100)]))
else:
    data = bytes(range(256)) * 40
    first, second = data[:6000], data[6000:]
    open('set.part1.rar', 'wb').write(archive([file_block('big.bin', first, 0x02, zlib.crc32(first), len(data))], 0x0001 | 0x0100 | 0x0010, 0x0001))
    open('set.part2.rar', 'wb').write(archive([file_block('big.bin', second, 0x01, zlib.crc32(data), len(data))], 0x0001 | 0x0010, 0))
    open('big.bin.expected', 'wb').write(data)
)";

// mkrar.py runs twice in one shell line: "single" writes single.rar, and "set" writes the two
// volumes plus big.bin.expected. The name passed to Make only forms the returned path.
TEST_F(OtherArchiveTest, HandMadeRarArchivesAndVolumeSetsAreRead)
{
    WriteFile(dir / "mkrar.py", kRarWriter);
    Make("single.rar", "python3 mkrar.py single && python3 mkrar.py set");
    TOtherArchive single(volumes);
    single.Open(dir / "single.rar");
    EXPECT_EQ(single.FormatLabel(), "rar");
    std::vector<std::string> names;
    for (const TOtherEntry& e : single.Entries())
        names.push_back(e.Name);
    EXPECT_EQ(names, BsdtarNames(dir / "single.rar"));
    EXPECT_EQ(single.Test(), 0);
    single.Settings.DestDir = dir / "single";
    // Extract returns how many entries it wrote: here the two files.
    EXPECT_EQ(single.Extract(), 2);
    const auto b = ReadFile(dir / "single/dir/b.txt");
    std::string expected;
    for (int i = 0; i < 100; ++i)
        expected += "second file\n";
    EXPECT_EQ(std::string(b.begin(), b.end()), expected);

    // Opened from its second volume, the set is read from the first.
    TOtherArchive set(volumes);
    // Opening from the second volume must still find part1 by its name and list both volumes in
    // order.
    set.Open(dir / "set.part2.rar");
    EXPECT_EQ(set.Volumes(), (std::vector<std::string>{dir / "set.part1.rar", dir / "set.part2.rar"}));
    ASSERT_EQ(set.Entries().size(), 1u);
    // Size is the whole file, bytes(range(256)) * 40 = 10240 bytes, even though each volume holds
    // only part of it.
    EXPECT_EQ(set.Entries()[0].Size, 10240u);
    EXPECT_EQ(set.Test(), 0);
    set.Settings.DestDir = dir / "set";
    EXPECT_EQ(set.Extract(), 1);
    // Comparing with the script's own copy shows that both halves were joined, in order.
    EXPECT_EQ(ReadFile(dir / "set/big.bin"), ReadFile(dir / "big.bin.expected"));
}

// The expected names follow the order given on each tool's command line, and must also match what
// bsdtar lists.
TEST_F(OtherArchiveTest, FlatArchivesOfArAndCabAreRead)
{
    struct Row {
        const char* tool;
        const char* command;
        const char* archive;
        const char* label;
    };
    const Row rows[] = {{"ar", "ar rc flat.a one.txt two.bin", "flat.a", "ar"},
                        {"gcab", "gcab -c -z flat.cab one.txt two.bin", "flat.cab", "cab"}};
    WriteFile(dir / "one.txt", "first member\n");
    WriteFile(dir / "two.bin", MixedBytes(70000, 11));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.archive);
        if (!HasTool(row.tool))
            continue;
        const std::string path = Make(row.archive, row.command);
        TOtherArchive other(volumes);
        other.Open(path);
        EXPECT_EQ(other.FormatLabel(), row.label);
        std::vector<std::string> names;
        for (const TOtherEntry& e : other.Entries())
            names.push_back(e.Name);
        EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.bin"}));
        EXPECT_EQ(names, BsdtarNames(path));
        EXPECT_EQ(other.Test(), 0);
        // Each format extracts into its own folder, e.g. "ar-out", so the second row's files
        // cannot overwrite the first row's.
        other.Settings.DestDir = dir / (std::string(row.label) + "-out");
        EXPECT_EQ(other.Extract(), 2);
        for (const char* name : {"one.txt", "two.bin"})
            EXPECT_EQ(ReadFile(other.Settings.DestDir + "/" + name), ReadFile(dir / name)) << name;
    }
}

TEST_F(OtherArchiveTest, ADamagedCompressedStreamFailsItsTest)
{
    // Large enough that the damage lies beyond the first block read.
    WriteFile(dir / "notes.txt", MixedBytes(2000000, 4));
    const std::string path = Make("notes.txt.gz", "gzip notes.txt");
    auto bytes = ReadFile(path);
    // Flips bits of the byte that sits nine tenths of the way through; for a 1,000,000-byte file,
    // that is byte 900000.
    bytes[bytes.size() * 9 / 10] ^= 0x55;
    WriteFile(path, bytes);
    TOtherArchive other(volumes);
    other.Open(path);
    // Damage is checked straight after Open, before Test, so the damage must be found while the
    // archive is being opened.
    EXPECT_NE(other.Damage(), "");
    bool good = true;
    other.OnTestVerdict = [&](TOtherArchive&, int, bool verdict, const std::string&) { good = verdict; };
    // The single entry fails, so Test returns 1.
    EXPECT_EQ(other.Test(), 1);
    EXPECT_FALSE(good);
}

TEST_F(OtherArchiveTest, ZipAndPlainFilesAreNotOtherArchives)
{
    WriteFile(dir / "a.txt", "plain text, no archive\n");
    Make("a.zip", "zip -q a.zip a.txt");
    // Zip is left to the zip engine, so Recognises rejects it just like plain text and an empty
    // file.
    EXPECT_FALSE(TOtherArchive::Recognises(dir / "a.zip"));
    EXPECT_FALSE(TOtherArchive::Recognises(dir / "a.txt"));
    WriteFile(dir / "empty", "");
    EXPECT_FALSE(TOtherArchive::Recognises(dir / "empty"));
    // Detected by content, not by name.
    Make("a.tar", "tar cf a.tar a.txt && mv a.tar disguised.zip");
    EXPECT_TRUE(TOtherArchive::Recognises(dir / "disguised.zip"));
    TOtherArchive other(volumes);
    // Open throws EArchiveUnreadable on a file that is not a recognised archive, rather than
    // returning an empty list.
    EXPECT_THROW(other.Open(dir / "a.txt"), EArchiveUnreadable);
}

TEST_F(OtherArchiveTest, ZipArchivesOfOtherToolsStayWithTheEngine)
{
    // The shared fixtures are not present on every machine, so the test is skipped rather than
    // failed without them.
    const fs::path legacy = fs::path(SharedFixtures()) / "legacy";
    if (!fs::is_directory(legacy))
        GTEST_SKIP() << "no shared fixtures";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(legacy)) {
        std::string extension = entry.path().extension().string();
        // Lower-casing the extension lets ".ZIP" match ".zip" as well.
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Besides .zip files, the fixture named exe_with_zip is checked too.
        if (extension != ".zip" && entry.path().filename() != "exe_with_zip")
            continue;
        ++seen;
        EXPECT_FALSE(TOtherArchive::Recognises(entry.path().string())) << entry.path();
    }
    // Requiring more than 20 files keeps the loop from passing while checking nothing, e.g.
    // against an emptied folder.
    EXPECT_GT(seen, 20);
}

TEST_F(OtherArchiveTest, EncryptedSevenZipEntriesSayWhichEncryptionCannotBeRead)
{
    if (!HasTool("7z"))
        GTEST_SKIP() << "7z is not installed";
    WriteFile(dir / "secret.txt", "top secret\n");
    const std::string path = Make("e.7z", "7z a -bd -bso0 -pSECRET e.7z secret.txt");
    TOtherArchive other(volumes);
    // The right password is set, yet the entry stays unreadable: Test reports the encryption by
    // name, and Extract writes nothing and returns 0.
    other.Password = "SECRET";
    other.Open(path);
    ASSERT_EQ(other.Entries().size(), 1u);
    EXPECT_TRUE(other.Entries()[0].Encrypted);
    std::string failure;
    other.OnTestVerdict = [&](TOtherArchive&, int, bool, const std::string& text) { failure = text; };
    EXPECT_EQ(other.Test(), 1);
    EXPECT_EQ(failure, "encrypted with 7-Zip AES-256, which Quiba cannot decrypt");
    other.Settings.DestDir = dir / "out";
    // The "extract: " prefix tells this failure apart from the one Test left in the same string.
    other.OnEntryFailed = [&](TOtherArchive&, int, const std::string& text) { failure = "extract: " + text; };
    EXPECT_EQ(other.Extract(), 0);
    EXPECT_EQ(failure, "extract: encrypted with 7-Zip AES-256, which Quiba cannot decrypt");
    EXPECT_FALSE(fs::exists(dir / "out/secret.txt"));

    // With the names encrypted too, nothing can be listed.
    const std::string hidden = Make("h.7z", "7z a -bd -bso0 -pSECRET -mhe=on h.7z secret.txt");
    // With the headers encrypted, the names themselves cannot be read, so Open throws instead of
    // listing.
    EXPECT_THROW(other.Open(hidden), EArchiveUnreadable);
}

// The archived copy is dated 1600000000, and each row dates the existing file older (1500000000)
// or newer (1700000000). For example, ifNewer against an existing file dated 1500000000 replaces
// it, because the archived copy is newer.
TEST_F(OtherArchiveTest, OverwriteModesDecideAboutExistingFiles)
{
    WriteFile(dir / "f.txt", "from the archive\n");
    // touch -d @seconds sets the modification time, which tar then stores with the entry.
    RunCommand("touch -d @1600000000 " + Quote(dir / "f.txt"));
    const std::string path = Make("f.tar", "tar cf f.tar f.txt");
    struct Row {
        TUZOverwriteMode mode;
        int64_t existingTime;
        bool replaced;
    };
    // Prompt, with no handler set to answer it, leaves the existing file in place.
    const Row rows[] = {{Never, 1500000000, false},  {Always, 1700000000, true},   {ifNewer, 1500000000, true},
                        {ifNewer, 1700000000, false}, {ifOlder, 1700000000, true}, {ifOlder, 1500000000, false},
                        {Prompt, 1500000000, false}};
    for (const Row& row : rows) {
        // Packs mode and outcome into one traced number; a mode of value 2 that replaces the file
        // shows as 21.
        SCOPED_TRACE(int(row.mode) * 10 + row.replaced);
        fs::create_directories(dir / "out");
        WriteFile(dir / "out/f.txt", "already here\n");
        RunCommand("touch -d @" + std::to_string(row.existingTime) + " " + Quote(dir / "out/f.txt"));
        TOtherArchive other(volumes);
        other.Open(path);
        other.Settings.DestDir = dir / "out";
        other.Settings.OverwriteMode = row.mode;
        int skipped = 0;
        // Each file that is kept must be reported exactly once, with skipNoOverwrite.
        other.OnSkippingFile = [&](TOtherArchive&, TSkipReason reason, int) {
            EXPECT_EQ(reason, skipNoOverwrite);
            ++skipped;
        };
        other.Extract();
        const auto bytes = ReadFile(dir / "out/f.txt");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), row.replaced ? "from the archive\n" : "already here\n");
        EXPECT_EQ(skipped, row.replaced ? 0 : 1);
    }
}

// 100000 bytes must fit in 50000 free, so Extract throws ENotEnoughRoom before it even creates the
// destination folder. Once a handler sets anyway, the same object extracts the single entry.
TEST_F(OtherArchiveTest, AnExtractionThatDoesNotFitWritesNothing)
{
    WriteFile(dir / "big.bin", MixedBytes(100000, 5));
    const std::string path = Make("big.tar.gz", "tar czf big.tar.gz big.bin");
    FixedVolume small(50000);
    TOtherArchive other(small);
    other.Open(path);
    other.Settings.DestDir = dir / "out";
    try {
        other.Extract();
        FAIL() << "extracted without room";
    } catch (const ENotEnoughRoom& e) {
        // NotEnoughRoomText builds the expected message from the bytes needed, the bytes free and
        // the destination.
        EXPECT_EQ(e.Message(), NotEnoughRoomText(100000, 50000, dir / "out"));
    }
    EXPECT_FALSE(fs::exists(dir / "out"));

    bool asked = false;
    other.OnNotEnoughRoom = [&](TOtherArchive&, uint64_t, uint64_t, const std::string&, bool& anyway) {
        asked = anyway = true;
    };
    // The object that threw is reused, so a failed Extract does not block a later one.
    EXPECT_EQ(other.Extract(), 1);
    EXPECT_TRUE(asked);
}

// 300 MiB of 'A' shrinks to a tiny zstd file. Before writing, Extract calls OnHighExpansion with
// the entry's Size and the packed file size, and a refusal throws EUserCanceled.
TEST_F(OtherArchiveTest, AnArchiveThatExpandsAThousandfoldIsAnnouncedBeforeWriting)
{
    if (!HasTool("zstd"))
        GTEST_SKIP() << "zstd is not installed";
    // Not zeros: a stream of zeros reads as an empty tar.
    const std::string path = Make("zeros.zst", "head -c 300M /dev/zero | tr '\\0' A | zstd -q -o zeros.zst");
    TOtherArchive other(volumes);
    other.Open(path);
    ASSERT_EQ(other.Entries().size(), 1u);
    // 300ull << 20 = 300 × 1,048,576 = 314,572,800 bytes, the amount head -c 300M produces.
    EXPECT_EQ(other.Entries()[0].Size, 300ull << 20);
    other.Settings.DestDir = dir / "out";
    uint64_t announced = 0;
    other.OnHighExpansion = [&](TOtherArchive&, uint64_t size, uint64_t packed, bool& goOn) {
        announced = size;
        EXPECT_EQ(packed, fs::file_size(path));
        goOn = false;
    };
    EXPECT_THROW(other.Extract(), EUserCanceled);
    EXPECT_EQ(announced, 300ull << 20);
    // Nothing was written before the question: not even the destination folder exists.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(OtherArchiveTest, SetUserIdBitsOnlyOnRequest)
{
    WriteFile(dir / "tool", "#!/bin/sh\n");
    // The tool is stored with mode 04755. By default extraction drops the set-ID bit, leaving
    // 0755, and KeepSpecialBits keeps it.
    fs::permissions(dir / "tool", static_cast<fs::perms>(04755));
    const std::string path = Make("s.tar", "tar cf s.tar tool");
    for (const bool keep : {false, true}) {
        TOtherArchive other(volumes);
        other.Open(path);
        other.Settings.DestDir = dir / (keep ? "kept" : "dropped");
        other.Settings.KeepSpecialBits = keep;
        other.Extract();
        struct stat st {};
        ASSERT_EQ(stat((other.Settings.DestDir + "/tool").c_str(), &st), 0);
        // Masking with 07777 keeps the permission and special bits and drops the file-type bits of
        // st_mode.
        EXPECT_EQ(st.st_mode & 07777, keep ? 04755u : 0755u);
    }
}

TEST_F(OtherArchiveTest, SelectedEntriesOnlyAndCancelStopsTheRun)
{
    MakeSampleTree(dir.Path() / "src", false);
    const std::string path = Make("s.tar", "cd src && tar cf ../s.tar docs bin empty");
    TOtherArchive other(volumes);
    other.Open(path);
    // One flag per entry, by its index in Entries(); only "bin/tool" is marked.
    std::vector<bool> selected(other.Entries().size(), false);
    for (size_t i = 0; i < selected.size(); ++i)
        selected[i] = other.Entries()[i].Name == "bin/tool";
    other.Settings.DestDir = dir / "out";
    // Only the marked entry is written, and the count is 1; its folder bin is created, but docs is
    // not.
    EXPECT_EQ(other.Extract(selected), 1);
    EXPECT_TRUE(fs::exists(dir / "out/bin/tool"));
    EXPECT_FALSE(fs::exists(dir / "out/docs"));

    // Without the stored folders; and with the folder "docs" taken off the front.
    other.Settings.DestDir = dir / "flat";
    // With RecreateDirs off, every file lands straight in DestDir: bin/tool becomes flat/tool, and
    // the empty folder is not made.
    other.Settings.RecreateDirs = false;
    other.Extract();
    EXPECT_TRUE(fs::is_regular_file(dir / "flat/tool"));
    EXPECT_TRUE(fs::is_regular_file(dir / "flat/readme.txt"));
    EXPECT_FALSE(fs::exists(dir / "flat/docs"));
    EXPECT_FALSE(fs::exists(dir / "flat/empty"));
    other.Settings.DestDir = dir / "rooted";
    other.Settings.RecreateDirs = true;
    // RootDir strips "docs" from the front, so docs/readme.txt lands at rooted/readme.txt, while
    // bin/tool, which lies outside docs, keeps its path.
    other.Settings.RootDir = "docs";
    other.Extract();
    EXPECT_TRUE(fs::is_regular_file(dir / "rooted/readme.txt"));
    EXPECT_TRUE(fs::is_regular_file(dir / "rooted/bin/tool"));
    EXPECT_FALSE(fs::exists(dir / "rooted/docs"));
    // Cleared so that the cancelled run below extracts with no root stripped.
    other.Settings.RootDir.clear();

    other.Settings.DestDir = dir / "cancelled";
    // Cancel, called from the first OnStartEntry, ends the run with EUserCanceled.
    other.OnStartEntry = [&](TOtherArchive& sender, int) { sender.Cancel(); };
    EXPECT_THROW(other.Extract(), EUserCanceled);
    // With the handler removed, a Test that returns 0 shows the cancel did not carry over into the
    // next run.
    other.OnStartEntry = nullptr;
    EXPECT_EQ(other.Test(), 0) << "a cancel ends one run only";
}

}  // namespace

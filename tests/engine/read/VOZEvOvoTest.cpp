// The archive object: properties and their setters, reading directories of sound
// and damaged archives, comments, re-reading a changed file, indexed queries.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "read/VOZEvOvo.h"
#include "VOZEvOvoTestArchive.h"
#include "base/ZipExceptions.h"
#include "format/ZipRecords.h"

using namespace quiba;
using namespace quiba::test;

namespace {

class TReaderProbe : public TVOZEvOvo {
public:
    using TVOZEvOvo::EntryAt;
};

// Sets a file's modification time, so tests control what "changed" means.
void SetMTime(const std::string& path, time_t seconds)
{
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string ThreeEntryArchive(const std::string& archiveComment = "the archive")
{
    TestArchive a;
    a.Add("first.txt", "one", "comment one");
    a.Add("dir/second.txt", "two two");
    a.Add("dir/", "");
    a.Finish(archiveComment);
    return a.Bytes();
}

std::vector<std::string> Names(TVOZEvOvo& zip)
{
    std::vector<std::string> names;
    for (int i = 0; i < zip.EntryCount(); ++i)
        names.push_back(zip.EntryFullName(i));
    return names;
}

// Patches a little-endian field in the archive bytes.
void Put16(std::string& bytes, size_t at, uint16_t v)
{
    PutU16(reinterpret_cast<uint8_t*>(&bytes[at]), v);
}
void Put32(std::string& bytes, size_t at, uint32_t v)
{
    PutU32(reinterpret_cast<uint8_t*>(&bytes[at]), v);
}
size_t Find(const std::string& bytes, const std::string& what, size_t from = 0)
{
    return bytes.find(what, from);
}
const std::string kCentralSig("PK\x01\x02", 4);
const std::string kLocalSig("PK\x03\x04", 4);
const std::string kEndSig("PK\x05\x06", 4);

TEST(VOZEvOvoProperties, DefaultsAndSetters)
{
    TVOZEvOvo zip;
    EXPECT_EQ(zip.ThisVersion(), 223);
    zip.SetThisVersion(5);
    EXPECT_EQ(zip.ThisVersion(), 223);
    EXPECT_EQ(zip.SortMode, ByNone);
    EXPECT_EQ(zip.OverwriteMode, Prompt);
    EXPECT_EQ(zip.IncompleteZipMode, izAssumeMulti);
    EXPECT_TRUE(zip.DoProcessMessages);
    EXPECT_TRUE(zip.RetainAttributes);
    EXPECT_TRUE(zip.OEMConvert);
    EXPECT_FALSE(zip.KeepZipOpen || zip.RecreateDirs || zip.DoAll || zip.ReplaceReadOnly || zip.FlushFilesOnClose);
    EXPECT_EQ(zip.MultiMode(), mmNone);
    EXPECT_TRUE(zip.CheckDiskLabels());
    EXPECT_EQ(zip.DiskCount(), 1);
    EXPECT_EQ(zip.EntryCount(), 0);

    zip.SetRootDir("src");
    EXPECT_EQ(zip.RootDir(), "src\\");
    zip.SetRootDir("src\\");
    EXPECT_EQ(zip.RootDir(), "src\\");
    zip.SetRootDir("");
    EXPECT_EQ(zip.RootDir(), "");
    zip.SetDestDir("/tmp/out/");
    EXPECT_EQ(zip.DestDir(), "/tmp/out");
}

TEST(VOZEvOvoProperties, DialogsGoThroughTheHooksAndCancelWithoutThem)
{
    TempDir dir;
    WriteFile(dir / "a.zip", ThreeEntryArchive());
    TVOZEvOvo zip;
    zip.SetZipName(dir / "a.zip");
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryCount(), 3);

    // No hook installed: as if cancelled, and the open archive stays.
    try {
        zip.SetZipName(dir / "?");
        FAIL() << "no exception";
    } catch (const EUserCanceled& e) {
        EXPECT_STREQ(e.what(), "User canceled setting zip file name.");
    }
    EXPECT_EQ(zip.ZipName(), dir / "a.zip");
    EXPECT_EQ(zip.EntryCount(), 3);
    try {
        zip.SetDestDir("?");
        FAIL() << "no exception";
    } catch (const EUserCanceled& e) {
        EXPECT_STREQ(e.what(), "User canceled Set Desination Directory");
    }

    TOpenFileRequest asked;
    zip.UserInterface.OpenFile = [&](const TOpenFileRequest& r) -> std::optional<std::string> {
        asked = r;
        return dir / "b.zip";
    };
    zip.SetZipName(dir / "?");
    EXPECT_EQ(asked.Title, "Open a Zip File");
    EXPECT_EQ(asked.Filter, "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files (*.*)|*.*");
    EXPECT_EQ(asked.InitialDir, dir.Path().string() + "/");
    EXPECT_EQ(zip.ZipName(), dir / "b.zip");
    EXPECT_EQ(zip.EntryCount(), 0);  // a new name forgets the old directory

    std::string start;
    zip.UserInterface.SelectDirectory = [&](const std::string& s) -> std::optional<std::string> {
        start = s;
        return dir / "picked/";
    };
    zip.SetDestDir(dir.Path().string());
    zip.SetDestDir("?");
    EXPECT_EQ(start, dir.Path().string());
    EXPECT_EQ(zip.DestDir(), dir / "picked");
}

TEST(VOZEvOvoRead, EntriesCommentsAndQueries)
{
    TempDir dir;
    WriteFile(dir / "a.zip", ThreeEntryArchive());
    TVOZEvOvo zip;
    zip.SetZipName(dir / "a.zip");
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryCount(), 3);
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"first.txt", "dir\\second.txt", "dir\\"}));
    EXPECT_EQ(zip.EntryName(1), "second.txt");
    EXPECT_EQ(zip.EntryPath(1), "dir\\");
    EXPECT_EQ(zip.EntryName(2), "");
    EXPECT_EQ(zip.EntrySize(1), 7u);
    EXPECT_EQ(zip.EntryPackedSize(1), 7u);
    EXPECT_EQ(zip.EntryAttributes(0), 0x20u);
    EXPECT_FALSE(zip.EntryEncrypted(0));
    const DateParts d = DecodeDateTime(zip.EntryDateTime(0));
    const DateParts want = UnpackDosDateTime(0x5A8B6C21);
    EXPECT_EQ(std::tie(d.year, d.month, d.day, d.hour, d.minute, d.second),
              std::tie(want.year, want.month, want.day, want.hour, want.minute, want.second));
    // Comments are read from the closed archive when asked for.
    EXPECT_TRUE(zip.HasArchiveComment());
    EXPECT_EQ(zip.ArchiveComment(), "the archive");
    EXPECT_EQ(zip.EntryComment(0), "comment one");
    EXPECT_EQ(zip.EntryComment(1), "");
    EXPECT_EQ(zip.ArchiveSize(), static_cast<int64_t>(ThreeEntryArchive().size()));

    for (int bad : {-1, 3}) {
        const std::string message = "Index " + std::to_string(bad) + " is out of range";
        auto expectRange = [&](auto&& call) {
            try {
                call();
                ADD_FAILURE() << "no exception for " << bad;
            } catch (const EListError& e) {
                EXPECT_EQ(e.Message(), message);
            }
        };
        expectRange([&] { zip.EntryName(bad); });
        expectRange([&] { zip.EntryPath(bad); });
        expectRange([&] { zip.EntryFullName(bad); });
        expectRange([&] { zip.EntryDateTime(bad); });
        expectRange([&] { zip.EntryPackedSize(bad); });
        expectRange([&] { zip.EntrySize(bad); });
        expectRange([&] { zip.EntryAttributes(bad); });
        expectRange([&] { zip.EntryEncrypted(bad); });
        expectRange([&] { zip.EntryComment(bad); });
        expectRange([&] { zip.SetEntryComment(bad, "x"); });
        expectRange([&] { zip.SetEntrySelected(bad, true); });
    }

    // Selection count follows every change; comment edits mark the directory changed.
    zip.SetEntrySelected(0, true);
    zip.SetEntrySelected(2, true);
    zip.SetEntrySelected(2, true);
    EXPECT_EQ(zip.SelectedCount(), 2);
    zip.SetEntrySelected(0, false);
    EXPECT_EQ(zip.SelectedCount(), 1);
    zip.SetEntryComment(0, "comment one");
    EXPECT_FALSE(zip.EndCentral().CommentChanged);
    zip.SetEntryComment(0, "new words");
    EXPECT_TRUE(zip.EndCentral().CommentChanged);
    EXPECT_EQ(zip.EntryComment(0), "new words");

    zip.CloseArchive();
    EXPECT_EQ(zip.ZipName(), "");
    EXPECT_EQ(zip.EntryCount(), 0);
    EXPECT_FALSE(zip.HasArchiveComment());
    EXPECT_EQ(zip.ArchiveSize(), 0);
}

TEST(VOZEvOvoRead, ZeroLengthFileIsAnEmptyArchive)
{
    TempDir dir;
    WriteFile(dir / "empty.zip", std::string());
    TVOZEvOvo zip;
    zip.SetZipName(dir / "empty.zip");
    zip.ReadDirectory();
    EXPECT_EQ(zip.EntryCount(), 0);
    EXPECT_EQ(zip.ArchiveComment(), "");
}

TEST(VOZEvOvoRead, ExtraLengthPointingPastTheNextHeaderIsDropped)
{
    TestArchive a;
    a.Add("a.txt", "aaa", "", 0x5A8B6C21, 8);
    a.Add("b.txt", "bbbb", "comment of b", 0x5A8B6C21, 0);
    a.Add("c.txt", "cc");
    a.Finish();
    std::string bytes = a.Bytes();
    // Remove the 8 extra bytes of a.txt's central header but keep its length field.
    const size_t central = Find(bytes, kCentralSig);
    const size_t extraAt = central + 46 + 5;
    bytes.erase(extraAt, 8);
    TempDir dir;
    WriteFile(dir / "x.zip", bytes);

    TReaderProbe zip;
    zip.SetZipName(dir / "x.zip");
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryCount(), 3);
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(zip.EntryAt(0).CentralExtraLength, 0);
    EXPECT_TRUE(zip.EntryAt(0).CentralExtra.empty());
    EXPECT_EQ(zip.EntryComment(1), "comment of b");
    EXPECT_FALSE(zip.Rebuilt());
}

TEST(VOZEvOvoRead, CentralExtraFieldIsKeptWithItsEntry)
{
    TestArchive a;
    a.Add("a.txt", "aaa", "comment of a", 0x5A8B6C21, 6);
    a.Add("b.txt", "bbbb");
    a.Finish();
    TempDir dir;
    WriteFile(dir / "x.zip", a.Bytes());

    for (bool loadComments : {false, true}) {
        TReaderProbe zip;
        zip.SetZipName(dir / "x.zip");
        zip.ReadDirectory();
        ASSERT_EQ(zip.EntryCount(), 2);
        if (loadComments) {
            EXPECT_EQ(zip.EntryComment(0), "comment of a");
        }
        EXPECT_EQ(zip.EntryAt(0).CentralExtra, std::vector<uint8_t>(6, 0xEE));
        EXPECT_TRUE(zip.EntryAt(1).CentralExtra.empty());
        EXPECT_EQ(zip.EntryComment(0), "comment of a");
    }
}

TEST(VOZEvOvoRead, ChangedFileIsReadAgainOnTheNextQuery)
{
    TempDir dir;
    const std::string path = dir / "a.zip";
    WriteFile(path, ThreeEntryArchive("old"));
    SetMTime(path, 1000000000);
    TVOZEvOvo zip;
    zip.SetZipName(path);
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryCount(), 3);
    zip.SetEntrySelected(0, true);

    // Same file, date and size: the directory in memory is trusted (the selection stays).
    WriteFile(path, ThreeEntryArchive("new"));
    SetMTime(path, 1000000000);
    zip.ArchiveSize();
    EXPECT_TRUE(zip.EntrySelected(0));

    // Same date but another size: the file changed, whatever its date says.
    TestArchive b;
    b.Add("only.txt", "1");
    b.Finish("new");
    WriteFile(path, b.Bytes());
    SetMTime(path, 1000000000);
    EXPECT_EQ(zip.ArchiveSize(), static_cast<int64_t>(b.Bytes().size()));
    ASSERT_EQ(zip.EntryCount(), 1);
    EXPECT_EQ(zip.EntryFullName(0), "only.txt");

    // A new date alone is enough too.
    WriteFile(path, ThreeEntryArchive("old"));
    SetMTime(path, 1000000002);
    zip.ArchiveSize();
    EXPECT_EQ(zip.EntryCount(), 3);
    EXPECT_EQ(zip.ArchiveComment(), "old");
}

// With the archive kept open, a file rewritten in place or replaced by another one
// renamed over it is read through a new stream: neither the old file nor bytes buffered
// from it answer for the new one.
TEST(VOZEvOvoRead, KeptStreamFollowsAFileRewrittenOrReplaced)
{
    for (const bool replace : {false, true}) {
        TempDir dir;
        const std::string path = dir / "a.zip";
        WriteFile(path, ThreeEntryArchive());
        TVOZEvOvo zip;
        zip.KeepZipOpen = true;
        zip.SetZipName(path);
        zip.ReadDirectory();
        ASSERT_EQ(zip.EntryCount(), 3);
        EXPECT_TRUE(zip.TestEntry(0));

        TestArchive other;
        other.Add("other.txt", "another archive altogether");
        other.Finish("other");
        if (replace) {
            WriteFile(dir / "new.zip", other.Bytes());
            std::filesystem::rename(dir / "new.zip", path);
        } else {
            WriteFile(path, other.Bytes());
        }
        zip.ReadDirectory();
        ASSERT_EQ(zip.EntryCount(), 1) << replace;
        EXPECT_EQ(zip.EntryFullName(0), "other.txt");
        EXPECT_TRUE(zip.TestEntry(0));
        EXPECT_EQ(zip.ArchiveComment(), "other");
    }
}

TEST(VOZEvOvoRead, SortModeTakesEffectAtTheNextRead)
{
    TestArchive a;
    a.Add("b.txt", "12345678", "", 0x5A8B6C21);
    a.Add("C.txt", "1", "", 0x5A8B6C23);
    a.Add("a.txt", "1234", "", 0x5A8B6C22);
    a.Finish();
    TempDir dir;
    WriteFile(dir / "s.zip", a.Bytes());
    TVOZEvOvo zip;
    zip.SetZipName(dir / "s.zip");
    zip.ReadDirectory();
    zip.SortMode = ByName;
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"b.txt", "C.txt", "a.txt"}));
    zip.ReadDirectory();
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"a.txt", "b.txt", "C.txt"}));
    zip.SortEntries(ByUnCompressedSize);
    EXPECT_EQ(zip.SortMode, ByUnCompressedSize);
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"b.txt", "a.txt", "C.txt"}));
    zip.SortEntries(ByDate);
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"C.txt", "a.txt", "b.txt"}));
    zip.SortEntries(ByNone);
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"b.txt", "C.txt", "a.txt"}));
}

TEST(VOZEvOvoRead, AssignCopiesSettingsAndHandlers)
{
    TVOZEvOvo a;
    a.SetZipName("/nowhere/x.zip");
    a.SetDestDir("/out");
    a.SetRootDir("r");
    a.SortMode = ByDate;
    a.RecreateDirs = a.DoAll = a.KeepZipOpen = a.ReplaceReadOnly = true;
    a.DoProcessMessages = a.RetainAttributes = false;
    a.OverwriteMode = ifOlder;
    a.IncompleteZipMode = izAssumeBad;
    a.FilesList = {"*.txt"};
    a.FlushFilesOnClose = true;
    a.OEMConvert = false;
    int calls = 0;
    a.OnInCompleteZip = [&](TVOZEvOvo&, TIncompleteZipMode&) { ++calls; };
    a.OnDecrypt = [&](TVOZEvOvo&, uint8_t*, int, const std::string&) { ++calls; };

    TVOZEvOvo b;
    b.Assign(a);
    EXPECT_EQ(b.ZipName(), "/nowhere/x.zip");
    EXPECT_EQ(b.DestDir(), "/out");
    EXPECT_EQ(b.RootDir(), "r\\");
    EXPECT_EQ(b.SortMode, ByDate);
    EXPECT_TRUE(b.RecreateDirs && b.DoAll && b.KeepZipOpen && b.ReplaceReadOnly);
    EXPECT_FALSE(b.DoProcessMessages || b.RetainAttributes);
    EXPECT_EQ(b.OverwriteMode, ifOlder);
    EXPECT_EQ(b.IncompleteZipMode, izAssumeBad);
    EXPECT_EQ(b.FilesList, std::vector<std::string>{"*.txt"});
    EXPECT_FALSE(b.FlushFilesOnClose);
    EXPECT_TRUE(b.OEMConvert);
    EXPECT_TRUE(static_cast<bool>(b.OnInCompleteZip));
    EXPECT_FALSE(static_cast<bool>(b.OnDecrypt));
}

// ---- Damaged archives ---------------------------------------------------------------

class VOZEvOvoDamaged : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_ / name;
        WriteFile(path, bytes);
        return path;
    }
    TempDir dir_;
};

TEST_F(VOZEvOvoDamaged, MissingEndRecordFollowsTheIncompleteMode)
{
    std::string bytes = ThreeEntryArchive("");
    bytes.resize(bytes.find(kCentralSig));  // no central directory, no end record
    const std::string path = Write("cut.zip", bytes);

    {  // izAssumeMulti without a handler: read quietly as empty.
        TVOZEvOvo zip;
        zip.SetZipName(path);
        zip.ReadDirectory();
        EXPECT_EQ(zip.EntryCount(), 0);
        EXPECT_EQ(zip.ZipName(), path);
    }
    {  // The handler decides: not a zip file.
        TVOZEvOvo zip;
        zip.SetZipName(path);
        zip.OnInCompleteZip = [](TVOZEvOvo&, TIncompleteZipMode& mode) { mode = izAssumeNotAZip; };
        try {
            zip.ReadDirectory();
            FAIL() << "no exception";
        } catch (const ENotAZipFile& e) {
            EXPECT_STREQ(e.what(), "Not a valid zip file!");
        }
        EXPECT_EQ(zip.ZipName(), "");  // closed and empty
    }
    {  // Asked again while the handler keeps saying "multi", then "bad": scanned.
        TVOZEvOvo zip;
        zip.SetZipName(path);
        std::vector<TIncompleteZipMode> seen;
        zip.OnInCompleteZip = [&](TVOZEvOvo&, TIncompleteZipMode& mode) {
            seen.push_back(mode);
            if (seen.size() == 2)
                mode = izAssumeBad;
        };
        zip.ReadDirectory();
        EXPECT_EQ(seen, (std::vector<TIncompleteZipMode>{izAssumeMulti, izAssumeMulti}));
        EXPECT_TRUE(zip.Rebuilt());
        EXPECT_EQ(Names(zip), (std::vector<std::string>{"first.txt", "dir\\second.txt", "dir\\"}));
        EXPECT_EQ(zip.EntrySize(1), 7u);
        EXPECT_EQ(zip.EntryComment(0), "");  // local headers carry no comments
    }
    {  // Nothing to scan.
        TVOZEvOvo zip;
        zip.SetZipName(Write("noise.zip", std::string(3000, 'x')));
        zip.IncompleteZipMode = izAssumeBad;
        try {
            zip.ReadDirectory();
            FAIL() << "no exception";
        } catch (const EBadZipFile& e) {
            EXPECT_STREQ(e.what(), "Not a valid zip file!");
        }
        EXPECT_EQ(zip.EntryCount(), 0);
    }
}

TEST_F(VOZEvOvoDamaged, TruncatedCentralDirectoryIsRebuiltAndCompleted)
{
    std::string bytes = ThreeEntryArchive();
    // The end record claims five entries; the headers run out after three.
    const size_t end = bytes.rfind(kEndSig);
    Put16(bytes, end + 8, 5);
    Put16(bytes, end + 10, 5);
    TVOZEvOvo zip;
    zip.SetZipName(Write("t.zip", bytes));
    zip.ReadDirectory();
    EXPECT_TRUE(zip.Rebuilt());
    ASSERT_EQ(zip.EntryCount(), 3);
    // Central data found for the scanned entries: attributes and comments.
    EXPECT_EQ(zip.EntryAttributes(0), 0x20u);
    EXPECT_EQ(zip.EntryComment(0), "comment one");
}

TEST_F(VOZEvOvoDamaged, DuplicateLocalOffsetsAreRebuiltByScanning)
{
    std::string bytes = ThreeEntryArchive();
    const size_t second = Find(bytes, kCentralSig, Find(bytes, kCentralSig) + 4);
    Put32(bytes, second + 42, 0);  // the second entry points at the first one's header
    {
        TVOZEvOvo zip;
        zip.SetZipName(Write("dup.zip", bytes));
        zip.ReadDirectory();
        EXPECT_TRUE(zip.Rebuilt());
        EXPECT_EQ(Names(zip), (std::vector<std::string>{"first.txt", "dir\\second.txt", "dir\\"}));
    }
    // With no local header to be found the scan fails.
    for (size_t at = Find(bytes, kLocalSig); at < bytes.find(kCentralSig); at = Find(bytes, kLocalSig, at + 1))
        bytes[at + 2] = 'X';
    TVOZEvOvo zip;
    zip.SetZipName(Write("dup2.zip", bytes));
    try {
        zip.ReadDirectory();
        FAIL() << "no exception";
    } catch (const EBadZipFile& e) {
        EXPECT_STREQ(e.what(), "Not a valid zip file!");
    }
    EXPECT_EQ(zip.ZipName(), "");
}

TEST_F(VOZEvOvoDamaged, CentralOffsetPastTheEnd)
{
    // An offset of 2 GiB or more (negative as a signed reader saw it) counts as no end
    // record, so the incomplete-archive question is asked. A smaller one past the end
    // is a directory that is not where the end record says: the entries are found by
    // scanning, without the question.
    struct Case { uint32_t offset; int asked; };
    const Case cases[] = {{0x90000000u, 1}, {0x80000000u, 1}, {0x7fffffffu, 0}, {100000u, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::string bytes = ThreeEntryArchive();
        const size_t end = bytes.rfind(kEndSig);
        Put32(bytes, end + 16, c.offset);
        TVOZEvOvo zip;
        zip.SetZipName(Write("far.zip", bytes));
        int asked = 0;
        zip.OnInCompleteZip = [&](TVOZEvOvo&, TIncompleteZipMode& mode) {
            ++asked;
            mode = izAssumeBad;
        };
        zip.ReadDirectory();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(zip.EntryCount(), 3);
        EXPECT_TRUE(zip.Rebuilt());
    }
}

TEST_F(VOZEvOvoDamaged, ProgramInFront)
{
    const std::string archive = ThreeEntryArchive();
    std::string program(20000, '\0');
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = static_cast<char>('a' + i % 26);

    // Offsets not adjusted: the directory read fails; an .EXE is scanned from 14000.
    const std::string path = Write("setup.Exe", program + archive);
    TVOZEvOvo zip;
    zip.IncompleteZipMode = izAssumeBad;
    zip.SetZipName(path);
    zip.ReadDirectory();
    EXPECT_TRUE(zip.Rebuilt());
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"first.txt", "dir\\second.txt", "dir\\"}));

    // A local signature inside the first 14000 bytes of an .EXE is not looked at.
    std::string decoy = program;
    const std::string lone = ThreeEntryArchive().substr(0, 40);  // one local header
    decoy.replace(100, lone.size(), lone);
    TVOZEvOvo zip2;
    zip2.SetZipName(Write("decoy.exe", decoy + archive));
    zip2.ReadDirectory();
    EXPECT_EQ(zip2.EntryCount(), 3);

    if (!HasTool("zip"))
        GTEST_SKIP() << "zip is not installed: adjusted offsets not tested";
    const std::string adjusted = Write("adj.exe", program + archive);
    const auto r = RunCommand("zip -A " + Quote(adjusted));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    TVOZEvOvo zip3;
    zip3.SetZipName(adjusted);
    zip3.ReadDirectory();
    EXPECT_FALSE(zip3.Rebuilt());
    EXPECT_EQ(Names(zip3), (std::vector<std::string>{"first.txt", "dir\\second.txt", "dir\\"}));
    EXPECT_EQ(zip3.EntryComment(0), "comment one");
    EXPECT_EQ(zip3.ArchiveComment(), "the archive");
}

TEST_F(VOZEvOvoDamaged, ScanCanBeCancelledAndCursorIsAlwaysRestored)
{
    std::string bytes(40000, 'z');
    bytes += ThreeEntryArchive("");
    bytes.resize(bytes.find(kCentralSig));
    TVOZEvOvo zip;
    zip.SetZipName(Write("slow.zip", bytes));
    zip.IncompleteZipMode = izAssumeBad;
    int depth = 0;
    int pushes = 0;
    zip.UserInterface.PushCursor = [&](TCursorKind) {
        ++depth;
        ++pushes;
    };
    zip.UserInterface.PopCursor = [&] { --depth; };
    int processed = 0;
    zip.UserInterface.ProcessMessages = [&] {
        if (++processed == 2)
            zip.Cancel();
    };
    try {
        zip.ReadDirectory();
        FAIL() << "no exception";
    } catch (const EUserCanceled& e) {
        EXPECT_STREQ(e.what(), "User Aborted Operation");
    }
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(depth, 0);
    EXPECT_GE(pushes, 1);

    zip.SetZipName(Write("slow2.zip", bytes));
    zip.DoProcessMessages = false;  // no message processing: nothing can cancel
    zip.ReadDirectory();
    EXPECT_EQ(zip.EntryCount(), 3);
    EXPECT_EQ(depth, 0);
}

TEST_F(VOZEvOvoDamaged, SharedFixtures)
{
    const std::string legacy = SharedFixtures() + "/legacy/";
    if (!std::filesystem::exists(legacy + "libzip-testfile-truncated.zip"))
        GTEST_SKIP() << "shared fixtures are absent";
    {  // No end record: not a zip file when the handler says so.
        TVOZEvOvo zip;
        zip.SetZipName(legacy + "libzip-testfile-truncated.zip");
        zip.IncompleteZipMode = izAssumeNotAZip;
        EXPECT_THROW(zip.ReadDirectory(), ENotAZipFile);
    }
    {  // Four bytes of junk in front, offsets not adjusted: read by scanning.
        TVOZEvOvo zip;
        zip.SetZipName(legacy + "libzip-junk-at-start.zip");
        zip.ReadDirectory();
        EXPECT_TRUE(zip.Rebuilt());
        EXPECT_EQ(zip.EntryCount(), 3);
    }
    {  // A program in front of a plain archive, no .EXE name: scanned from the start.
        TVOZEvOvo zip;
        zip.SetZipName(legacy + "exe_with_zip");
        zip.ReadDirectory();
        ASSERT_EQ(zip.EntryCount(), 1);
        EXPECT_EQ(zip.EntryName(0), "testdata_module_inside_zip.py");
        EXPECT_EQ(zip.EntrySize(0), 69u);
    }
    {  // Damaged entries do not disturb the directory.
        TVOZEvOvo zip;
        zip.SetZipName(legacy + "libzip-broken.zip");
        zip.ReadDirectory();
        EXPECT_EQ(zip.EntryCount(), 6);
        EXPECT_FALSE(zip.Rebuilt());
    }
}

}  // namespace

namespace {

// An archive of count entries named f0, f1 ... whose end record holds the count cut to
// 16 bits, as writers that do not know larger counts leave it. Only the directory
// matters, so the headers are written directly (the local headers they point at are
// not needed to list the archive).
std::string DirectoryOnlyArchive(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i);
        std::string header(46, '\0');
        Put32(header, 0, kCentralHeaderSignature);
        Put16(header, 4, 20);
        Put16(header, 6, 20);
        Put16(header, 28, static_cast<uint16_t>(name.size()));
        Put32(header, 42, static_cast<uint32_t>(i) * 30);
        bytes += header + name;
    }
    std::string end(22, '\0');
    Put32(end, 0, kEndCentralSignature);
    Put16(end, 8, static_cast<uint16_t>(count));
    Put16(end, 10, static_cast<uint16_t>(count));
    Put32(end, 12, static_cast<uint32_t>(bytes.size()));
    Put32(end, 16, 0);
    return bytes + end;
}

// More than 65535 entries: the 16-bit count in the end record wraps, and the headers
// that still follow inside the declared directory are read as well.
TEST(VOZEvOvoRead, CountBeyondSixteenBitsIsReadToTheEndOfTheDirectory)
{
    const int count = 66000;  // the count wraps to 464
    TempDir dir;
    WriteFile(dir / "many.zip", DirectoryOnlyArchive(count));
    TVOZEvOvo zip;
    zip.SetZipName(dir / "many.zip");
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryCount(), count);
    EXPECT_EQ(zip.EntryFullName(count - 1), "f65999");
    EXPECT_FALSE(zip.Rebuilt());
}

// A multiple of 65536 entries leaves a count of 0 in the end record: the directory,
// whose size is not 0, is read all the same.
class VOZEvOvoWrappedToZero : public ::testing::TestWithParam<int> {};

TEST_P(VOZEvOvoWrappedToZero, DirectoryIsReadWhenTheCountSaysNone)
{
    const int count = GetParam();
    TempDir dir;
    WriteFile(dir / "many.zip", DirectoryOnlyArchive(count));
    TVOZEvOvo zip;
    zip.SetZipName(dir / "many.zip");
    zip.ReadDirectory();
    EXPECT_EQ(zip.EndCentral().TotalEntries, 0u);
    ASSERT_EQ(zip.EntryCount(), count);
    EXPECT_EQ(zip.EntryFullName(0), "f0");
    EXPECT_EQ(zip.EntryFullName(count - 1), "f" + std::to_string(count - 1));
    EXPECT_FALSE(zip.Rebuilt());
}

INSTANTIATE_TEST_SUITE_P(Counts, VOZEvOvoWrappedToZero, ::testing::Values(65536, 131072));

}  // namespace

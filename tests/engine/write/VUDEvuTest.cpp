// The writer: new archives from files, folders and wildcards; stored names; updating,
// replacing and freshening; removing; saving changed paths and comments; the commit
// and its roll-back on a full disk or a cancel.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "VUDEvuTestSupport.h"
#include "base/ZipExceptions.h"
#include "format/ZipRecords.h"
#include "platform/FileAttributes.h"

using namespace quiba;
using namespace quiba::test;

namespace {

class VUDEvuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        src = (dir.Path() / "src").string();
        std::filesystem::create_directory(src);
        MakeFiles(src, StandardFiles());
        archive = dir / "out.zip";
        zip.TempPath = (dir.Path() / "tmp").string();
        std::filesystem::create_directory(zip.TempPath);
    }

    TempDir dir;
    std::string src;
    std::string archive;
    TFaultyWriter zip;
};

TEST_F(VUDEvuTest, NewArchiveFromFolderWithPaths)
{
    zip.SetZipName(archive);
    zip.SetRootDir(src);
    zip.SetRelativePaths(true);
    zip.FilesList = {src + "/*.*"};
    EXPECT_EQ(zip.ZipFiles(), 6);
    const auto contents = ReadWithEngine(archive);
    for (const auto& [name, data] : StandardFiles()) {
        std::string stored = name;
        for (char& c : stored)
            if (c == '/')
                c = '\\';
        ASSERT_TRUE(contents.count(stored)) << stored;
        EXPECT_EQ(contents.at(stored), data) << stored;
    }
}

// Builds the standard archive with relative paths.
void MakeArchive(TVUDEvu& zip, const std::string& archive, const std::string& src)
{
    zip.SetZipName(archive);
    zip.SetRootDir(src);
    zip.SetRelativePaths(true);
    zip.FilesList = {src + "/*.*"};
    zip.ZipFiles();
}

bool PeerTestPasses(const std::string& archive)
{
    if (!HasTool("unzip"))
        return true;
    const auto r = RunCommand("unzip -t " + Quote(archive));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.exitCode == 0;
}

// ---- Roll-back ------------------------------------------------------------------------

enum class Fault { FullDisk, Cancel, TooBig };

struct FaultRow {
    const char* label;
    Fault fault;
    bool existing;
};

// Each fault with one worker and with two (which compress ahead of the writing).
class VUDEvuFault : public VUDEvuTest, public ::testing::WithParamInterface<std::tuple<FaultRow, unsigned>> {};

TEST_P(VUDEvuFault, LeavesOldArchiveAndNoWorkFile)
{
    const FaultRow& row = std::get<0>(GetParam());
    zip.Workers = std::get<1>(GetParam());
    std::vector<uint8_t> before;
    if (row.existing) {
        TVUDEvu first;
        MakeArchive(first, archive, src);
        before = ReadFile(archive);
        ASSERT_FALSE(before.empty());
    }
    MakeFiles(src, {{"more/new1.bin", MixedBytes(300000, 7)}, {"more/new2.bin", MixedBytes(300000, 8)}});
    const auto listing = FolderListing(dir.Path());
    zip.SetZipName(archive);
    zip.SetRootDir(src);
    zip.SetRelativePaths(true);
    zip.ZipAction = zaReplace;
    zip.FilesList = {src + "/*.*"};
    switch (row.fault) {
    case Fault::FullDisk:
        zip.DiskRoom = 150000;
        EXPECT_THROW(zip.ZipFiles(), ENotEnoughRoom);
        break;
    case Fault::Cancel:
        zip.OnFilePercentDone = [](TVOZEvOvo& sender, int percent) {
            if (percent > 50)
                sender.Cancel();
        };
        EXPECT_THROW(zip.ZipFiles(), EUserCanceled);
        break;
    case Fault::TooBig:
        zip.SizeLimit = 250000;
        try {
            zip.ZipFiles();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("would grow past 250000 bytes"), std::string::npos) << e.Message();
        }
        break;
    }
    EXPECT_EQ(FolderListing(dir.Path()), listing);
    EXPECT_TRUE(FolderListing(zip.TempPath).empty());
    if (row.existing) {
        EXPECT_EQ(ReadFile(archive), before);
        // The directory in memory still describes the old archive.
        EXPECT_EQ(zip.EntryCount(), 6);
    } else {
        EXPECT_FALSE(std::filesystem::exists(archive));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, VUDEvuFault,
                         ::testing::Combine(::testing::Values(FaultRow{"full_disk_new", Fault::FullDisk, false},
                                                              FaultRow{"full_disk_update", Fault::FullDisk, true},
                                                              FaultRow{"cancel_new", Fault::Cancel, false},
                                                              FaultRow{"cancel_update", Fault::Cancel, true},
                                                              FaultRow{"too_big_new", Fault::TooBig, false},
                                                              FaultRow{"too_big_update", Fault::TooBig, true}),
                                            ::testing::Values(1u, 2u)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).label) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "_workers";
                         });

// A file of 4 GiB is no longer refused: it is started like any other (its local header
// gets a Zip64 block). The run here is stopped early by a small archive size limit, so
// that no 4 GiB are written; the round trip of such a file is a large test.
TEST_F(VUDEvuTest, FileOf4GiBIsStartedLikeAnyOther)
{
    const std::string huge = (dir.Path() / "huge.bin").string();
    {
        std::ofstream out(huge);
    }
    std::filesystem::resize_file(huge, 0x100000000ull);  // sparse: costs no disk space
    zip.SetZipName(archive);
    zip.PackLevel = 0;
    zip.SizeLimit = 1 << 20;
    zip.FilesList = {src + "/a.txt", huge};
    std::vector<std::string> started;
    zip.OnStartZip = [&](TVUDEvu&, const std::string& name, TZipHeaderInfo&, bool&) { started.push_back(name); };
    try {
        zip.ZipFiles();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("would grow past 1048576 bytes"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(started, (std::vector<std::string>{src + "/a.txt", huge}));
    EXPECT_FALSE(std::filesystem::exists(archive));
}

// ---- Updating ---------------------------------------------------------------------------

TEST_F(VUDEvuTest, UpdateKeepsSameDateReplacesNewerInPlaceAppendsNew)
{
    MakeArchive(zip, archive, src);
    const auto order = EntryNames(archive);
    // b.txt gets newer, a.txt keeps its date, new.txt is new.
    WriteFile(src + "/sub/b.txt", "changed");
    std::filesystem::last_write_time(src + "/sub/b.txt",
                                     std::filesystem::last_write_time(src + "/a.txt") + std::chrono::hours(1));
    MakeFiles(src, {{"new.txt", "fresh"}});
    std::vector<std::pair<TUpdateAction, std::string>> updates;
    zip.OnUpdate = [&](TVUDEvu& sender, TUpdateAction action, int index) {
        updates.push_back({action, sender.EntryFullName(index)});
    };
    zip.FilesList = {src + "/a.txt", src + "/sub/b.txt", src + "/new.txt"};
    EXPECT_EQ(zip.ZipFiles(), 2);
    auto expected = order;
    expected.push_back("new.txt");
    EXPECT_EQ(EntryNames(archive), expected);
    const auto contents = ReadWithEngine(archive);
    EXPECT_EQ(contents.at("sub\\b.txt"), "changed");
    EXPECT_EQ(contents.at("a.txt"), "hello, world\n");
    EXPECT_EQ(contents.at("big.bin"), MixedBytes(200000, 1));
    // Events come in the archive's physical order: kept a.txt, replaced sub\b.txt.
    std::vector<std::pair<TUpdateAction, std::string>> expectedUpdates;
    for (const auto& name : order) {
        if (name == "a.txt")
            expectedUpdates.push_back({uaKeeping, name});
        else if (name == "sub\\b.txt")
            expectedUpdates.push_back({uaReplacing, name});
    }
    EXPECT_EQ(updates, expectedUpdates);
    // The component's directory is the new archive's.
    EXPECT_EQ(zip.EntryCount(), 7);
    PeerTestPasses(archive);
}

TEST_F(VUDEvuTest, FreshenAddsNothingNewAndReplaceAlwaysReplaces)
{
    MakeArchive(zip, archive, src);
    MakeFiles(src, {{"new.txt", "fresh"}});
    bool infoRaised = false;
    zip.OnStartZipInfo = [&](TVUDEvu&, int, int64_t, TEndCentral&, bool&) { infoRaised = true; };
    zip.ZipAction = zaFreshen;
    zip.FilesList = {src + "/*.txt"};
    EXPECT_EQ(zip.ZipFiles(), 0);
    EXPECT_FALSE(infoRaised);
    EXPECT_EQ(EntryNames(archive).size(), 6u);

    WriteFile(src + "/a.txt", "same date, new text");
    std::filesystem::last_write_time(src + "/a.txt", std::filesystem::last_write_time(src + "/big.bin"));
    zip.ZipAction = zaReplace;
    zip.FilesList = {src + "/a.txt"};
    EXPECT_EQ(zip.ZipFiles(), 1);
    EXPECT_EQ(ReadWithEngine(archive).at("a.txt"), "same date, new text");
}

TEST_F(VUDEvuTest, ReplacementThatCannotBeAddedKeepsTheOldEntry)
{
    MakeArchive(zip, archive, src);
    zip.ZipAction = zaReplace;
    zip.OnStartZip = [](TVUDEvu&, const std::string&, TZipHeaderInfo&, bool& skip) { skip = true; };
    zip.FilesList = {src + "/a.txt", src + "/sub/b.txt"};
    EXPECT_EQ(zip.ZipFiles(), 0);
    const auto contents = ReadWithEngine(archive);
    EXPECT_EQ(contents.size(), 6u);
    EXPECT_EQ(contents.at("a.txt"), "hello, world\n");
}

// An archive made by Python with extra fields and comments: the update copies the
// kept entries' bytes, extra fields and comments, and keeps the archive comment even
// though the directory was not read before the update.
TEST_F(VUDEvuTest, KeptEntriesAreCopiedRawWithExtrasAndComments)
{
    if (!HasTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const std::string make =
        "import sys,zipfile\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "i=zipfile.ZipInfo('keep.txt',(2020,5,6,7,8,10)); i.extra=b'\\x99\\x99\\x04\\x00ABCD'; i.comment=b'entry note'\n"
        "i.compress_type=zipfile.ZIP_DEFLATED\n"
        "z.writestr(i, b'kept data '*500)\n"
        "z.comment=b'the archive comment'\n"
        "z.close()\n";
    WriteFile(dir / "make.py", make);
    ASSERT_EQ(RunCommand("python3 " + Quote(dir / "make.py") + " " + Quote(archive)).exitCode, 0);
    TVUDEvu fresh;
    fresh.SetZipName(archive);
    fresh.FilesList = {src + "/a.txt"};
    EXPECT_EQ(fresh.ZipFiles(), 1);
    const std::string check =
        "import sys,zipfile\n"
        "z=zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "assert z.comment==b'the archive comment', z.comment\n"
        "i=z.getinfo('keep.txt')\n"
        "assert i.extra==b'\\x99\\x99\\x04\\x00ABCD', i.extra\n"
        "assert i.comment==b'entry note', i.comment\n"
        "assert z.read('keep.txt')==b'kept data '*500\n"
        "assert z.read('a.txt')==b'hello, world\\n'\n";
    WriteFile(dir / "check.py", check);
    const auto r = RunCommand("python3 " + Quote(dir / "check.py") + " " + Quote(archive));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    PeerTestPasses(archive);
}

// ---- Removing ---------------------------------------------------------------------------

TEST_F(VUDEvuTest, RemoveBySelectionPatternAndSkippingHandler)
{
    MakeArchive(zip, archive, src);
    zip.ReadDirectory();
    for (int i = 0; i < zip.EntryCount(); ++i)
        zip.SetEntrySelected(i, zip.EntryName(i) == "a.txt");
    zip.FilesList = {"*.bin"};  // ignored: a selection wins
    EXPECT_EQ(zip.RemoveEntries(), 1);
    EXPECT_EQ(ReadWithEngine(archive).count("a.txt"), 0u);
    EXPECT_EQ(ReadWithEngine(archive).size(), 5u);

    // Skipping the first match of a pattern withdraws the pattern: later entries that
    // match only that pattern stay, while another pattern still removes its matches.
    std::vector<std::string> asked;
    zip.OnDeleteEntry = [&](TVUDEvu&, const std::string& name, bool& skip) {
        asked.push_back(name);
        skip = name.rfind("sub\\", 0) == 0;
    };
    zip.FilesList = {"sub\\*", "big.bin"};
    EXPECT_EQ(zip.RemoveEntries(), 1);
    const auto left = ReadWithEngine(archive);
    EXPECT_EQ(left.size(), 4u);
    EXPECT_EQ(left.count("big.bin"), 0u);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(left.count("sub\\b.txt") + left.count("sub\\pic.jpg") + left.count("sub\\deeper\\c.log"), 3u);
    PeerTestPasses(archive);
}

// ---- Saving changes ---------------------------------------------------------------------

TEST_F(VUDEvuTest, SaveChangesWritesNewPathsAndComments)
{
    MakeArchive(zip, archive, src);
    zip.ReadDirectory();
    int index = -1;
    for (int i = 0; i < zip.EntryCount(); ++i)
        if (zip.EntryName(i) == "c.log")
            index = i;
    ASSERT_GE(index, 0);
    zip.SetEntryPath(index, "moved/elsewhere");
    zip.SetEntryComment(0, "first entry");
    zip.SetArchiveComment("whole archive");
    zip.SaveChanges();
    TVUDEvu reader;
    reader.SetZipName(archive);
    reader.ReadDirectory();
    EXPECT_EQ(reader.ArchiveComment(), "whole archive");
    EXPECT_EQ(reader.EntryComment(0), "first entry");
    const auto contents = ReadWithEngine(archive);
    EXPECT_EQ(contents.at("moved\\elsewhere\\c.log"), MixedBytes(70000, 3));
    EXPECT_EQ(contents.count("sub\\deeper\\c.log"), 0u);
    PeerTestPasses(archive);
    EXPECT_THROW(zip.SetEntryPath(99, "x"), EListError);
}

}  // namespace

namespace {

// A work folder on another file system (/dev/shm is a tmpfs here): the finished work
// file is first copied beside the archive and then renamed over it, so the old archive
// is never gone before the new one is complete, and no work file stays anywhere.
TEST_F(VUDEvuTest, WorkFolderOnAnotherFileSystem)
{
    struct stat here {}, shm {};
    if (::stat(dir.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::filesystem::path work = std::filesystem::path("/dev/shm") / ("quiba-work-" + std::to_string(::getpid()));
    std::filesystem::create_directory(work);
    zip.TempPath = work.string();
    MakeArchive(zip, archive, src);
    MakeFiles(src, {{"later.txt", "added through another file system"}});
    zip.FilesList = {src + "/later.txt"};
    EXPECT_EQ(zip.ZipFiles(), 1);
    const auto contents = ReadWithEngine(archive);
    EXPECT_EQ(contents.size(), 7u);
    EXPECT_EQ(contents.at("later.txt"), "added through another file system");
    EXPECT_TRUE(FolderListing(work).empty());
    EXPECT_EQ(FolderListing(dir.Path()), (std::vector<std::string>{"out.zip", "src", "tmp"}));
    std::filesystem::remove_all(work);
    PeerTestPasses(archive);
}

}  // namespace

namespace {

// The ten random bytes of each encryption header come from the system's random source:
// the same file under the same password, written twice within the same second, never
// gets the same header.
TEST_F(VUDEvuTest, EncryptionHeadersDifferBetweenRuns)
{
    std::vector<std::string> headers;
    for (int run = 0; run < 2; ++run) {
        const std::string target = (dir.Path() / ("enc" + std::to_string(run) + ".zip")).string();
        TVUDEvu writer;
        writer.SetZipName(target);
        writer.Password = "secret";
        writer.FilesList = {src + "/a.txt"};
        ASSERT_EQ(writer.ZipFiles(), 1);
        const auto bytes = ReadFile(target);
        const size_t data = 30 + GetU16(bytes.data() + 26) + GetU16(bytes.data() + 28);
        headers.emplace_back(bytes.begin() + static_cast<long>(data), bytes.begin() + static_cast<long>(data) + 12);
        EXPECT_EQ(ReadWithEngine(target, "secret").at("a.txt"), "hello, world\n");
    }
    EXPECT_NE(headers[0].substr(0, 10), headers[1].substr(0, 10));
}

}  // namespace

namespace {

// The writer's reports while adding: a missing plain item, a second file under a stored
// name already taken, an unreadable file retried once, and StopNow rolling back.
TEST_F(VUDEvuTest, AddingReportsMissingDuplicateAndUnreadableFiles)
{
    MakeFiles(src, {{"other/a.txt", "same stored name"}, {"locked.txt", "readable on the second try"}});
    const std::string locked = src + "/locked.txt";
    ::chmod(locked.c_str(), 0);
    const bool rootReadsAnyway = ::access(locked.c_str(), R_OK) == 0;
    std::vector<std::string> missing, skipped;
    zip.OnNoSuchFile = [&](TVUDEvu&, const std::string& name) { missing.push_back(name); };
    zip.OnSkippingFile = [&](TVOZEvOvo&, TSkipReason reason, const std::string& name, int index, bool& retry) {
        EXPECT_EQ(index, -1);
        skipped.push_back(std::to_string(int(reason)) + " " + std::filesystem::path(name).filename().string());
        if (reason == skipOpenError) {
            ::chmod(locked.c_str(), 0644);
            retry = true;
        }
    };
    zip.SetZipName(archive);
    zip.FilesList = {src + "/a.txt", src + "/nothing.txt", src + "/other/a.txt", locked};
    EXPECT_EQ(zip.ZipFiles(), 2);
    EXPECT_EQ(missing, (std::vector<std::string>{src + "/nothing.txt"}));
    std::vector<std::string> expectedSkips{"1 a.txt"};
    if (!rootReadsAnyway)
        expectedSkips.push_back("2 locked.txt");
    EXPECT_EQ(skipped, expectedSkips);
    const auto contents = ReadWithEngine(archive);
    EXPECT_EQ(contents.at("a.txt"), "hello, world\n");
    EXPECT_EQ(contents.at("locked.txt"), "readable on the second try");

    const auto before = ReadFile(archive);
    zip.OnStartZipInfo = [](TVUDEvu&, int count, int64_t, TEndCentral&, bool& stop) {
        EXPECT_EQ(count, 1);
        stop = true;
    };
    zip.FilesList = {src + "/big.bin"};
    try {
        zip.ZipFiles();
        ADD_FAILURE() << "no error";
    } catch (const EUserCanceled& e) {
        EXPECT_EQ(e.Message(), "User canceled Zip operation");
    }
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(FolderListing(zip.TempPath), std::vector<std::string>{});
}

// Dispose deletes the sources of a successful run, except those its handler keeps.
TEST_F(VUDEvuTest, DisposeDeletesAddedSourcesUnlessSkipped)
{
    zip.SetZipName(archive);
    zip.Dispose = true;
    std::vector<std::string> asked;
    zip.OnDisposeFile = [&](TVUDEvu&, const std::string& name, bool& skip) {
        asked.push_back(std::filesystem::path(name).filename().string());
        skip = asked.back() == "big.bin";
    };
    zip.FilesList = {src + "/a.txt", src + "/big.bin"};
    EXPECT_EQ(zip.ZipFiles(), 2);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.txt", "big.bin"}));
    EXPECT_FALSE(std::filesystem::exists(src + "/a.txt"));
    EXPECT_TRUE(std::filesystem::exists(src + "/big.bin"));
    EXPECT_EQ(ReadWithEngine(archive).at("a.txt"), "hello, world\n");
}

}  // namespace

namespace {

// Names that differ only in letter case are two files here: both are stored, and a
// later update matches each of them to its own file. Only the very same name twice is
// a duplicate.
TEST_F(VUDEvuTest, NamesDifferingOnlyInCaseAreBothStored)
{
    MakeFiles(src, {{"inc/ipt_ttl.h", "lower"}, {"inc/ipt_TTL.h", "upper"}, {"other/inc/ipt_ttl.h", "copy"}});
    std::vector<std::string> skipped;
    zip.OnSkippingFile = [&](TVOZEvOvo&, TSkipReason, const std::string& name, int, bool&) { skipped.push_back(name); };
    zip.SetZipName(archive);
    zip.SetRootDir(src);
    zip.SetRelativePaths(true);
    zip.FilesList = {src + "/inc/ipt_ttl.h", src + "/inc/ipt_TTL.h"};
    EXPECT_EQ(zip.ZipFiles(), 2);
    EXPECT_TRUE(skipped.empty());
    auto contents = ReadWithEngine(archive);
    EXPECT_EQ(contents.at("inc\\ipt_ttl.h"), "lower");
    EXPECT_EQ(contents.at("inc\\ipt_TTL.h"), "upper");

    // The same stored name from another folder is a duplicate and is skipped.
    zip.SetRelativePaths(false);
    zip.SetStorePaths(false);
    zip.FilesList = {src + "/other/inc/ipt_ttl.h", src + "/a.txt", src + "/inc/ipt_ttl.h"};
    zip.ZipAction = zaReplace;
    zip.ZipFiles();
    EXPECT_EQ(skipped.size(), 1u);
    contents = ReadWithEngine(archive);
    EXPECT_EQ(contents.at("ipt_ttl.h"), "copy");
    EXPECT_EQ(contents.at("inc\\ipt_TTL.h"), "upper");
    PeerTestPasses(archive);
}

}  // namespace

namespace {

// Adding the folder that the stored names start from, with directory entries: every
// folder below it gets its entry, the folder itself none (its name would be empty).
TEST_F(VUDEvuTest, RootFolderGetsNoEntryOfItsOwn)
{
    std::filesystem::create_directory(src + "/empty");
    zip.SetZipName(archive);
    zip.SetRootDir(src);
    zip.SetRelativePaths(true);
    zip.AddDirEntriesOnRecurse = true;
    zip.FilesList = {src + "/", src + "/*.*"};
    zip.ZipFiles();
    const auto names = EntryNames(archive);
    for (const auto& name : names)
        EXPECT_FALSE(name.empty() || name == "\\") << "entry with an empty name";
    EXPECT_NE(std::find(names.begin(), names.end(), "empty\\"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "sub\\deeper\\c.log"), names.end());
    if (HasTool("unzip")) {
        const auto r = RunCommand("unzip -t " + Quote(archive));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("mismatch"), std::string::npos) << r.output;
    }
}

}  // namespace

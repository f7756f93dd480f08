// Repairing a damaged archive into a new file, keeping entries that failed a test in
// every other kind of run, and building a self-extracting copy from a given program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "VUDEvuTestSupport.h"
#include "base/ZipExceptions.h"

using namespace quiba;
using namespace quiba::test;

namespace {

// Each test gets its own temporary folder, three source files, the path for the damaged archive
// and a work folder for the writer.
class RepairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        src = (dir.Path() / "src").string();
        std::filesystem::create_directory(src);
        // The sizes and seeds given to MixedBytes here are repeated in the tests' checks of
        // extracted contents, so they must change together.
        MakeFiles(src, {{"one.txt", MixedBytes(40000, 11)},
                        {"two.bin", MixedBytes(60000, 12)},
                        {"three.txt", MixedBytes(30000, 13)}});
        archive = dir / "damaged.zip";
        // The work folder is created inside dir, so the cancel test's expected listing of dir
        // includes "tmp".
        zip.TempPath = (dir.Path() / "tmp").string();
        std::filesystem::create_directory(zip.TempPath);
    }

    // An archive made by Info-ZIP zip whose entry two.bin has a flipped data byte.
    void MakeDamagedArchive(bool cutDirectory)
    {
        // The files are named in the order one, two, three, which fixes their order in the
        // archive.
        const auto r = RunCommand("cd " + Quote(src) + " && zip -q -X " + Quote(archive) + " one.txt two.bin three.txt");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // Python finds where two.bin's data starts and where the last entry ends.
        const std::string damage =
            "import sys,zipfile,struct\n"
            "p=sys.argv[1]; cut=sys.argv[2]=='1'\n"
            "z=zipfile.ZipFile(p); b=bytearray(open(p,'rb').read()); end=0\n"
            "for i in z.infolist():\n"
            "  n,e=struct.unpack('<HH',b[i.header_offset+26:i.header_offset+30])\n"
            "  data=i.header_offset+30+n+e\n"
            "  if i.filename=='two.bin': b[data+2000]^=0x55\n"
            "  end=max(end,data+i.compress_size)\n"
            "if cut: b=b[:end+20]\n"
            "open(p,'wb').write(b)\n";
        // The script reads each entry's local name and extra-field lengths at header offsets 26 to
        // 30 to find where its data starts. For example, one.txt at offset 0 with a 7-byte name
        // and no extra field starts at 37. It XORs the byte 2000 into two.bin's data with 0x55 and
        // tracks the furthest data end. With cutting on, it keeps only 20 bytes past that end, so
        // the central directory after the data is lost.
        WriteFile(dir / "damage.py", damage);
        // The second argument, "1" or "0", is how the script learns whether to cut the file.
        const auto d = RunCommand("python3 " + Quote(dir / "damage.py") + " " + Quote(archive) + " " +
                                  (cutDirectory ? "1" : "0"));
        ASSERT_EQ(d.exitCode, 0) << d.output;
    }

    TempDir dir;
    std::string src;
    std::string archive;
    TFaultyWriter zip;
};

TEST_F(RepairTest, DamagedArchiveIsCopiedWithoutTheFailedEntry)
{
    if (!HasTool("zip") || !HasTool("unzip") || !HasTool("python3"))
        GTEST_SKIP() << "Info-ZIP zip and unzip and python3 are needed";
    // Without its central directory, the damaged archive holds only local headers and data.
    MakeDamagedArchive(true);
    const auto damagedBytes = ReadFile(archive);
    const std::string fixed = (dir.Path() / "fixed.zip").string();
    std::vector<std::string> titles;
    // One handler answers both dialogs. The fixed-name dialog must open in the archive's folder
    // and gets fixed.zip. Any other dialog gets the damaged archive. Titles are recorded so the
    // test can check that the fixed-name dialog came last.
    zip.UserInterface.OpenFile = [&](const TOpenFileRequest& request) -> std::optional<std::string> {
        titles.push_back(request.Title);
        if (request.Title == "Select a new name for the fixed file.") {
            EXPECT_EQ(request.InitialDir, dir.Path().string());
            return fixed;
        }
        return archive;  // the archive to repair
    };
    zip.SetZipName(archive);
    // The result 2 counts one.txt and three.txt. two.bin fails its check and is left out.
    EXPECT_EQ(zip.RepairArchive(), 2);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back(), "Select a new name for the fixed file.");
    EXPECT_EQ(ReadFile(archive), damagedBytes) << "the damaged file must not change";
    EXPECT_EQ(zip.ZipName(), fixed);

    // unzip is an independent reader, so its test confirms the rebuilt file, not just this
    // engine's view of it.
    const auto r = RunCommand("unzip -t " + Quote(fixed));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const auto contents = ReadWithEngine(fixed);
    EXPECT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents.at("one.txt"), MixedBytes(40000, 11));
    EXPECT_EQ(contents.at("three.txt"), MixedBytes(30000, 13));
}

TEST_F(RepairTest, CancellingEitherFileDialogWritesNothing)
{
    if (!HasTool("zip") || !HasTool("python3"))
        GTEST_SKIP() << "Info-ZIP zip and python3 are needed";
    MakeDamagedArchive(true);
    // With cancelFirst, every dialog is cancelled. Without it, only the fixed-name dialog is,
    // after the archive has been chosen. Either way the result is 0 and the folder holds only what
    // the test made.
    for (const bool cancelFirst : {true, false}) {
        zip.UserInterface.OpenFile = [&](const TOpenFileRequest& request) -> std::optional<std::string> {
            if (request.Title == "Select a new name for the fixed file." || cancelFirst)
                return std::nullopt;
            return archive;
        };
        zip.SetZipName(archive);
        EXPECT_EQ(zip.RepairArchive(), 0) << cancelFirst;
        EXPECT_EQ(FolderListing(dir.Path()), (std::vector<std::string>{"damage.py", "damaged.zip", "src", "tmp"}));
    }
}

// A directory already rebuilt by scanning, holding an entry the file cuts short: the
// repair tests what was not tested yet and leaves that entry out instead of failing.
TEST_F(RepairTest, ScannedDirectoryWithAnEntryCutShort)
{
    if (!HasTool("zip") || !HasTool("unzip") || !HasTool("python3"))
        GTEST_SKIP() << "Info-ZIP zip and unzip and python3 are needed";
    const auto r = RunCommand("cd " + Quote(src) + " && zip -q -X " + Quote(archive) + " one.txt two.bin three.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The archive is cut 40 bytes past the third entry's header. That header is 30 fixed bytes
    // plus the 9-byte name three.txt, so one byte of its data remains and the central directory is
    // gone.
    const std::string cut =
        "import sys,zipfile\n"
        "p=sys.argv[1]; z=zipfile.ZipFile(p); at=z.infolist()[2].header_offset; z.close()\n"
        "b=open(p,'rb').read(); open(p,'wb').write(b[:at+40])\n";
    WriteFile(dir / "cut.py", cut);
    ASSERT_EQ(RunCommand("python3 " + Quote(dir / "cut.py") + " " + Quote(archive)).exitCode, 0);

    // Choosing izAssumeBad for the incomplete archive is followed by the check that ReadDirectory
    // rebuilt the directory.
    zip.OnInCompleteZip = [](TVOZEvOvo&, TIncompleteZipMode& mode) { mode = izAssumeBad; };
    zip.SetZipName(archive);
    zip.ReadDirectory();
    ASSERT_TRUE(zip.Rebuilt());
    const std::string fixed = (dir.Path() / "fixed.zip").string();
    // Every dialog in this run is answered with fixed.zip.
    zip.UserInterface.OpenFile = [&](const TOpenFileRequest&) -> std::optional<std::string> { return fixed; };
    // Two entries survive: three.txt, whose data is cut short, is dropped instead of failing the
    // repair.
    EXPECT_EQ(zip.RepairArchive(), 2);
    const auto t = RunCommand("unzip -t " + Quote(fixed));
    EXPECT_EQ(t.exitCode, 0) << t.output;
    const auto contents = ReadWithEngine(fixed);
    EXPECT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents.at("one.txt"), MixedBytes(40000, 11));
    EXPECT_EQ(contents.at("two.bin"), MixedBytes(60000, 12));
}

// A failed test drops an entry only in a repair: an ordinary update copies the damaged
// entry unchanged, and a test that was interrupted gives no verdict at all.
TEST_F(RepairTest, OtherRunsKeepEntriesThatFailedOrDidNotFinishTheirTest)
{
    if (!HasTool("zip") || !HasTool("python3"))
        GTEST_SKIP() << "Info-ZIP zip and python3 are needed";
    // Here the central directory stays, so ReadDirectory reads it normally and only two.bin's data
    // is bad.
    MakeDamagedArchive(false);
    zip.SetZipName(archive);
    zip.ReadDirectory();
    int damaged = -1, interrupted = -1;
    // Indices are looked up by name rather than assumed from the order of the directory.
    for (int i = 0; i < zip.EntryCount(); ++i) {
        if (zip.EntryName(i) == "two.bin")
            damaged = i;
        if (zip.EntryName(i) == "three.txt")
            interrupted = i;
    }
    ASSERT_GE(damaged, 0);
    ASSERT_GE(interrupted, 0);
    EXPECT_FALSE(zip.TestEntry(damaged));
    // Cancelling from OnStartUnZip makes TestEntry throw, so three.txt gets no verdict. The
    // handler is cleared afterwards so that the following update is not cancelled.
    zip.OnStartUnZip = [](TVOZEvOvo& sender, int, std::string&, bool&) { sender.Cancel(); };
    EXPECT_THROW(zip.TestEntry(interrupted), EUserCanceled);
    zip.OnStartUnZip = nullptr;

    MakeFiles(src, {{"four.txt", "added later"}});
    zip.FilesList = {src + "/four.txt"};
    // This is an ordinary add of one file. The names check shows the damaged and untested entries
    // are kept in place, with four.txt appended.
    EXPECT_EQ(zip.ZipFiles(), 1);
    const auto names = EntryNames(archive);
    EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.bin", "three.txt", "four.txt"}));
    // The damaged entry's bytes were copied as they were: it still fails, the rest pass.
    TVOZEvOvo reader;
    reader.SetZipName(archive);
    reader.ReadDirectory();
    for (int i = 0; i < reader.EntryCount(); ++i)
        EXPECT_EQ(reader.TestEntry(i), reader.EntryName(i) != "two.bin") << reader.EntryName(i);
}

// ---- Self-extractor ---------------------------------------------------------------------

TEST(SelfExtractorBuild, StubThenArchiveWithShiftedOffsetsAndComment)
{
    TempDir dir;
    const std::string src = (dir.Path() / "src").string();
    std::filesystem::create_directory(src);
    MakeFiles(src, StandardFiles());
    const std::string archive = dir / "pack.zip";
    const std::string stubPath = dir / "stub.bin";
    // The literal is split after "\x7f" because a hex escape takes every following hex digit, and
    // E is one. The stub is 1 + 17 + 12345 = 12363 bytes, the offset the Python check expects for
    // the first entry.
    const std::string stub = "\x7f" "ELF fake program " + MixedBytes(12345, 9);
    WriteFile(stubPath, stub);

    TVUDEvu zip;
    zip.TempPath = dir.Path().string();
    zip.SetZipName(archive);
    zip.SetRootDir(src);
    zip.SetRelativePaths(true);
    zip.FilesList = {src + "/*.*"};
    ASSERT_EQ(zip.ZipFiles(), 6);
    zip.SetArchiveComment("made for the package");
    // The comment is saved before archiveBytes is read, so the later comparison covers the
    // commented archive.
    zip.SaveChanges();
    const auto archiveBytes = ReadFile(archive);

    // Given only a stub, MakeSelfExtractor writes pack.EXE beside the archive and leaves both the
    // archive and the component's loaded directory as they were.
    zip.MakeSelfExtractor(stubPath);
    const std::string exe = dir / "pack.EXE";
    ASSERT_TRUE(std::filesystem::exists(exe));
    const auto exeBytes = ReadFile(exe);
    ASSERT_GT(exeBytes.size(), stub.size());
    EXPECT_EQ(std::string(exeBytes.begin(), exeBytes.begin() + static_cast<long>(stub.size())), stub);
    // The archive itself and the component's directory are untouched.
    EXPECT_EQ(ReadFile(archive), archiveBytes);
    EXPECT_EQ(zip.ZipName(), archive);
    EXPECT_EQ(zip.EntryCount(), 6);

    const auto contents = ReadWithEngine(exe);
    EXPECT_EQ(contents.size(), 6u);
    EXPECT_EQ(contents.at("big.bin"), MixedBytes(200000, 1));
    TVOZEvOvo reader;
    reader.SetZipName(exe);
    reader.ReadDirectory();
    EXPECT_EQ(reader.ArchiveComment(), "made for the package");

    if (HasTool("unzip")) {
        const auto r = RunCommand("unzip -t " + Quote(exe));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // unzip prints "extra bytes" when stored offsets do not account for data ahead of the
        // archive, so this requires offsets shifted by the stub's length.
        EXPECT_EQ(r.output.find("extra bytes"), std::string::npos) << r.output;
    }
    if (HasTool("python3")) {
        // Python checks every CRC and the entry count, and requires the lowest local header offset
        // to equal the stub's size exactly.
        const auto r = RunCommand("python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                                  "assert z.testzip() is None; assert len(z.namelist())==6; "
                                  "assert min(i.header_offset for i in z.infolist())==" +
                                  std::to_string(stub.size()) + "\" " +
                                  Quote(exe));
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    if (HasTool("7z")) {
        const auto r = RunCommand("7z t " + Quote(exe));
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
}

// A package is a program: it is executable by everyone the umask allows, whatever
// mode a file of that name had before. A name given for it is used as it is.
TEST(SelfExtractorBuild, PackageIsExecutableUnderTheUmaskAndTakesTheGivenName)
{
    struct Row {
        mode_t umask;
        mode_t expected;
    };
    // Each expected mode is 0777 without the umask's bits, e.g. 0777 & ~077 = 0700 and 0777 & ~002
    // = 0775.
    for (const Row row : {Row{022, 0755}, Row{077, 0700}, Row{002, 0775}}) {
        TempDir dir;
        const std::string src = (dir.Path() / "src").string();
        std::filesystem::create_directory(src);
        MakeFiles(src, {{"a.txt", MixedBytes(3000, 4)}});
        const std::string archive = dir / "pack.zip";
        const std::string stubPath = dir / "stub.bin";
        WriteFile(stubPath, std::string("#!/bin/false\n"));
        TVUDEvu zip;
        zip.TempPath = dir.Path().string();
        zip.SetZipName(archive);
        zip.SetRootDir(src);
        zip.FilesList = {src + "/*.*"};
        ASSERT_EQ(zip.ZipFiles(), 1);
        const std::string package = dir / "setup";
        // An existing non-executable file with mode 0600 shows that the package's mode does not
        // come from the file it replaces.
        WriteFile(package, std::string("an old file that was not a program"));
        ::chmod(package.c_str(), 0600);

        // The umask is process-wide, so it is restored straight after the build and does not leak
        // into later rows or tests.
        const mode_t saved = ::umask(row.umask);
        // An explicit name is used as given: no EXE extension is added and no pack.EXE is written.
        zip.MakeSelfExtractor(stubPath, package);
        ::umask(saved);

        struct stat st {};
        ASSERT_EQ(::stat(package.c_str(), &st), 0);
        // The mask 07777 keeps the permission bits together with setuid, setgid and sticky, so
        // none of those may be set either.
        EXPECT_EQ(st.st_mode & 07777, row.expected) << std::oct << row.umask;
        EXPECT_FALSE(std::filesystem::exists(dir / "pack.EXE"));
        EXPECT_EQ(ReadWithEngine(package).at("a.txt"), MixedBytes(3000, 4));
    }
}

}  // namespace

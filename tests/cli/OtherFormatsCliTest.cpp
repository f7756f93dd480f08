// quiba-cli on archives of other formats: the list's columns and names (as bsdtar
// lists them), test and extract with their exit codes, the hostile and damaged cases,
// and convert checked by unzip and 7-Zip.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "CliRun.h"
#include "SampleTree.h"
#include "TestSupport.h"

using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

class OtherFormatsCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flag passed here is passed again to ExpectSampleTree after extraction and
        // conversion, so the tree built here is the one those checks compare against.
        MakeSampleTree(dir.Path() / "src", true);
        // Because tar runs inside src, the stored names begin at docs, bin and empty rather than
        // src/. The -J switch makes it an xz-compressed tar.
        Shell("cd src && tar cJf ../sample.tar.xz docs bin empty");
    }
    // Each command runs from the temporary folder. On a non-zero exit, the command and its
    // combined output are printed.
    void Shell(const std::string& command)
    {
        const auto run = RunCommand("cd " + Quote(dir.Path().string()) + " && " + command);
        ASSERT_EQ(run.exitCode, 0) << command << "\n" << run.output;
    }
    CliRun Cli(const std::string& args) { return RunCliIn(dir.Path(), args); }

    TempDir dir;
};

// std::getline drops each newline. Text ending in a newline therefore yields no empty last
// element, and empty text yields an empty vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(OtherFormatsCli, ListShowsTheZipColumnsWithUnknownPackedSizesAsDashes)
{
    const CliRun run = Cli("list sample.tar.xz");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    // Each line is read as seven whitespace-separated columns plus a name. The name takes the rest
    // of the line, so names with spaces survive intact.
    for (const std::string& line : Lines(run.out)) {
        std::istringstream fields(line);
        std::string size, packed, ratio, date, time, attributes, flags, name;
        fields >> size >> packed >> ratio >> date >> time >> attributes >> flags;
        // std::ws skips the spaces before the name, so getline keeps only the spaces inside it.
        std::getline(fields >> std::ws, name);
        EXPECT_EQ(packed, "-") << line;
        EXPECT_EQ(ratio, "-") << line;
        EXPECT_EQ(flags, "--") << line;
        if (name == "bin/tool") {
            EXPECT_EQ(size, "200000");
            EXPECT_EQ(attributes, "-a---");
        }
        if (name == "bin/read-only.txt") {
            EXPECT_EQ(attributes, "-ar--");
        }
        if (name == "empty") {
            EXPECT_EQ(attributes, "d----");
        }
        names.push_back(name);
    }
    // Comparing vectors checks order as well, so the listing must follow bsdtar's entry order, not
    // just its set of names.
    EXPECT_EQ(names, BsdtarNames(dir / "sample.tar.xz"));

    const CliRun verbose = Cli("list -v sample.tar.xz 'docs/*'");
    ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
    EXPECT_NE(verbose.out.find(" tar.xz "), std::string::npos) << verbose.out;
    EXPECT_NE(verbose.out.find("docs/link -> readme.txt"), std::string::npos) << verbose.out;
    EXPECT_NE(verbose.out.find("(tar.xz, read-only)"), std::string::npos) << verbose.out;
    EXPECT_EQ(verbose.out.find("bin/tool"), std::string::npos) << verbose.out;
}

TEST_F(OtherFormatsCli, TestAndExtractGiveTheZipExitCodes)
{
    const CliRun test = Cli("test sample.tar.xz");
    EXPECT_EQ(test.exitCode, 0) << test.err;
    // The expected entry count comes from bsdtar's listing of the same archive, not from a fixed
    // number.
    EXPECT_NE(test.out.find("No errors detected in sample.tar.xz (" +
                            std::to_string(BsdtarNames(dir / "sample.tar.xz").size()) + " entries tested)."),
              std::string::npos)
        << test.out;

    const CliRun extract = Cli("extract sample.tar.xz -d out");
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    ExpectSampleTree(dir.Path() / "out", {}, true);

    // The first extraction already filled out, so with -o never every file collides. The exit code
    // is 1, and bin/tool is among the names reported.
    const CliRun again = Cli("extract sample.tar.xz -d out -o never");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("quiba-cli: bin/tool: exists, not overwritten"), std::string::npos) << again.err;

    const CliRun missing = Cli("extract sample.tar.xz -d out2 'nothing/*'");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("nothing/*: no entry matches"), std::string::npos) << missing.err;
}

TEST_F(OtherFormatsCli, DamagedArchivesAreNeverReportedSound)
{
    // Truncating to 2000 bytes cuts the gzip stream short. noise.bin is 3000 random bytes. Both
    // cases expect exit code 3 from test and from extract alike.
    Shell("cd src && tar czf ../cut.tar.gz docs bin empty && truncate -s 2000 ../cut.tar.gz");
    Shell("head -c 3000 /dev/urandom > noise.bin");
    struct Row {
        const char* archive;
        int exitCode;
    };
    for (const Row& row : {Row{"cut.tar.gz", 3}, Row{"noise.bin", 3}}) {
        SCOPED_TRACE(row.archive);
        for (const char* command : {"test ", "extract -d out "}) {
            // Converting the command to std::string lets the two C strings be joined with +.
            const CliRun run = Cli(command + std::string(row.archive));
            EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
            EXPECT_EQ(run.out.find("No errors"), std::string::npos) << run.out;
            EXPECT_FALSE(run.err.empty());
        }
    }
}

TEST_F(OtherFormatsCli, HostileEntriesStayInsideTheDestination)
{
    // The script writes five entries: a name climbing two folders up, a symlink out pointing to
    // .., a file stored through that link, a hard link to ../secret.txt, and a FIFO.
    WriteFile(dir / "make.py", R"(
import io, tarfile
t = tarfile.open('evil.tar', 'w')
def add(name, data=b'x', **kw):
    i = tarfile.TarInfo(name); i.size = len(data)
    for k, v in kw.items(): setattr(i, k, v)
    t.addfile(i, io.BytesIO(data) if i.isreg() else None)
add('../../up.txt')
add('out', type=tarfile.SYMTYPE, linkname='..')
add('out/through.txt')
add('hard', type=tarfile.LNKTYPE, linkname='../secret.txt')
add('pipe', type=tarfile.FIFOTYPE)
t.close()
)");
    // secret.txt sits in box, one level above the destination box/dest, so a followed
    // ../secret.txt hard link would reach it.
    Shell("python3 make.py && mkdir box && echo secret > box/secret.txt");
    const CliRun run = Cli("extract evil.tar -d box/dest");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("quiba-cli: out: the link's target .. leads outside the destination: extracted as a "
                           "file holding it"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("quiba-cli: pipe: a FIFO: not made"), std::string::npos) << run.err;
    // The climbing name lands inside the destination with its leading ../ parts removed.
    EXPECT_TRUE(fs::is_regular_file(dir / "box/dest/up.txt"));
    // symlink_status does not follow links, so this proves out was written as a regular file
    // rather than as a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "box/dest/out")));
    // A through.txt in box would mean it was written through the link out to its target.
    EXPECT_FALSE(fs::exists(dir / "box/through.txt"));
    EXPECT_FALSE(fs::exists(dir / "up.txt"));
    EXPECT_FALSE(fs::exists(dir / "box/dest/hard"));
    EXPECT_FALSE(fs::exists(dir / "box/dest/pipe"));
}

TEST_F(OtherFormatsCli, ConvertWritesAZipThatUnzipAndSevenZipAccept)
{
    const CliRun run = Cli("convert sample.tar.xz -o sample.zip -l 9");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Converted sample.tar.xz (tar.xz, "), std::string::npos) << run.out;
    const auto tested = RunCommand("unzip -t " + Quote(dir / "sample.zip"));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    Shell("mkdir unzipped && cd unzipped && unzip -q ../sample.zip");
    ExpectSampleTree(dir.Path() / "unzipped", {}, true);
    EXPECT_FALSE(fs::is_symlink(dir / "unzipped/docs/again.txt")) << "hard links become files";
    // No private folder is left beside the zip.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().filename().string().rfind("QVZ", 0), 0u) << entry.path();

    // Every zip command works on the result.
    WriteFile(dir / "added.txt", "added later\n");
    EXPECT_EQ(Cli("add sample.zip added.txt").exitCode, 0);
    EXPECT_EQ(Cli("test sample.zip").exitCode, 0);

    // An existing output zip makes convert exit 1, while a zip given as input makes it exit 3.
    EXPECT_EQ(Cli("convert sample.tar.xz -o sample.zip").exitCode, 1) << "an existing zip is kept";
    EXPECT_EQ(Cli("convert sample.zip -o again.zip").exitCode, 3) << "a zip is not converted";
}

TEST_F(OtherFormatsCli, ConvertEncryptsWithAesAndLeavesSpecialFilesOut)
{
    if (!HasTool("7z"))
        GTEST_SKIP() << "7z is not installed";
    // The FIFO is created before tar runs so that the archive stores it. echo adds a newline after
    // the password with a space in it.
    Shell("mkfifo src/pipe && cd src && tar cf ../with-fifo.tar docs pipe && echo 'pass word' > ../pw");
    const CliRun run = Cli("convert with-fifo.tar -o secret.zip --aes --password-file pw");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("quiba-cli: pipe: a FIFO: not made"), std::string::npos) << run.err;
    // The quotes keep -ppass word as one argument. -bd turns off 7-Zip's progress display.
    const auto tested = RunCommand("7z t -bd '-ppass word' " + Quote(dir / "secret.zip"));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    // -slt prints one Path = line per entry, so the missing line shows the FIFO was left out.
    const auto listed = RunCommand("7z l -slt " + Quote(dir / "secret.zip"));
    EXPECT_NE(listed.output.find("AES-256"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find("Path = pipe"), std::string::npos) << listed.output;
}

TEST_F(OtherFormatsCli, EncryptedSevenZipSaysWhatItCannotRead)
{
    if (!HasTool("7z"))
        GTEST_SKIP() << "7z is not installed";
    // e.7z encrypts only the data. h.7z adds -mhe=on, which also encrypts the headers, so its
    // names cannot be read and list gives exit code 3.
    Shell("7z a -bd -bso0 -pSECRET e.7z src/docs/readme.txt && 7z a -bd -bso0 -pSECRET -mhe=on h.7z src/bin/tool");
    const CliRun list = Cli("list e.7z");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // The -e before the name is the flags column marking the entry as encrypted.
    EXPECT_NE(list.out.find(" -e src/docs/readme.txt"), std::string::npos) << list.out;
    const CliRun test = Cli("test e.7z");
    EXPECT_EQ(test.exitCode, 1);
    EXPECT_NE(test.err.find("src/docs/readme.txt: encrypted with 7-Zip AES-256, which Quiba cannot decrypt"),
              std::string::npos)
        << test.err;
    EXPECT_EQ(Cli("list h.7z").exitCode, 3);
}

}  // namespace

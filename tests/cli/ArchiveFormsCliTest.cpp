// quiba-cli on the archive forms that reach beyond one plain file: archives that fit
// the classic format keep the exact bytes they always had, Info-ZIP split sets
// (name.z01 ... name.zip) and byte splits (name.zip.001 ...) list, test and extract
// from any of their files, and a missing part is named in the error.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "TestSupport.h"

using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

CliRun Cli(const fs::path& folder, const std::string& args)
{
    TempDir errDir;
    const std::string errFile = errDir / "stderr";
    const auto r = RunCommand("(cd " + Quote(folder.string()) + " && " + Quote(QUIBA_CLI_BINARY) + " " + args +
                              " </dev/null 2>" + Quote(errFile) + ")");
    const auto err = ReadFile(errFile);
    return {r.exitCode, r.output, std::string(err.begin(), err.end())};
}

// Every regular file below folder (names with "/") and its bytes.
std::map<std::string, std::string> Files(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        const auto bytes = ReadFile(e.path().string());
        files[fs::relative(e.path(), folder).string()] = std::string(bytes.begin(), bytes.end());
    }
    return files;
}

// Extracts archive (a file in folder) into folder/into and returns what came out.
std::map<std::string, std::string> ExtractWithCli(const fs::path& folder, const std::string& archive,
                                                  const std::string& into)
{
    const CliRun run = Cli(folder, "extract -q " + Quote(archive) + " -d " + Quote(into));
    EXPECT_EQ(run.exitCode, 0) << archive << ": " << run.err;
    return Files(folder / into);
}

// A folder of files that spans several 64 KiB parts once zipped.
void MakeSource(const fs::path& root)
{
    fs::create_directories(root / "sub");
    WriteFile((root / "text.txt").string(), MixedBytes(90000, 1));
    WriteFile((root / "sub" / "noise.bin").string(), MixedBytes(400000, 7));
    WriteFile((root / "sub" / "small.txt").string(), "small\n");
}

}  // namespace

// Today's archives, byte for byte: a mixed folder written at several levels, updated,
// pruned and cut into blocks gives the SHA-256 sums recorded before Zip64 writing
// existed (the script and the sums are in tests/data/classic-golden).
TEST(ClassicGolden, ArchivesThatFitTheClassicFormatKeepTheirBytes)
{
    for (const char* tool : {"python3", "sha256sum"})
        if (!HasTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    TempDir dir;
    const std::string data = QUIBA_CLASSIC_GOLDEN;
    const auto run = RunCommand(Quote(data + "/make-archives.sh") + " " + Quote(QUIBA_CLI_BINARY) + " " +
                                Quote(dir / "work"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto expected = ReadFile(data + "/archives.sha256");
    EXPECT_EQ(run.output, std::string(expected.begin(), expected.end()));
}

struct SplitPartRow {
    const char* part;
};

class SharedSplitSet : public ::testing::TestWithParam<SplitPartRow> {};

// The shared Info-ZIP split set tests and extracts whole from any of its three files,
// without a question, to the same files as its one-file twin.
TEST_P(SharedSplitSet, TestsAndExtractsFromAnyPart)
{
    const fs::path fixtures = fs::path(SharedFixtures()) / "legacy";
    if (!fs::exists(fixtures / "split_zip_created_by_zip.zip"))
        GTEST_SKIP() << "shared fixtures missing";
    TempDir dir;
    for (const char* ext : {".z01", ".z02", ".zip"})
        fs::copy_file(fixtures / (std::string("split_zip_created_by_zip") + ext),
                      dir.Path() / (std::string("split_zip_created_by_zip") + ext));
    fs::copy_file(fixtures / "zip_to_compare_created_by_zip.zip", dir.Path() / "twin.zip");
    const std::string part = GetParam().part;

    const CliRun list = Cli(dir.Path(), "list " + part);
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const CliRun test = Cli(dir.Path(), "test -q " + part);
    EXPECT_EQ(test.exitCode, 0) << test.err << test.out.substr(0, 2000);
    const auto extracted = ExtractWithCli(dir.Path(), part, "out");
    EXPECT_GT(extracted.size(), 200u);
    EXPECT_EQ(extracted, ExtractWithCli(dir.Path(), "twin.zip", "twin"));
}

INSTANTIATE_TEST_SUITE_P(Parts, SharedSplitSet,
                         ::testing::Values(SplitPartRow{"split_zip_created_by_zip.zip"},
                                           SplitPartRow{"split_zip_created_by_zip.z01"},
                                           SplitPartRow{"split_zip_created_by_zip.z02"}),
                         [](const auto& info) { return std::string(info.param.part).substr(25); });

// A part that is not there is named, and the command ends with exit code 3.
TEST(SplitSets, MissingPartIsNamed)
{
    const fs::path fixtures = fs::path(SharedFixtures()) / "legacy";
    if (!fs::exists(fixtures / "split_zip_created_by_zip.zip"))
        GTEST_SKIP() << "shared fixtures missing";
    TempDir dir;
    for (const char* ext : {".z01", ".zip"})
        fs::copy_file(fixtures / (std::string("split_zip_created_by_zip") + ext),
                      dir.Path() / (std::string("split_zip_created_by_zip") + ext));
    for (const char* command : {"test", "extract -d out"}) {
        SCOPED_TRACE(command);
        const CliRun run = Cli(dir.Path(), std::string(command) + " split_zip_created_by_zip.zip");
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_NE(run.err.find("split_zip_created_by_zip.z02 is missing"), std::string::npos) << run.err;
    }
}

// A set made by zip -s 64k in the test, opened from its first, a middle and its last
// part, and a plain archive cut by split -b, opened from any piece: all test and extract
// bit for bit.
TEST(SplitSets, ZipSplitAndByteSplitExtractBitForBit)
{
    if (!HasTool("zip") || !HasTool("split"))
        GTEST_SKIP() << "zip or split is not installed";
    TempDir dir;
    MakeSource(dir.Path() / "src");
    const auto source = Files(dir.Path() / "src");
    const auto made = RunCommand("cd " + Quote(dir / "src") + " && zip -q -r -s 64k ../set.zip .");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ASSERT_TRUE(fs::exists(dir.Path() / "set.z03")) << "zip made fewer parts than expected";
    int n = 0;
    for (const char* part : {"set.z01", "set.z02", "set.zip"}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(Cli(dir.Path(), std::string("test -q ") + part).exitCode, 0);
        EXPECT_EQ(ExtractWithCli(dir.Path(), part, "z" + std::to_string(++n)), source);
    }

    const auto plain = RunCommand("cd " + Quote(dir / "src") + " && zip -q -r ../plain.zip . && cd .. && "
                                  "split -b 60000 -d -a 3 --numeric-suffixes=1 plain.zip plain.zip.");
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    ASSERT_TRUE(fs::exists(dir.Path() / "plain.zip.004"));
    fs::remove(dir.Path() / "plain.zip");
    for (const char* piece : {"plain.zip.001", "plain.zip.003", "plain.zip.004"}) {
        SCOPED_TRACE(piece);
        const CliRun list = Cli(dir.Path(), std::string("list ") + piece);
        EXPECT_EQ(list.exitCode, 0) << list.err;
        EXPECT_EQ(Cli(dir.Path(), std::string("test -q ") + piece).exitCode, 0);
        EXPECT_EQ(ExtractWithCli(dir.Path(), piece, "b" + std::to_string(++n)), source);
    }
    // A cut inside the end record: the last piece holds only its last 10 bytes.
    const auto cut = RunCommand("cd " + Quote(dir.Path().string()) + " && cat plain.zip.0* > whole.zip && " +
                                "split -b " + std::to_string(fs::file_size(dir.Path() / "plain.zip.001") * 3 +
                                                              fs::file_size(dir.Path() / "plain.zip.004") - 10) +
                                " -d -a 3 --numeric-suffixes=1 whole.zip cut.zip. && rm whole.zip");
    ASSERT_EQ(cut.exitCode, 0) << cut.output;
    ASSERT_EQ(fs::file_size(dir.Path() / "cut.zip.002"), 10u);
    EXPECT_EQ(ExtractWithCli(dir.Path(), "cut.zip.002", "cut"), source);
    // The pieces are read as one archive but never rewritten.
    WriteFile(dir / "new.txt", "new");
    const CliRun add = Cli(dir.Path(), "add plain.zip.002 new.txt");
    EXPECT_NE(add.exitCode, 0);
    EXPECT_EQ(Files(dir.Path()).count("plain.zip"), 0u);
}

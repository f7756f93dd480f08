// quiba-cli against archives built to fill the disk and extractions that do not fit:
// the exit codes, the messages, and that nothing is written when it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ExtractTestArchive.h"
#include "TestSupport.h"
#include "ZipBombs.h"
#include "read/OverlapCheck.h"
#include "read/RoomCheck.h"

using namespace quiba;
using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CliBombs : public ::testing::Test {
protected:
    // quiba-cli in the test's folder; standard input is empty, so nothing waits.
    CliRun Cli(const std::string& args)
    {
        const std::string errFile = dir / "stderr.txt";
        const auto r = RunCommand("(cd " + Quote(dir.Path().string()) + " && " + Quote(QUIBA_CLI_BINARY) + " " +
                                  args + " </dev/null 2>" + Quote(errFile) + ")");
        const auto err = ReadFile(errFile);
        fs::remove(errFile);
        return {r.exitCode, r.output, std::string(err.begin(), err.end())};
    }
    std::string At(const std::string& name) const { return dir / name; }

    TempDir dir;
};

TEST_F(CliBombs, OverlappingArchivesAreRefusedByTestAndExtractAndListedWithAWarning)
{
    struct Row {
        const char* name;
        std::string bytes;
        int listed;
    };
    const Row rows[] = {{"full.zip", FullOverlapBomb(30, 64 * 1024), 1}, {"quoted.zip", QuotedOverlapBomb(12, 64 * 1024), 12}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(At(row.name), row.bytes);
        const std::string message = std::string(row.name) + ": " + kOverlappingEntries;

        const auto extract = Cli(std::string("extract ") + row.name + " -d out");
        EXPECT_EQ(extract.exitCode, 3) << extract.err;
        EXPECT_NE(extract.err.find(message), std::string::npos) << extract.err;
        EXPECT_FALSE(fs::exists(At("out"))) << "nothing written, not even the folder";

        const auto test = Cli(std::string("test ") + row.name);
        EXPECT_EQ(test.exitCode, 3) << test.err;
        EXPECT_NE(test.err.find(message), std::string::npos) << test.err;

        // Listed, and still damage: never success.
        const auto list = Cli(std::string("list -v ") + row.name);
        EXPECT_EQ(list.exitCode, 1) << list.err;
        EXPECT_NE(list.err.find(message + "; listed only"), std::string::npos) << list.err;
        EXPECT_NE(list.out.find(std::to_string(row.listed) + (row.listed == 1 ? " entry" : " entries")),
                  std::string::npos)
            << list.out;
    }
}

TEST_F(CliBombs, ArchivesWithGapsExtractWhole)
{
    WriteFile(At("gaps.zip"), ArchiveWithGaps(4000, 123));
    const auto run = Cli("extract gaps.zip -d out");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& [name, data] : GapArchiveFiles()) {
        const auto bytes = ReadFile(At("out/" + name));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data) << name;
    }
    EXPECT_EQ(Cli("test gaps.zip").exitCode, 0);
}

// The overall ratio is uncompressed to packed over the entries listed.
TEST_F(CliBombs, VerboseListShowsTheOverallCompressionRatio)
{
    ExtractArchive archive;
    archive.Add(Entry("zeros.bin", std::string(100000, '\0'), 8));
    archive.Add(Entry("plain.txt", std::string(5000, 'p'), 0));
    const std::string bytes = archive.Finish();
    WriteFile(At("r.zip"), bytes);
    const uint64_t packed = RawDeflate(std::string(100000, '\0')).size() + 5000;
    char expected[64];
    std::snprintf(expected, sizeof expected, "Overall compression ratio: %.1f to 1\n", 105000.0 / static_cast<double>(packed));
    const auto list = Cli("list -v r.zip");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find(expected), std::string::npos) << list.out;
    EXPECT_EQ(Cli("list r.zip").out.find("Overall"), std::string::npos);
}

// Entries that say they hold more than the destination's volume has free: refused with
// both figures before anything is written, unless --no-space-check is given.
TEST_F(CliBombs, ExtractionThatDoesNotFitIsRefusedUnlessTheCheckIsOff)
{
    const uint64_t free = fs::space(dir.Path()).available;
    const uint64_t perEntry = 0xFFFFFFFFu;
    const int entries = static_cast<int>(free / perEntry + 2);
    ExtractArchive archive;
    for (int i = 0; i < entries; ++i)
        archive.Add(With(Entry("big" + std::to_string(i) + ".bin", "x", 0),
                         [](EntrySpec& s) { s.declaredSize = 0xFFFFFFFF; }));
    WriteFile(At("huge.zip"), archive.Finish());

    const auto refused = Cli("extract huge.zip -d out");
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    const std::string needed = "Extracting needs " + ByteCountText(perEntry * static_cast<uint64_t>(entries)) + " but only ";
    EXPECT_NE(refused.err.find("huge.zip: " + needed), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(" is free on " + At("out") + "."), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(At("out")));

    // Without the check the run goes on; the entries are then found damaged one by one
    // (their data is a single byte) and nothing of them stays.
    const auto forced = Cli("extract --no-space-check huge.zip -d out");
    EXPECT_EQ(forced.exitCode, 1) << forced.err;
    EXPECT_EQ(forced.err.find("Extracting needs"), std::string::npos) << forced.err;
    EXPECT_NE(forced.err.find("big0.bin: "), std::string::npos) << forced.err;
    EXPECT_TRUE(fs::is_directory(At("out")));
    EXPECT_TRUE(fs::is_empty(At("out")));
}

}  // namespace

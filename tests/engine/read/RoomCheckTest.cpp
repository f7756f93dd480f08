// The free-space check before an extraction writes anything, on a simulated volume:
// the entries a run takes are added up and compared with the destination's free space;
// OnNotEnoughRoom decides whether a run that does not fit goes on.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ExtractTestArchive.h"
#include "ExtractTestFixture.h"
#include "TestSupport.h"
#include "base/ZipExceptions.h"
#include "platform/SimulatedVolumeProvider.h"
#include "read/RoomCheck.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

namespace {

// Three entries of 300,000 bytes in all.
const std::vector<std::pair<std::string, std::string>>& Files()
{
    // The sizes add up to 250000 + 49000 + 1000 = 300000 bytes, the figure the check reports as
    // needed when every entry is taken.
    static const std::vector<std::pair<std::string, std::string>> files = {
        {"big.bin", MixedBytes(250000, 1)}, {"mid.bin", MixedBytes(49000, 2)}, {"small.txt", std::string(1000, 's')}};
    return files;
}

// NoHandler leaves OnNotEnoughRoom unset; No and Yes install a handler that sets its anyway flag
// to false or true.
enum class Answer { NoHandler, No, Yes };

struct RoomCase {
    std::string name;
    uint64_t capacity;
    std::vector<std::string> chosen;  // FilesList; empty: every entry
    Answer answer;
    bool extracts;
    uint64_t askedNeeded;  // 0: not asked
};

void PrintTo(const RoomCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoomCheck : public ::testing::TestWithParam<RoomCase> {};

TEST_P(RoomCheck, RefusedBeforeAnythingIsWrittenUnlessAllowed)
{
    const RoomCase& c = GetParam();
    TempDir dir;
    ExtractArchive archive;
    for (const auto& [name, data] : Files())
        archive.Add(Entry(name, data, 0));
    const std::string path = dir / "a.zip";
    WriteFile(path, archive.Finish());

    // The handler expects free to equal c.capacity, so a freshly inserted simulated disk reports
    // its whole capacity as free.
    platform::TSimulatedVolumeProvider volumes(dir / "drive", false);
    volumes.InsertDisk(volumes.AddDisk(c.capacity));
    const std::string out = dir / "drive/out";
    TVOZEvOvo zip;
    zip.SetVolumeProvider(volumes);
    zip.SetZipName(path);
    zip.SetDestDir(out);
    // An empty chosen list means the whole archive: DoAll is set and FilesList stays empty.
    zip.DoAll = c.chosen.empty();
    zip.FilesList = c.chosen;
    uint64_t askedNeeded = 0;
    if (c.answer != Answer::NoHandler) {
        // Records what the check claims to need, so the case table can tell whether the question
        // was asked and with which total.
        zip.OnNotEnoughRoom = [&](TVOZEvOvo&, uint64_t needed, uint64_t free, const std::string& folder, bool& anyway) {
            askedNeeded = needed;
            EXPECT_EQ(free, c.capacity);
            EXPECT_EQ(folder, out);
            anyway = c.answer == Answer::Yes;
        };
    }
    int completed = -1;
    zip.OnUnZipComplete = [&](TVOZEvOvo&, int n) { completed = n; };

    if (c.extracts) {
        // Extract returns the number of entries written: all three, or as many as were chosen.
        const int expected = c.chosen.empty() ? 3 : static_cast<int>(c.chosen.size());
        EXPECT_EQ(zip.Extract(), expected);
        for (const auto& [name, data] : Files()) {
            // The one case with a list names a single entry, so checking the front of the list
            // covers it.
            if (c.chosen.empty() || c.chosen.front() == name) {
                EXPECT_EQ(ToString(ReadFile(out + "/" + name)), data) << name;
            }
        }
    } else {
        try {
            zip.Extract();
            FAIL() << "no exception";
        } catch (const ENotEnoughRoom& e) {
            // 300000 / 1024 = 292.96875, shown as 292.97 KB; every refusing case takes all three
            // entries, so the needed figure is always this one.
            EXPECT_EQ(e.Message(), "Extracting needs 292.97 KB but only " + ByteCountText(c.capacity) +
                                       " is free on " + out + ".");
        }
        // The refusal happens before the destination folder is created.
        EXPECT_FALSE(std::filesystem::exists(out)) << "nothing written, not even the folder";
        // OnUnZipComplete still fires on a refused run, reporting zero entries.
        EXPECT_EQ(completed, 0);
    }
    // A short run without a handler throws without asking, so askedNeeded stays 0 there as well as
    // when the entries fit.
    EXPECT_EQ(askedNeeded, c.askedNeeded);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, RoomCheck,
    ::testing::Values(RoomCase{"fits", 300000, {}, Answer::No, true, 0},
                      RoomCase{"short_without_handler", 299999, {}, Answer::NoHandler, false, 0},
                      RoomCase{"short_and_refused", 100 * 1024, {}, Answer::No, false, 300000},
                      RoomCase{"short_and_allowed", 100 * 1024, {}, Answer::Yes, true, 300000},
                      // Only the entries the run takes count.
                      RoomCase{"chosen_entries_fit", 50000, {"mid.bin"}, Answer::No, true, 0}),
    [](const auto& info) { return info.param.name; });

TEST(RoomCheck, TestsWriteNothingAndAreNeverAsked)
{
    TempDir dir;
    ExtractArchive archive;
    for (const auto& [name, data] : Files())
        archive.Add(Entry(name, data, 8));
    const std::string path = dir / "a.zip";
    WriteFile(path, archive.Finish());
    platform::TSimulatedVolumeProvider volumes(dir / "drive", false);
    // A 10-byte volume is far below the 300000 bytes, yet testing reads entries without writing
    // them, so the room question never comes.
    volumes.InsertDisk(volumes.AddDisk(10));
    TVOZEvOvo zip;
    zip.SetVolumeProvider(volumes);
    zip.SetZipName(path);
    zip.SetDestDir(dir / "drive/out");
    zip.DoAll = true;
    bool asked = false;
    zip.OnNotEnoughRoom = [&](TVOZEvOvo&, uint64_t, uint64_t, const std::string&, bool&) { asked = true; };
    EXPECT_EQ(zip.TestEntries({}), 3);
    EXPECT_FALSE(asked);
}

TEST(RoomCheck, ByteCountsReadAsTheWindowShowsThem)
{
    // Up to 1024 the count stays in bytes; above it two decimals in the next unit, e.g. 1536 /
    // 1024 = 1.50 KB, and UINT64_MAX is just under 2^64 = 16 x 2^60, so 16.00 EB.
    const std::vector<std::pair<uint64_t, std::string>> rows = {
        {0, "0 bytes"},           {1024, "1024 bytes"},           {1025, "1.00 KB"},
        {1536, "1.50 KB"},        {5u << 20, "5.00 MB"},          {uint64_t(3) << 40, "3.00 TB"},
        {UINT64_MAX, "16.00 EB"},
    };
    for (const auto& [bytes, text] : rows)
        EXPECT_EQ(ByteCountText(bytes), text) << bytes;
}

}  // namespace

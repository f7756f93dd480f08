// Where an extracted file lands when the destination is the root folder, and the date
// an extracted file gets when the entry's date does not exist in the calendar.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "base/DosDateTime.h"
#include "ExtractTestArchive.h"
#include "ExtractTestFixture.h"
#include "read/ExtractTarget.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

namespace {

uint32_t DosDate(int year, int month, int day, int hour, int minute, int second)
{
    return PackDosDateTime(DateParts{year, month, day, hour, minute, second});
}

// The destination as given, as kept, and the path a stored "sub\a.txt" goes to. Every
// entry is skipped at its start event, so nothing is written outside the test's folder.
struct DestinationRow {
    std::string given;
    std::string kept;
    std::string target;
};

TEST_F(ExtractFixture, RootDestinationIsTheRootNotTheCurrentFolder)
{
    const std::vector<DestinationRow> rows = {
        {"/", "/", "/sub/a.txt"},
        {"//", "/", "/sub/a.txt"},
        {out + "/", out, out + "/sub/a.txt"},
        {out + "//", out, out + "/sub/a.txt"},
    };
    ExtractArchive a;
    a.Add(Entry("sub\\a.txt", "text", 0));
    Open(a.Finish());
    for (const DestinationRow& row : rows) {
        SCOPED_TRACE(row.given);
        zip.SetDestDir(row.given);
        EXPECT_EQ(zip.DestDir(), row.kept);
        std::vector<std::string> targets;
        zip.OnStartUnZip = [&](TVOZEvOvo&, int, std::string& name, bool& skip) {
            targets.push_back(name);
            skip = true;
        };
        zip.DoAll = true;
        zip.RecreateDirs = true;
        EXPECT_EQ(zip.Extract(), 0);
        EXPECT_EQ(targets, std::vector<std::string>{row.target});
    }
}

// An entry with a date that no calendar has leaves the extracted file with the time it
// was written; a real date (29 February of a leap year) is given to the file.
TEST_F(ExtractFixture, ImpossibleDateLeavesTheFileItsOwnDate)
{
    struct Row {
        std::string name;
        uint32_t dosDate;
        bool applied;
    };
    const std::vector<Row> rows = {
        {"feb30.txt", DosDate(2020, 2, 30, 10, 0, 0), false},
        {"feb29-2021.txt", DosDate(2021, 2, 29, 10, 0, 0), false},
        {"apr31.txt", DosDate(2019, 4, 31, 10, 0, 0), false},
        {"feb29-2020.txt", DosDate(2020, 2, 29, 10, 0, 0), true},
    };
    ExtractArchive a;
    for (const Row& r : rows)
        a.Add(With(Entry(r.name, "dated", 0), [&](EntrySpec& e) { e.dosDateTime = r.dosDate; }));
    Open(a.Finish());
    zip.DoAll = true;
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(zip.Extract(), static_cast<int>(rows.size()));
    for (const Row& r : rows) {
        struct stat st {};
        ASSERT_EQ(::stat((out + "/" + r.name).c_str(), &st), 0) << r.name;
        if (r.applied)
            EXPECT_EQ(st.st_mtime, DosDateTimeToUnixTime(r.dosDate)) << r.name;
        else
            EXPECT_GE(st.st_mtime, before - 1) << r.name;
    }
}

}  // namespace

// A new output file is made only where nothing is yet; whatever is there (a file, a
// link, also a dangling one, a folder) is left exactly as it was, as is a missing
// folder on the way.
TEST(CreateNewOutputFile, MakesAFileOnlyWhereNothingIs)
{
    TempDir dir;
    WriteFile(dir / "file", std::string("kept"));
    ASSERT_EQ(::symlink("file", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    const struct {
        const char* name;
        bool made;
    } rows[] = {{"new", true}, {"file", false}, {"link", false}, {"dangling", false}, {"folder", false},
                {"missing/new", false}};
    for (const auto& row : rows) {
        auto file = CreateNewOutputFile(dir / row.name);
        EXPECT_EQ(file != nullptr, row.made) << row.name;
        if (file) {
            EXPECT_EQ(file->Write("x", 1), 1) << row.name;
        }
    }
    EXPECT_EQ(ToString(ReadFile(dir / "new")), "x");
    EXPECT_EQ(ToString(ReadFile(dir / "file")), "kept");
    struct stat info {};
    ASSERT_EQ(::lstat((dir / "dangling").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_NE(::lstat((dir / "nowhere").c_str(), &info), 0) << "the dangling link's target was not created";
}

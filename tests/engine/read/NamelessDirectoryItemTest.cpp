// Directory items whose stored name is empty: extraction reports them as skipped
// instead of counting them as extracted for nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExtractTestArchive.h"
#include "ExtractTestFixture.h"
#include "TestSupport.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

namespace {

TEST_F(ExtractFixture, NamelessDirectoryItemsAreSkippedWithAnEvent)
{
    struct Row {
        std::string stored;
        bool named;  // names a folder below the destination
    };
    const std::vector<Row> rows = {
        // "/", "./" and the like name the destination itself (bsdtar stores "./").
        {"", false}, {"/", true}, {"./", true}, {"../", true}, {"a/../", true},
        {"docs/", true}, {"../up/", true},
    };
    ExtractArchive built;
    for (const Row& row : rows)
        built.Add(Entry(row.stored, "", 0));
    built.Add(Entry("docs/file.txt", "content", 8));
    Open(built.Finish());
    zip.DoAll = true;
    zip.RecreateDirs = true;
    RecordEvents();
    int64_t announced = -1;
    zip.OnStartUnZipInfo = [&](TVOZEvOvo&, int, int64_t total, bool&) { announced = total; };

    const int named = static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.named; }));
    EXPECT_EQ(zip.Extract(), named + 1);
    EXPECT_EQ(announced, 7);
    ASSERT_EQ(zip.EntryCount(), static_cast<int>(rows.size()) + 1);
    std::vector<std::string> expected;
    for (int i = 0; i < zip.EntryCount(); ++i) {
        const std::string stored = zip.EntryFullName(i);
        if (stored.empty())
            expected.push_back("skip " + std::to_string(int(skipCreateError)) + " " + std::to_string(i) + " " + stored);
    }
    std::vector<std::string> skips;
    for (const std::string& e : events)
        if (e.rfind("skip ", 0) == 0)
            skips.push_back(e);
    EXPECT_EQ(skips, expected);
    EXPECT_TRUE(std::filesystem::is_directory(out + "/docs"));
    EXPECT_TRUE(std::filesystem::is_directory(out + "/up"));
    EXPECT_EQ(Read("docs/file.txt"), "content");

    // A test of the same items finds nothing wrong with them: nothing is written.
    TVOZEvOvo tester;
    tester.SetZipName(archive);
    tester.DoAll = true;
    EXPECT_EQ(tester.TestEntries({}), zip.EntryCount());
}

}  // namespace

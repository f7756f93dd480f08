// Damaged entries whose CRC matches what a decoder blind to the damage produces: a
// test fails them, an extraction removes their file and goes on with the next entry,
// and the peers reject the same archives. (The entries are in DamagedEntries.h.)

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DamagedEntries.h"
#include "ExtractTestFixture.h"
#include "TestSupport.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

namespace {

class DamagedEntryVerdict : public ExtractFixture, public ::testing::WithParamInterface<DamagedEntry> {
protected:
    void SetUp() override
    {
        Open(DamagedArchive(GetParam()));
        // An unknown method is shown in a message box; nobody is there to answer it.
        zip.UserInterface.MessageBox = [](const std::string&, const std::string&, TMessageButtons, TMessageIcon) {
            return TMessageResult::Ok;
        };
    }
};

TEST_P(DamagedEntryVerdict, TestFailsTheEntryAndPassesTheNext)
{
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryCount(), 2);
    EXPECT_FALSE(zip.TestEntry(0));
    EXPECT_TRUE(zip.TestEntry(1));
}

TEST_P(DamagedEntryVerdict, ExtractionRemovesTheFileAndGoesOn)
{
    zip.DoAll = true;
    RecordEvents();
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_FALSE(std::filesystem::exists(out + "/" + GetParam().name));
    EXPECT_EQ(Read("good.txt"), "fine");
    EXPECT_EQ(events, (std::vector<std::string>{"start 0 " + out + "/" + GetParam().name, "badcrc 0",
                                                "start 1 " + out + "/good.txt", "end 1 " + out + "/good.txt",
                                                "complete 1"}));
}

// 7-Zip fails the damaged entry whenever it has the method (reduce it has not), and so
// does Info-ZIP unzip where it checks as much.
TEST_P(DamagedEntryVerdict, PeersRejectTheArchive)
{
    const DamagedEntry& d = GetParam();
    const bool reduced = d.method >= 2 && d.method <= 5;
    if (reduced && !d.unzipRejects)
        GTEST_SKIP() << "no peer decodes method " << d.method;
    if (!reduced && HasTool("7z")) {
        const CommandResult r = RunCommand("7z t " + Quote(archive));
        EXPECT_NE(r.exitCode, 0) << r.output;
        // "ERROR: Data Error : name", "ERROR: Unexpected end of data : name" ...
        const size_t error = r.output.find("ERROR: ");
        ASSERT_NE(error, std::string::npos) << r.output;
        const std::string line = r.output.substr(error, r.output.find('\n', error) - error);
        EXPECT_NE(line.find(" : " + d.name), std::string::npos) << line;
        EXPECT_EQ(line.find("Unsupported"), std::string::npos) << line;
        EXPECT_EQ(r.output.find("good.txt"), std::string::npos) << r.output;  // errors only
    }
    if (d.unzipRejects && HasTool("unzip")) {
        const CommandResult r = RunCommand("unzip -t " + Quote(archive));
        EXPECT_NE(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("testing: good.txt                 OK"), std::string::npos) << r.output;
    }
}

std::string RowName(const ::testing::TestParamInfo<DamagedEntry>& info)
{
    std::string name = info.param.name.substr(0, info.param.name.find('.'));
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, DamagedEntryVerdict, ::testing::ValuesIn(DamagedEntries()), RowName);

// An encrypted entry whose data does not decode is what a wrong password gives (its
// check byte passes one time in 256): the user is asked for another password, and
// without one the entry is skipped as badly encrypted.
TEST_F(ExtractFixture, DamagedEncryptedEntryAsksForAnotherPassword)
{
    const DamagedEntry bad = DamagedEntries().front();
    EntrySpec spec = SpecOf(bad);
    spec.password = "pw";
    ExtractArchive a;
    a.Add(spec);
    Open(a.Finish());
    zip.Password = "pw";
    zip.DoAll = true;
    RecordEvents();
    int asked = 0;
    zip.OnBadPassword = [&](TVOZEvOvo&, int, std::string&) { ++asked; };
    EXPECT_EQ(zip.Extract(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Count("skip"), 1);
    EXPECT_EQ(Count("badcrc"), 0);
    EXPECT_FALSE(std::filesystem::exists(out + "/" + bad.name));
}

}  // namespace

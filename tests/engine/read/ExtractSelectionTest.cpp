// Choosing the entries of a run: the selection by index (names that look like
// patterns are only themselves), FilesList's plain names and patterns through
// TWildcardList, and a test of many entries as one run with a verdict for each.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExtractTestArchive.h"
#include "ExtractTestFixture.h"
#include "base/ZipExceptions.h"
#include "format/ZipRecords.h"
#include "io/Wildcard.h"
#include "io/WildcardList.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

namespace {

// ---- TWildcardList against the matcher -------------------------------------------------

// For every name, the first item the matcher accepts, found the slow way.
int FirstMatchByMatcher(const std::vector<std::string>& items, const std::string& name)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (WildcardMatch(items[i], name))
            return static_cast<int>(i);
    return -1;
}

TEST(WildcardList, AgreesWithTheMatcherItemByItem)
{
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"a.txt"},
        {"docs\\A.TXT", "*.txt", "a.txt"},           // a pattern before a plain name
        {"a.txt", "*.txt"},                          // the plain name comes first
        {"what?.txt", "whatx.txt", "<ab>*"},         // sets and "?" are patterns
        {"Stra\xc3\x9f" "e.txt", "\xc3\xa4?.txt"},   // UTF-8: only A-Z compare without case
        {"x>y", "p|q", "<unclosed", "a.txt", "A.TXT"},  // ">" and "|" alone are plain
        {"", "*"},
    };
    const std::vector<std::string> names = {"a.txt",      "A.TXT",       "docs\\a.txt",       "whatx.txt",
                                            "what?.txt",  "b.bin",       "Stra\xc3\x9f" "e.TXT",
                                            "STRASSE.txt", "\xc3\xa4x.txt", "\xc3\x84x.txt", "x>y",
                                            "X>Y",         "p|q",         "<unclosed",         "",
                                            "bob"};
    for (const auto& items : lists) {
        const TWildcardList list(items);
        EXPECT_EQ(list.Empty(), items.empty());
        for (const std::string& name : names)
            EXPECT_EQ(list.FirstMatch(name), FirstMatchByMatcher(items, name))
                << "name '" << name << "', items starting '" << (items.empty() ? "" : items[0]) << "'";
    }
}

// ---- The selection ---------------------------------------------------------------------

struct SelectionCase {
    const char* selected;  // the entry the selection holds
    const char* other;     // an entry its name would match if it were read as a pattern
};

class SelectionChoosesByIndex : public ExtractFixture, public ::testing::WithParamInterface<SelectionCase> {};

// A selected entry is taken as itself: its name is never read as a pattern, and an
// entry whose name differs only in letter case stays behind.
TEST_P(SelectionChoosesByIndex, OnlyTheSelectedEntryIsExtracted)
{
    const SelectionCase c = GetParam();
    ExtractArchive a;
    a.Add(Entry(c.other, "other", 0));
    a.Add(Entry(c.selected, "selected", 8));
    Open(a.Finish());
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryFullName(1), c.selected);
    zip.SetEntrySelected(1, true);
    zip.FilesList = {"*"};  // the selection wins over FilesList
    RecordEvents();
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_EQ(Count("start"), 1);
    EXPECT_EQ(Read(c.selected), "selected");
    EXPECT_FALSE(std::filesystem::exists(out + "/" + c.other));
    // The run used the selection up, as it empties FilesList.
    EXPECT_EQ(zip.SelectedCount(), 0);
    EXPECT_FALSE(zip.EntrySelected(1));
    EXPECT_TRUE(zip.FilesList.empty());
}

INSTANTIATE_TEST_SUITE_P(NamesThatLookLikePatterns, SelectionChoosesByIndex,
                         ::testing::Values(SelectionCase{"what?.txt", "whatx.txt"},
                                           SelectionCase{"a*b.txt", "aXYZb.txt"},
                                           SelectionCase{"<ab>.txt", "a.txt"},
                                           SelectionCase{"Readme.txt", "README.TXT"}));

// Without a selection FilesList chooses as before: plain names without regard to case,
// patterns through the matcher, a name listed twice taken once.
TEST_F(ExtractFixture, FilesListMixesPlainNamesAndPatterns)
{
    ExtractArchive a;
    a.Add(Entry("keep\\one.txt", "1", 0));
    a.Add(Entry("keep\\two.bin", "2", 0));
    a.Add(Entry("skip\\three.txt", "3", 0));
    a.Add(Entry("what?.txt", "4", 0));
    a.Add(Entry("whatx.txt", "5", 0));
    Open(a.Finish());
    zip.RecreateDirs = true;
    zip.FilesList = {"KEEP\\ONE.TXT", "keep\\one.txt", "*.bin", "what?.txt"};
    RecordEvents();
    EXPECT_EQ(zip.Extract(), 4);  // "what?.txt" as a pattern takes both what?.txt and whatx.txt
    EXPECT_EQ(Read("keep/one.txt"), "1");
    EXPECT_EQ(Read("keep/two.bin"), "2");
    EXPECT_EQ(Read("whatx.txt"), "5");
    EXPECT_FALSE(std::filesystem::exists(out + "/skip"));
}

// A selection of folders and files among many: exactly the selected ones, in view
// order, folders only when folders are recreated.
TEST_F(ExtractFixture, SelectionOfManyEntries)
{
    ExtractArchive a;
    constexpr int kEntries = 600;
    for (int i = 0; i < kEntries; ++i)
        a.Add(i % 100 == 0 ? Entry("dir" + std::to_string(i) + "\\", "", 0)
                           : Entry("f" + std::to_string(i) + ".txt", std::to_string(i), 0));
    Open(a.Finish());
    zip.ReadDirectory();
    std::vector<std::string> expected;
    for (int i = 0; i < kEntries; i += 3) {
        zip.SetEntrySelected(i, true);
        if (i % 100 != 0)
            expected.push_back("start " + std::to_string(i) + " " + out + "/f" + std::to_string(i) + ".txt");
    }
    RecordEvents();
    zip.RecreateDirs = false;
    EXPECT_EQ(zip.Extract(), static_cast<int>(expected.size()));
    std::vector<std::string> starts;
    for (const std::string& e : events)
        if (e.rfind("start ", 0) == 0)
            starts.push_back(e);
    EXPECT_EQ(starts, expected);
    EXPECT_FALSE(std::filesystem::exists(out + "/dir0"));
    EXPECT_FALSE(std::filesystem::exists(out + "/f1.txt"));
}

// ---- A test of many entries as one run ---------------------------------------------------

// Points the central header of the entry named name at a local header beyond the end
// of the file, so that reading its data ends early. (The entry keeps its place in the
// list only when it is the last one: entries are listed by where their data lies.)
void CutOffEntry(std::string& bytes, const std::string& name)
{
    for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
        const auto* header = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        const size_t nameLength = GetU16(header + 28);
        if (bytes.compare(at + kCentralHeaderSize, nameLength, name) != 0)
            continue;
        PutU32(reinterpret_cast<uint8_t*>(bytes.data() + at + 42), static_cast<uint32_t>(bytes.size() + 1000));
        return;
    }
    FAIL() << name << " not found";
}

std::string MixedArchive()
{
    ExtractArchive a;
    a.Add(Entry("good.txt", std::string(40000, 'g'), 8));
    a.Add(With(Entry("bad.txt", "damaged", 0), [](EntrySpec& e) { e.badCrc = true; }));
    a.Add(Entry("folder\\", "", 0));
    a.Add(With(Entry("secret.txt", "locked", 8), [](EntrySpec& e) { e.password = "pw"; }));
    a.Add(Entry("empty.txt", "", 0));
    a.Add(Entry("cut.txt", "never read", 0));
    std::string bytes = a.Finish();
    CutOffEntry(bytes, "cut.txt");
    return bytes;
}

struct Verdict {
    int index;
    bool good;
    std::string failure;
    bool operator==(const Verdict&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Verdict& v)
{
    return os << "{" << v.index << ", " << v.good << ", \"" << v.failure << "\"}";
}

TEST_F(ExtractFixture, TestEntriesIsOneRunWithAVerdictForEachEntry)
{
    Open(MixedArchive());
    zip.ReadDirectory();
    zip.Password = "pw";
    zip.DoAll = true;
    zip.RecreateDirs = false;  // a test takes folders all the same
    RecordEvents();
    std::vector<Verdict> verdicts;
    auto record = [&](int index, bool good, const std::string& failure) {
        verdicts.push_back({index, good, failure});
    };
    EXPECT_EQ(zip.TestEntries(record), 4);
    const std::vector<Verdict> expected = {{0, true, ""},
                                           {1, false, ""},
                                           {2, true, ""},
                                           {3, true, ""},
                                           {4, true, ""},
                                           {5, false, "Premature end of file reached"}};
    EXPECT_EQ(verdicts, expected);
    EXPECT_EQ(Count("complete"), 1);
    EXPECT_EQ(Count("badcrc"), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(zip.RecreateDirs);
    EXPECT_EQ(zip.DestDir(), out);
    EXPECT_FALSE(zip.Busy());

    // The verdicts are kept: neither a second test of all nor a single test reads an
    // entry again. (What ended a test is told once, when it happens.)
    events.clear();
    verdicts.clear();
    EXPECT_EQ(zip.TestEntries(record), 4);
    std::vector<Verdict> kept = expected;
    kept[5].failure.clear();
    EXPECT_EQ(verdicts, kept);
    EXPECT_EQ(Count("start"), 0);
    std::filesystem::remove(archive);
    EXPECT_FALSE(zip.TestEntry(5));
    EXPECT_TRUE(zip.TestEntry(4));
}

// A test of the selection or of FilesList takes only those entries.
TEST_F(ExtractFixture, TestEntriesTakesWhatExtractWouldTake)
{
    Open(MixedArchive());
    zip.ReadDirectory();
    std::vector<int> tested;
    auto record = [&](int index, bool, const std::string&) { tested.push_back(index); };
    zip.SetEntrySelected(1, true);
    zip.SetEntrySelected(4, true);
    EXPECT_EQ(zip.TestEntries(record), 1);
    EXPECT_EQ(tested, (std::vector<int>{1, 4}));
    EXPECT_EQ(zip.SelectedCount(), 0);

    tested.clear();
    zip.FilesList = {"*.TXT"};  // no password: secret.txt fails
    EXPECT_EQ(zip.TestEntries(record), 2);  // good.txt, empty.txt (bad.txt failed before)
    EXPECT_EQ(tested, (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_TRUE(zip.FilesList.empty());
}

// A cancel ends the run: entries tested before it keep their verdict, the entry in
// progress and the ones after it have none and are tested by the next run.
TEST_F(ExtractFixture, CancelledTestOfAllKeepsOnlyFinishedVerdicts)
{
    ExtractArchive a;
    a.Add(Entry("one.txt", "1", 0));
    a.Add(Entry("two.txt", MixedBytes(100000, 3), 0));
    a.Add(Entry("three.txt", "3", 0));
    Open(a.Finish());
    zip.ReadDirectory();
    zip.DoAll = true;
    zip.OnFilePercentDone = [](TVOZEvOvo& sender, int) { sender.Cancel(); };
    std::vector<int> tested;
    auto record = [&](int index, bool, const std::string&) { tested.push_back(index); };
    EXPECT_THROW(zip.TestEntries(record), EUserCanceled);
    EXPECT_EQ(tested, (std::vector<int>{0}));
    EXPECT_FALSE(zip.Busy());

    zip.OnFilePercentDone = nullptr;
    RecordEvents();
    tested.clear();
    zip.DoAll = true;
    EXPECT_EQ(zip.TestEntries(record), 3);
    EXPECT_EQ(tested, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Count("start"), 2);  // one.txt kept its verdict
}

// Entries without data give the decoders no occasion to look for a cancel request: the
// run looks between entries, so a run of many empty entries can be stopped too.
TEST_F(ExtractFixture, CancelIsHonouredBetweenEntriesWithoutData)
{
    ExtractArchive a;
    for (int i = 0; i < 50; ++i)
        a.Add(Entry("empty" + std::to_string(i), "", 0));
    Open(a.Finish());
    zip.ReadDirectory();
    zip.DoAll = true;
    int turns = 0;
    zip.UserInterface.ProcessMessages = [&] {
        ++turns;
        zip.Cancel();
    };
    RecordEvents();
    EXPECT_THROW(zip.Extract(), EUserCanceled);
    EXPECT_GE(turns, 1);
    EXPECT_EQ(Count("start"), 0);
    EXPECT_THROW(zip.TestEntries({}), EUserCanceled);
    EXPECT_EQ(Count("start"), 0);
    EXPECT_EQ(zip.EntryCount(), 50);
}

}  // namespace

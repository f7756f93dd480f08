// Testing and extracting with workers that decode entries ahead: files are written,
// questions asked and events raised in entry order on the caller's thread, exactly as
// with one worker, whatever the entries hold (damaged data, a wrong CRC, stored data,
// an entry too large to be decoded ahead).

#include <gtest/gtest.h>

#include <zlib.h>

#include <thread>

#include "RawZip.h"
#include "TestSupport.h"
#include "base/ZipExceptions.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

namespace {

std::string RawDeflate(const std::string& data)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Thirty entries of many sizes, deflated or stored, a folder, one with damaged data,
// one with a wrong CRC, one whose data decodes longer than stated, and one of 9 MB
// (decoded by the run itself).
std::vector<RawEntry> Entries()
{
    std::vector<RawEntry> entries;
    entries.push_back({"dir/", 0, 0, "", "", "", {}});
    for (unsigned i = 0; i < 30; ++i) {
        const std::string data = MixedBytes((i * 4099u) % 90000 + 1, i);
        const bool stored = i % 7 == 3;
        entries.push_back({"dir/f" + std::to_string(i) + ".txt", static_cast<uint16_t>(stored ? 0 : 8), 0,
                           stored ? data : RawDeflate(data), data, "", {}});
    }
    entries[5].packed[entries[5].packed.size() / 2] ^= 0x55;
    entries[9].crc = 0x12345678u;
    entries[12].data.resize(entries[12].data.size() / 2);  // the headers say half of what it decodes to
    const std::string large = MixedBytes(9u << 20, 99);
    entries.insert(entries.begin() + 20, RawEntry{"large.bin", 8, 0, RawDeflate(large), large, "", {}});
    return entries;
}

// The logs are equal; otherwise the first line where they part is shown.
void ExpectSameLog(const std::vector<std::string>& one, const std::vector<std::string>& two)
{
    const size_t common = std::min(one.size(), two.size());
    size_t at = 0;
    while (at < common && one[at] == two[at])
        ++at;
    EXPECT_TRUE(at == one.size() && at == two.size())
        << "line " << at << ": \"" << (at < one.size() ? one[at] : "(end)") << "\" against \""
        << (at < two.size() ? two[at] : "(end)") << "\"";
}

class ParallelExtract : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive = dir / "a.zip";
        WriteFile(archive, BuildZip(Entries()));
    }

    // Connects every event and hook to the log; each must come on this thread.
    void Connect(TVOZEvOvo& zip, std::vector<std::string>& log)
    {
        const auto here = [this, &log](const std::string& line) {
            if (std::this_thread::get_id() != caller)
                ++foreignThread;
            log.push_back(line);
        };
        zip.OnStartUnZipInfo = [here](TVOZEvOvo&, int n, int64_t bytes, bool&) {
            here("info " + std::to_string(n) + " " + std::to_string(bytes));
        };
        // Names without the destination, which differs between the runs.
        zip.OnStartUnZip = [here](TVOZEvOvo&, int index, std::string& name, bool&) {
            here("start " + std::to_string(index) + " " + name.substr(name.find_last_of('/') + 1));
        };
        zip.OnFilePercentDone = [here](TVOZEvOvo&, int p) { here("file " + std::to_string(p)); };
        zip.OnTotalPercentDone = [here](TVOZEvOvo&, int p) { here("total " + std::to_string(p)); };
        zip.OnEndUnZip = [here](TVOZEvOvo&, int index, const std::string&) { here("end " + std::to_string(index)); };
        zip.OnBadCRC = [here](TVOZEvOvo&, uint32_t calc, uint32_t stored, int index) {
            here("bad " + std::to_string(index) + " " + std::to_string(calc) + " " + std::to_string(stored));
        };
        zip.OnSkippingFile = [here](TVOZEvOvo&, TSkipReason reason, const std::string& name, int index, bool&) {
            here("skip " + std::to_string(reason) + " " + std::to_string(index) + " " +
                 name.substr(name.find_last_of('/') + 1));
        };
        zip.OnUnZipComplete = [here](TVOZEvOvo&, int n) { here("complete " + std::to_string(n)); };
        zip.UserInterface.ProcessMessages = [here] { here(""); };
        // Consecutive turns of the user interface count as one: how often it gets a
        // turn is no event.
        zip.UserInterface.MessageBox = [this, here](const std::string& caption, const std::string& text,
                                                    TMessageButtons, TMessageIcon) {
            here("ask " + caption + ": " + text);
            const bool yes = answers++ % 2 == 0;
            return yes ? TMessageResult::Yes : TMessageResult::No;
        };
    }

    static std::vector<std::string> WithoutTurns(std::vector<std::string> log)
    {
        log.erase(std::remove(log.begin(), log.end(), std::string()), log.end());
        return log;
    }

    std::vector<std::string> ExtractLog(unsigned workers, const std::string& dest, TUZOverwriteMode mode)
    {
        std::vector<std::string> log;
        TVOZEvOvo zip;
        zip.Workers = workers;
        zip.SetZipName(archive);
        zip.SetDestDir(dest);
        zip.DoAll = true;
        zip.RecreateDirs = true;
        zip.OverwriteMode = mode;
        answers = 0;
        Connect(zip, log);
        log.push_back("extracted " + std::to_string(zip.Extract()));
        return WithoutTurns(log);
    }

    std::vector<std::string> TestLog(unsigned workers)
    {
        std::vector<std::string> log;
        TVOZEvOvo zip;
        zip.Workers = workers;
        zip.SetZipName(archive);
        zip.ReadDirectory();
        Connect(zip, log);
        for (int i = 0; i < zip.EntryCount(); ++i)
            zip.SetEntrySelected(i, true);
        zip.TestEntries([&](int index, bool good, const std::string& failure) {
            log.push_back("tested " + std::to_string(index) + " " + (good ? "good" : "failed " + failure));
        });
        return WithoutTurns(log);
    }

    TempDir dir;
    std::string archive;
    std::thread::id caller = std::this_thread::get_id();
    int foreignThread = 0;
    int answers = 0;
};

TEST_F(ParallelExtract, TestRaisesTheSameEventsAndVerdictsWithTwoWorkers)
{
    const auto one = TestLog(1);
    const auto two = TestLog(2);
    ExpectSameLog(one, two);
    EXPECT_EQ(foreignThread, 0);
    // Three entries fail: the damaged one, the wrong CRC, the one that decodes longer.
    EXPECT_EQ(std::count_if(two.begin(), two.end(), [](const std::string& s) { return s.find(" failed") != std::string::npos; }),
              3);
    EXPECT_EQ(std::count_if(two.begin(), two.end(), [](const std::string& s) { return s.find(" good") != std::string::npos; }),
              static_cast<long>(Entries().size()) - 3);
}

TEST_F(ParallelExtract, ExtractRaisesTheSameEventsAndWritesTheSameFilesWithTwoWorkers)
{
    const auto one = ExtractLog(1, dir / "one", Always);
    const auto two = ExtractLog(2, dir / "two", Always);
    ExpectSameLog(one, two);
    EXPECT_EQ(foreignThread, 0);
    const auto entries = Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        if (e.name.back() == '/')
            continue;
        const bool bad = e.name == "dir/f4.txt" || e.name == "dir/f8.txt" || e.name == "dir/f11.txt";
        EXPECT_EQ(std::filesystem::exists(dir / ("two/" + e.name)), !bad) << e.name;
        if (!bad) {
            const auto bytes = ReadFile(dir / ("two/" + e.name));
            EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == e.data) << e.name;
        }
    }
}

// Every file exists: the questions come one by one in entry order, answered yes and
// no in turn, and the files answered yes are replaced, the others kept.
TEST_F(ParallelExtract, OverwriteQuestionsComeInEntryOrderWithTwoWorkers)
{
    const auto entries = Entries();
    for (const unsigned workers : {1u, 2u}) {
        const std::string dest = dir / ("w" + std::to_string(workers));
        std::filesystem::create_directories(dest + "/dir");
        for (const RawEntry& e : entries)
            if (e.name.back() != '/')
                WriteFile(dest + "/" + e.name, "old " + e.name);
    }
    const auto one = ExtractLog(1, dir / "w1", Prompt);
    const auto two = ExtractLog(2, dir / "w2", Prompt);
    ExpectSameLog(one, two);
    EXPECT_EQ(foreignThread, 0);
    std::vector<std::string> asked;
    for (const std::string& line : two)
        if (line.rfind("ask ", 0) == 0)
            asked.push_back(line);
    std::vector<std::string> expected;
    for (const RawEntry& e : entries)
        if (e.name.back() != '/')
            expected.push_back("ask File Exists Alert: Replace existing file " +
                               e.name.substr(e.name.find_last_of('/') + 1) + "?");
    EXPECT_EQ(asked, expected);
    int question = 0;
    for (const RawEntry& e : entries) {
        if (e.name.back() == '/')
            continue;
        const bool replaced = question++ % 2 == 0;
        const bool bad = e.name == "dir/f4.txt" || e.name == "dir/f8.txt" || e.name == "dir/f11.txt";
        const std::string path = dir / ("w2/" + e.name);
        if (!replaced) {
            const auto bytes = ReadFile(path);
            EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == "old " + e.name) << e.name;
        } else if (bad) {
            EXPECT_FALSE(std::filesystem::exists(path)) << e.name;
        } else {
            const auto bytes = ReadFile(path);
            EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == e.data) << e.name;
        }
    }
}

// A cancel asked for when an entry starts ends the run on the caller's thread before
// any of that entry's data is written, as with one worker.
TEST_F(ParallelExtract, CancelAtAnEntrysStartEndsTheRunThere)
{
    std::vector<std::vector<std::string>> logs;
    for (const unsigned workers : {1u, 2u}) {
        std::vector<std::string> log;
        TVOZEvOvo zip;
        zip.Workers = workers;
        zip.SetZipName(archive);
        zip.SetDestDir(dir / ("c" + std::to_string(workers)));
        zip.DoAll = true;
        zip.RecreateDirs = true;
        zip.OverwriteMode = Always;
        Connect(zip, log);
        int starts = 0;
        zip.OnStartUnZip = [&](TVOZEvOvo& sender, int index, std::string&, bool&) {
            log.push_back("start " + std::to_string(index));
            if (++starts == 7)
                sender.Cancel();
        };
        EXPECT_THROW(zip.Extract(), EUserCanceled);
        logs.push_back(WithoutTurns(log));
    }
    ExpectSameLog(logs[0], logs[1]);
    EXPECT_EQ(logs[1].back(), "complete 6");
}

// A damaged record whose two sizes wrap around when added (a Zip64 compressed size of
// 2^64 - 8 beside 16 bytes) is not decoded ahead: the run meets it and fails that
// entry exactly as with one worker, and the entries around it are tested as usual.
TEST(ParallelExtractSizes, SizesThatWrapWhenAddedFailTheEntryAsWithOneWorker)
{
    std::string sizes;
    for (const uint64_t value : {uint64_t{16}, ~uint64_t{0} - 7}) {
        for (int byte = 0; byte < 8; ++byte)
            sizes += static_cast<char>((value >> (8 * byte)) & 0xFF);
    }
    const std::string data = "0123456789abcdef";
    std::string zip = BuildZip({{"a.txt", 0, 0, "first", "first", "", {}},
                                {"wrap.bin", 0, 0, data, data, ExtraBlock(0x0001, sizes), {}},
                                {"b.txt", 0, 0, "last", "last", "", {}}});
    // The central record of wrap.bin says its sizes are in the Zip64 block.
    size_t at = zip.find("PK\x01\x02");
    while (at != std::string::npos && zip.compare(at + 46, 8, "wrap.bin") != 0)
        at = zip.find("PK\x01\x02", at + 4);
    ASSERT_NE(at, std::string::npos);
    zip.replace(at + 20, 8, std::string(8, '\xFF'));
    TempDir dir;
    WriteFile(dir / "wrap.zip", zip);

    std::vector<std::string> verdicts[2];
    for (const unsigned workers : {1u, 2u}) {
        TVOZEvOvo reader;
        reader.Workers = workers;
        reader.SetZipName(dir / "wrap.zip");
        reader.DoAll = true;
        auto& out = verdicts[workers - 1];
        EXPECT_NO_THROW(reader.TestEntries([&](int index, bool good, const std::string&) {
            out.push_back(reader.EntryName(index) + (good ? " good" : " failed"));
        })) << workers << " workers";
    }
    EXPECT_EQ(verdicts[0], std::vector<std::string>({"a.txt good", "wrap.bin failed", "b.txt good"}));
    EXPECT_EQ(verdicts[1], verdicts[0]);
}

}  // namespace

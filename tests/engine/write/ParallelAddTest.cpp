// Adding on several workers: the archive holds the same bytes as with one, and a
// handler sees the same events in the same order (also with encryption, and with a
// handler that skips or changes entries as they come).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "VUDEvuTestSupport.h"
#include "base/ZipExceptions.h"

using namespace quiba;
using namespace quiba::test;

namespace {

// Files of many sizes in a few folders: empty, tiny, larger than the compressor's
// window, text-like and noisy. (No link: listing a folder reads its links, which moves
// their access time, so two runs in different seconds record different times.)
TFileSet ManyFiles()
{
    TFileSet files;
    for (unsigned i = 0; i < 40; ++i) {
        const size_t size = (i * 7919u) % 5000 + (i % 5 == 0 ? 150000 : 0) + (i % 13 == 0 ? 0 : 1);
        files["d" + std::to_string(i % 4) + "/f" + std::to_string(i) + (i % 3 ? ".txt" : ".jpg")] =
            i % 9 == 0 ? std::string() : MixedBytes(size, i);
    }
    return files;
}

// Every file and folder below root gets the same fixed times (access = change time in
// the past, so that reading a file would move its access time on), as before a run.
void StampTree(const std::filesystem::path& root)
{
    const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        ::utimensat(AT_FDCWD, e.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    ::utimensat(AT_FDCWD, root.c_str(), times, 0);
}

class ParallelAddTest : public ::testing::Test {
public:
    void SetUp() override
    {
        src = dir.Path() / "src";
        MakeFiles(src, ManyFiles());
    }

    // Adds the folder with the given number of workers and returns the archive's bytes.
    std::vector<uint8_t> Add(unsigned workers, const std::string& name, const std::function<void(TVUDEvu&)>& setup = {})
    {
        StampTree(src);
        const std::string archive = dir / name;
        TVUDEvu zip;
        zip.Workers = workers;
        zip.SetZipName(archive);
        zip.SetRootDir(src.string());
        zip.SetRelativePaths(true);
        zip.AddDirEntriesOnRecurse = true;
        zip.FilesList = {src.string() + "/*.*"};
        if (setup)
            setup(zip);
        zip.ZipFiles();
        return ReadFile(archive);
    }

    TempDir dir;
    std::filesystem::path src;
};

struct SameBytesRow {
    const char* label;
    int level;
    std::vector<std::string> noCompress;
};

class ParallelAddSameBytes : public ParallelAddTest, public ::testing::WithParamInterface<SameBytesRow> {};

// The folder added with one worker and with four gives the same archive byte for
// byte (the four run first: their reading must not change what the archive records
// of the files, such as the access time), and the peers accept it.
TEST_P(ParallelAddSameBytes, OneAndFourWorkersWriteTheSameArchive)
{
    const SameBytesRow& row = GetParam();
    const auto setup = [&](TVUDEvu& zip) {
        zip.PackLevel = row.level;
        zip.NoCompressList = row.noCompress;
    };
    const std::vector<uint8_t> four = Add(4, "four.zip", setup);
    const std::vector<uint8_t> one = Add(1, "one.zip", setup);
    ASSERT_GT(one.size(), 1000u);
    EXPECT_TRUE(one == four) << "sizes " << one.size() << " and " << four.size();
    if (HasTool("unzip")) {
        const auto r = RunCommand("unzip -tq " + Quote(dir / "four.zip"));
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    const auto contents = ReadWithEngine(dir / "four.zip");
    for (const auto& [name, data] : ManyFiles()) {
        std::string stored = name;
        std::replace(stored.begin(), stored.end(), '/', '\\');
        ASSERT_TRUE(contents.count(stored)) << stored;
        EXPECT_EQ(contents.at(stored), data) << stored;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ParallelAddSameBytes,
                         ::testing::Values(SameBytesRow{"level1", 1, {}}, SameBytesRow{"level6", 6, {}},
                                           SameBytesRow{"level9", 9, {}},
                                           SameBytesRow{"level6_jpg_stored", 6, {"*.jpg"}}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Events ----------------------------------------------------------------------------

struct EventsRow {
    const char* label;
    std::string password;
    TEncryption encryption;
    bool skipSome;       // OnStartZip skips every file whose name holds a 3
    bool storeSome;      // OnStartZip renames some files to .jpg, which are stored
    bool handlerCipher;  // OnEncrypt does the encryption
};

class ParallelAddEvents : public ParallelAddTest, public ::testing::WithParamInterface<EventsRow> {};

// Every event a handler can see while adding, as text, in order.
std::vector<std::string> EventLog(ParallelAddTest& test, unsigned workers, const EventsRow& row,
                                  std::vector<uint8_t>& archive)
{
    std::vector<std::string> log;
    archive = test.Add(workers, "events" + std::to_string(workers) + ".zip", [&](TVUDEvu& zip) {
        zip.Password = row.password;
        zip.Encryption = row.encryption;
        zip.NoCompressList = {"*.jpg"};
        zip.OnStartZipInfo = [&](TVUDEvu&, int n, int64_t bytes, TEndCentral&, bool&) {
            log.push_back("info " + std::to_string(n) + " " + std::to_string(bytes));
        };
        zip.OnStartZip = [&](TVUDEvu&, const std::string& name, TZipHeaderInfo& entry, bool& skip) {
            log.push_back("start " + name);
            skip = row.skipSome && entry.FileName().find('3') != std::string::npos;
            if (row.storeSome && entry.FileName().find('2') != std::string::npos)
                entry.SetFileName(entry.FileName() + ".jpg");
        };
        zip.OnFilePercentDone = [&](TVOZEvOvo&, int p) { log.push_back("file " + std::to_string(p)); };
        zip.OnTotalPercentDone = [&](TVOZEvOvo&, int p) { log.push_back("total " + std::to_string(p)); };
        zip.OnEndZip = [&](TVUDEvu&, const std::string& name, uint64_t size, uint64_t packed, uint64_t at) {
            // With a password the packed size holds the random header alone, which is
            // the same length every time; the position is then the same too.
            log.push_back("end " + name + " " + std::to_string(size) + " " + std::to_string(packed) + " " +
                          std::to_string(at));
        };
        zip.OnSkippingFile = [&](TVOZEvOvo&, TSkipReason reason, const std::string& name, int, bool&) {
            log.push_back("skipping " + std::to_string(reason) + " " + name);
        };
        if (row.handlerCipher) {
            zip.OnEncrypt = [&](TVUDEvu&, uint8_t* buffer, int length, const std::string&) {
                for (int i = 0; i < length; ++i)
                    buffer[i] ^= 0x5A;
                log.push_back("encrypt " + std::to_string(length));
            };
        }
    });
    return log;
}

TEST_P(ParallelAddEvents, TwoWorkersRaiseTheSameEventsInTheSameOrder)
{
    const EventsRow& row = GetParam();
    std::vector<uint8_t> oneArchive, twoArchive;
    const auto one = EventLog(*this, 1, row, oneArchive);
    const auto two = EventLog(*this, 2, row, twoArchive);
    ASSERT_GT(one.size(), 80u);
    EXPECT_EQ(one, two);
    // The archives differ at most in the random bytes of encryption headers: the same
    // size, and without a password the same bytes.
    EXPECT_EQ(oneArchive.size(), twoArchive.size());
    if (row.password.empty()) {
        EXPECT_TRUE(oneArchive == twoArchive);
    }
    if (!row.handlerCipher) {
        const auto contents = ReadWithEngine(dir / "events2.zip", row.password);
        size_t files = 0;
        for (const auto& [name, data] : ManyFiles()) {
            std::string stored = name;
            std::replace(stored.begin(), stored.end(), '/', '\\');
            if (row.storeSome && std::filesystem::path(name).filename().string().find('2') != std::string::npos)
                stored += ".jpg";
            if (row.skipSome && std::filesystem::path(name).filename().string().find('3') != std::string::npos) {
                EXPECT_FALSE(contents.count(stored)) << stored;
                continue;
            }
            ASSERT_TRUE(contents.count(stored)) << stored;
            EXPECT_EQ(contents.at(stored), data) << stored;
            ++files;
        }
        EXPECT_GT(files, 20u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, ParallelAddEvents,
    ::testing::Values(EventsRow{"plain", "", TEncryption::Traditional, false, false, false},
                      EventsRow{"skipping_and_storing", "", TEncryption::Traditional, true, true, false},
                      EventsRow{"traditional", "pw", TEncryption::Traditional, false, false, false},
                      EventsRow{"aes", "pw", TEncryption::Aes256, true, false, false},
                      EventsRow{"encrypt_handler", "pw", TEncryption::Traditional, false, false, true}),
    [](const auto& info) { return std::string(info.param.label); });

// A file that vanishes, or becomes a pipe, after the list was made (maybe after a
// worker read it, maybe before) is met by the writing thread as with one worker: the
// same events, the others added, and no worker waits for the pipe's writer.
TEST_F(ParallelAddTest, VanishedFileAndPipeAreToldAsWithOneWorker)
{
    std::vector<std::vector<std::string>> logs;
    for (const unsigned workers : {1u, 2u}) {
        std::vector<std::string> log;
        bool changed = false;
        Add(workers, "w" + std::to_string(workers) + ".zip", [&](TVUDEvu& zip) {
            zip.OnEndZip = [&](TVUDEvu&, const std::string& name, uint64_t, uint64_t, uint64_t) {
                log.push_back("end " + name);
                if (changed)
                    return;
                changed = true;
                std::filesystem::remove(src / "d3" / "f11.txt");
                std::filesystem::remove(src / "d3" / "f7.txt");
                ASSERT_EQ(::mkfifo((src / "d3" / "f7.txt").c_str(), 0644), 0);
            };
            zip.OnSkippingFile = [&](TVOZEvOvo&, TSkipReason reason, const std::string& name, int, bool&) {
                log.push_back("skipping " + std::to_string(reason) + " " + name);
            };
        });
        std::filesystem::remove(src / "d3" / "f7.txt");
        MakeFiles(src, {{"d3/f7.txt", ManyFiles().at("d3/f7.txt")}, {"d3/f11.txt", ManyFiles().at("d3/f11.txt")}});
        logs.push_back(log);
    }
    EXPECT_EQ(logs[0], logs[1]);
    const std::string pipe = "skipping " + std::to_string(skipOpenError) + " " + (src / "d3" / "f7.txt").string();
    EXPECT_NE(std::find(logs[1].begin(), logs[1].end(), pipe), logs[1].end());
    EXPECT_EQ(std::count_if(logs[1].begin(), logs[1].end(), [](const std::string& s) { return s.rfind("end", 0) == 0; }),
              static_cast<long>(ManyFiles().size()) - 2 + 4 /* folders */);
}

}  // namespace

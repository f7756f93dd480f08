// Archives past the classic limits, both ways: a 5 GiB (sparse) file beside a small one,
// and 70,000 small entries, written by the engine and tested and extracted by unzip, 7z
// and Python, and written by zip, 7z and Python and read by the engine bit for bit.
// Each case writes gigabytes in the temporary folder (deleted at the end): these tests
// carry the label "large" and stay out of the sanitizer build.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "LargeArchives.h"
#include "VUDEvuTestSupport.h"

using namespace quiba;
using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kBigSize = 5ull << 30;
constexpr int kManyEntries = 70000;
const std::string kSmallData = "a small file beside a very large one\n";

// The contents of entry i of the many-entries folder.
std::string ManyData(int i)
{
    return "entry " + std::to_string(i) + (i % 3 == 0 ? std::string(i % 500, 'x') : std::string()) + "\n";
}

std::string ManyName(int i)
{
    return "d" + std::to_string(i / 1000) + "/f" + std::to_string(i) + ".txt";
}

void MakeManyFiles(const fs::path& root)
{
    for (int i = 0; i < kManyEntries; ++i) {
        const fs::path path = root / ManyName(i);
        if (i % 1000 == 0)
            fs::create_directories(path.parent_path());
        WriteFile(path.string(), ManyData(i));
    }
}

void MakeBigFiles(const fs::path& root)
{
    fs::create_directories(root);
    WriteFile((root / "small.txt").string(), kSmallData);
    {
        std::ofstream big(root / "big.img", std::ios::binary);
        big << "start of a disk image";
    }
    fs::resize_file(root / "big.img", kBigSize);  // sparse: zeros that take no room
}

void AddFolder(const std::string& archive, const fs::path& root, int level)
{
    TVUDEvu zip;
    zip.SetZipName(archive);
    zip.PackLevel = level;
    zip.SetRootDir(root.string());
    zip.Recurse = true;
    zip.SetStorePaths(true);
    zip.SetRelativePaths(true);
    zip.FilesList = {root.string() + "/*.*"};
    zip.ZipFiles();
}

// A Python check of an archive: every entry tested, and the sizes and the start of each
// entry's data printed, or (many) every entry's data compared with ManyData.
std::string PythonCheck(const std::string& archive, bool many)
{
    const std::string script =
        "import sys, zipfile, zlib\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "if sys.argv[2] == 'many':\n"
        "    n = 0\n"
        "    for i in z.infolist():\n"
        "        if i.is_dir(): continue\n"
        "        k = int(i.filename.split('/f')[1][:-4])\n"
        "        want = ('entry %d' % k + ('x' * (k % 500) if k % 3 == 0 else '') + '\\n').encode()\n"
        "        assert z.read(i) == want, i.filename\n"
        "        n += 1\n"
        "    print(n)\n"
        "else:\n"
        "    for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
        "        with z.open(i) as f: head = f.read(21)\n"
        "        print(i.filename, i.file_size, head)\n";
    const auto r = RunCommand("python3 -c " + Quote(script) + " " + Quote(archive) + " " + (many ? "many" : "big"));
    return std::to_string(r.exitCode) + ":" + r.output;
}

const std::string kPythonBig = "0:big.img " + std::to_string(kBigSize) +
                               " b'start of a disk image'\nsmall.txt 37 b'a small file beside a'\n";

// The engine's view of an archive: every entry tested; the small files' bytes as
// extracted (the big one only tested: its 5 GiB are checked by CRC and size).
std::map<std::string, std::string> ReadBack(const std::string& archive, const fs::path& out, bool extractAll)
{
    TVOZEvOvo reader;
    reader.SetZipName(archive);
    reader.ReadDirectory();
    std::map<std::string, std::string> result;
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const std::string name = reader.EntryFullName(i);
        if (name.empty() || name.back() == '\\')
            continue;
        if (!extractAll) {
            EXPECT_TRUE(reader.TestEntry(i)) << name;
        }
        result[name] = reader.EntrySize(i) == kBigSize ? "<big>" : "";
    }
    reader.OverwriteMode = Always;
    reader.RecreateDirs = true;
    reader.DoAll = extractAll;
    reader.FilesList = extractAll ? std::vector<std::string>{} : std::vector<std::string>{"small.txt"};
    reader.SetDestDir(out.string());
    reader.Extract();
    for (auto& [name, data] : result) {
        if (data == "<big>")
            continue;
        std::string native = name;
        for (char& c : native)
            if (c == '\\')
                c = '/';
        const auto bytes = ReadFile((out / native).string());
        data.assign(bytes.begin(), bytes.end());
    }
    fs::remove_all(out);
    return result;
}

std::map<std::string, std::string> ManyExpected()
{
    std::map<std::string, std::string> expected;
    for (int i = 0; i < kManyEntries; ++i) {
        std::string name = ManyName(i);
        for (char& c : name)
            if (c == '/')
                c = '\\';
        expected[name] = ManyData(i);
    }
    return expected;
}

}  // namespace

TEST(Zip64RoundTrip, FiveGiBFileWrittenByUsPassesThePeers)
{
    if (!HavePeers())
        GTEST_SKIP() << "unzip, zip, 7z or python3 missing";
    PreferMemoryTempFolder(kBigSize);
    TempDir dir;
    MakeBigFiles(dir.Path() / "src");
    const std::string archive = dir / "big.zip";
    AddFolder(archive, dir.Path() / "src", 0);

    const auto unzip = RunCommand("unzip -tq " + Quote(archive));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    const auto seven = RunCommand("7z t -bd " + Quote(archive));
    EXPECT_EQ(seven.exitCode, 0) << seven.output;
    EXPECT_EQ(PythonCheck(archive, false), kPythonBig);
    // unzip extracts the small file bit for bit from behind the 5 GiB of the big one.
    const auto small = RunCommand("unzip -p " + Quote(archive) + " small.txt");
    EXPECT_EQ(small.output, kSmallData);
    // Our own reader, too.
    const auto back = ReadBack(archive, dir.Path() / "ours", false);
    EXPECT_EQ(back, (std::map<std::string, std::string>{{"big.img", "<big>"}, {"small.txt", kSmallData}}));
}

TEST(Zip64RoundTrip, FiveGiBFileWrittenByPeersReadsBack)
{
    if (!HavePeers())
        GTEST_SKIP() << "unzip, zip, 7z or python3 missing";
    PreferMemoryTempFolder(kBigSize);
    TempDir dir;
    const fs::path src = dir.Path() / "src";
    MakeBigFiles(src);
    const std::string archive = dir / "peer.zip";
    const std::string python =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
        "    z.write('big.img')\n"
        "    z.write('small.txt')\n";
    const std::map<std::string, std::string> writers = {
        {"zip", "zip -q -0 " + Quote(archive) + " big.img small.txt"},
        {"7z", "7z a -tzip -mx0 -bd " + Quote(archive) + " big.img small.txt"},
        {"python", "python3 -c " + Quote(python) + " " + Quote(archive)},
    };
    for (const auto& [tool, command] : writers) {
        SCOPED_TRACE(tool);
        fs::remove(archive);
        const auto made = RunCommand("cd " + Quote(src.string()) + " && " + command);
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const auto back = ReadBack(archive, dir.Path() / "ours", false);
        EXPECT_EQ(back, (std::map<std::string, std::string>{{"big.img", "<big>"}, {"small.txt", kSmallData}}));
    }
}

TEST(Zip64RoundTrip, SeventyThousandEntriesBothWays)
{
    if (!HavePeers())
        GTEST_SKIP() << "unzip, zip, 7z or python3 missing";
    PreferMemoryTempFolder(kBigSize);
    TempDir dir;
    const fs::path src = dir.Path() / "src";
    MakeManyFiles(src);
    const auto expected = ManyExpected();

    const std::string ours = dir / "ours.zip";
    AddFolder(ours, src, 6);
    const auto unzip = RunCommand("unzip -tq " + Quote(ours));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output.substr(0, 2000);
    const auto seven = RunCommand("7z t -bd " + Quote(ours));
    EXPECT_EQ(seven.exitCode, 0) << seven.output.substr(0, 2000);
    EXPECT_EQ(PythonCheck(ours, true), "0:" + std::to_string(kManyEntries) + "\n");
    fs::remove(ours);

    const std::string peer = dir / "peer.zip";
    const std::string python =
        "import os, sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for d in sorted(os.listdir('.')):\n"
        "        for f in sorted(os.listdir(d)):\n"
        "            z.write(d + '/' + f)\n";
    const std::map<std::string, std::string> writers = {
        {"zip", "zip -q -r -D " + Quote(peer) + " ."},
        {"7z", "7z a -tzip -bd " + Quote(peer) + " ."},
        {"python", "python3 -c " + Quote(python) + " " + Quote(peer)},
    };
    for (const auto& [tool, command] : writers) {
        SCOPED_TRACE(tool);
        fs::remove(peer);
        const auto made = RunCommand("cd " + Quote(src.string()) + " && " + command);
        ASSERT_EQ(made.exitCode, 0) << made.output.substr(0, 2000);
        EXPECT_EQ(ReadBack(peer, dir.Path() / "ours", true), expected);
    }
}

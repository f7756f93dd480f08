// Names, modes, times and links across the peers, each way: a tree of files named in
// French, Greek, Russian, Japanese and with an emoji, an executable script, a link
// inside and a link outside the destination, all with modification times on an odd
// second. Archives we write are extracted by unzip, 7z and bsdtar (and listed by
// Python's zipfile, which restores neither modes, times nor links); archives each peer
// writes are extracted by our engine.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "TestSupport.h"
#include "write/VUDEvu.h"

using namespace quiba;
using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kModified = 1700000001;  // odd: MS-DOS times cannot hold it
const char* const kInsideTarget = "caf\u00E9.txt";
const char* const kOutsideTarget = "../../outside.txt";

const std::map<std::string, std::string>& TreeFiles()
{
    static const std::map<std::string, std::string> files = {
        {"caf\u00E9.txt", "French\n"},
        {"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC.txt", "Greek\n"},
        {"\u041F\u0440\u0438\u0432\u0435\u0442.txt", "Russian\n"},
        {"\u65E5\u672C\u8A9E.txt", "Japanese\n"},
        {"emoji \U0001F600.txt", "emoji\n"},
        {"run.sh", "#!/bin/sh\necho hello\n"},
    };
    return files;
}

void SetTime(const fs::path& path, int64_t seconds)
{
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_sec = static_cast<time_t>(seconds);
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void MakeTree(const fs::path& src)
{
    fs::create_directories(src);
    for (const auto& [name, data] : TreeFiles()) {
        WriteFile((src / name).string(), data);
        fs::permissions(src / name, name == "run.sh" ? fs::perms(0755) : fs::perms(0644));
        SetTime(src / name, kModified);
    }
    fs::create_symlink(kInsideTarget, src / "link-in");
    fs::create_symlink(kOutsideTarget, src / "link-out");
}

int64_t ModifiedSeconds(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return static_cast<int64_t>(st.st_mtime);
}

struct Expectations {
    bool modes = true;        // the script comes out executable
    int64_t timeSlack = 0;    // seconds the modification time may differ by
    bool links = true;        // link-in comes out as a link
};

// Every file of the tree with its bytes; the script's mode, the time; the inside link.
void CheckTree(const fs::path& dest, const Expectations& expect, const std::string& label)
{
    SCOPED_TRACE(label);
    for (const auto& [name, data] : TreeFiles()) {
        const fs::path path = dest / name;
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << name;
        const auto bytes = ReadFile(path.string());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data) << name;
        EXPECT_LE(std::llabs(ModifiedSeconds(path) - kModified), expect.timeSlack) << name;
    }
    if (expect.modes) {
        EXPECT_EQ(static_cast<unsigned>(fs::status(dest / "run.sh").permissions() & fs::perms::all), 0755u);
    }
    if (expect.links) {
        ASSERT_TRUE(fs::is_symlink(dest / "link-in"));
        EXPECT_EQ(fs::read_symlink(dest / "link-in").string(), kInsideTarget);
    }
}

bool HavePeers()
{
    for (const char* tool : {"unzip", "zip", "7z", "bsdtar", "python3"})
        if (!HasTool(tool))
            return false;
    return true;
}

void AddWithEngine(const fs::path& src, const std::string& archive)
{
    TVUDEvu zip;
    zip.SetZipName(archive);
    zip.SetRootDir(src.string());
    zip.Recurse = true;
    zip.SetStorePaths(true);
    zip.SetRelativePaths(true);
    zip.FilesList = {src.string() + "/*.*"};
    zip.ZipFiles();
}

// Extracts every entry below dest; returns the links told as leading outside it
// ("name -> target").
std::vector<std::string> ExtractWithEngine(const std::string& archive, const fs::path& dest)
{
    TVOZEvOvo reader;
    reader.SetZipName(archive);
    reader.SetDestDir(dest.string());
    reader.DoAll = true;
    reader.RecreateDirs = true;
    reader.OverwriteMode = Always;
    std::vector<std::string> unsafe;
    reader.OnUnsafeLink = [&](TVOZEvOvo&, int, const std::string& fileName, const std::string& target) {
        unsafe.push_back(fs::path(fileName).filename().string() + " -> " + target);
    };
    reader.ReadDirectory();
    reader.Extract();
    return unsafe;
}

struct PeerRow {
    const char* peer;
    const char* command;  // %a the archive, %d the destination (or the source folder)
    Expectations expect;
    // A peer that refuses the outside link itself says so and ends with exit code 2.
    const char* refusal = nullptr;
};

std::ostream& operator<<(std::ostream& os, const PeerRow& row)
{
    return os << row.peer;
}

// The peers turn names into the locale's characters: a UTF-8 one, whatever the caller has.
std::string Fill(std::string command, const std::string& archive, const std::string& dir)
{
    command = "LC_ALL=C.UTF-8 " + command;
    for (size_t at; (at = command.find("%a")) != std::string::npos;)
        command.replace(at, 2, Quote(archive));
    for (size_t at; (at = command.find("%d")) != std::string::npos;)
        command.replace(at, 2, Quote(dir));
    return command;
}

class PeersExtractOurs : public ::testing::TestWithParam<PeerRow> {};

TEST_P(PeersExtractOurs, NamesModesTimesAndLinksArrive)
{
    if (!HavePeers())
        GTEST_SKIP() << "a peer tool is missing";
    const PeerRow& row = GetParam();
    TempDir dir;
    MakeTree(dir.Path() / "src");
    const std::string archive = dir / "ours.zip";
    AddWithEngine(dir.Path() / "src", archive);
    const fs::path dest = dir.Path() / "out" / "dest";
    fs::create_directories(dest);
    const CommandResult run = RunCommand(Fill(row.command, archive, dest.string()));
    if (row.refusal) {
        ASSERT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(row.refusal), std::string::npos) << run.output;
    } else {
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    CheckTree(dest, row.expect, row.peer);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeersExtractOurs,
                         ::testing::Values(PeerRow{"unzip", "unzip -q -o %a -d %d", {}},
                                           PeerRow{"7z", "7z x -y -o%d %a", {},
                                                   "Dangerous link path was ignored : link-out : ../../outside.txt"},
                                           PeerRow{"bsdtar", "bsdtar -xf %a -C %d", {}}),
                         [](const auto& info) { return std::string(info.param.peer); });

// Python's zipfile restores neither modes nor times nor links: what it reads of our
// entries is checked instead (names, host, mode bits, the link's data).
TEST(PeersExtractOurs, PythonReadsNamesModesAndLinkEntries)
{
    if (!HavePeers())
        GTEST_SKIP() << "a peer tool is missing";
    TempDir dir;
    MakeTree(dir.Path() / "src");
    const std::string archive = dir / "ours.zip";
    AddWithEngine(dir.Path() / "src", archive);
    const std::string script =
        "import sys, zipfile\n"
        "for i in sorted(zipfile.ZipFile(sys.argv[1]).infolist(), key=lambda i: i.filename):\n"
        "    data = zipfile.ZipFile(sys.argv[1]).read(i).decode()\n"
        "    print(i.filename, i.create_system, oct(i.external_attr >> 16), data if i.filename.startswith('link') "
        "else len(data), sep='|')\n";
    WriteFile(dir / "list.py", script);
    const CommandResult run = RunCommand("python3 " + Quote(dir / "list.py") + " " + Quote(archive));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string expected;
    std::map<std::string, std::string> lines;
    for (const auto& [name, data] : TreeFiles())
        lines[name] = name + "|3|" + (name == "run.sh" ? "0o100755" : "0o100644") + "|" + std::to_string(data.size());
    lines["link-in"] = std::string("link-in|3|0o120777|") + kInsideTarget;
    lines["link-out"] = std::string("link-out|3|0o120777|") + kOutsideTarget;
    for (const auto& [name, line] : lines)
        expected += line + "\n";
    EXPECT_EQ(run.output, expected);
}

class OursExtractPeers : public ::testing::TestWithParam<PeerRow> {};

TEST_P(OursExtractPeers, NamesModesTimesAndLinksArrive)
{
    if (!HavePeers())
        GTEST_SKIP() << "a peer tool is missing";
    const PeerRow& row = GetParam();
    TempDir dir;
    const fs::path src = dir.Path() / "src";
    MakeTree(src);
    WriteFile(dir / "write.py",
              "import os, stat, sys, time, zipfile\n"
              "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
              "    for name in sorted(os.listdir('.')):\n"
              "        if os.path.islink(name):\n"
              "            info = zipfile.ZipInfo(name, time.localtime(os.lstat(name).st_mtime)[:6])\n"
              "            info.create_system = 3\n"
              "            info.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
              "            z.writestr(info, os.readlink(name))\n"
              "        else:\n"
              "            z.write(name)\n");
    const std::string archive = dir / "peer.zip";
    const CommandResult made =
        RunCommand("cd " + Quote(src.string()) + " && " + Fill(row.command, archive, dir.Path().string()));
    ASSERT_EQ(made.exitCode, 0) << made.output;

    const fs::path dest = dir.Path() / "out" / "dest";
    const std::vector<std::string> unsafe = ExtractWithEngine(archive, dest);
    CheckTree(dest, row.expect, row.peer);
    // The outside link is a file holding its target, and was told.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dest / "link-out")));
    const auto text = ReadFile((dest / "link-out").string());
    EXPECT_EQ(std::string(text.begin(), text.end()), kOutsideTarget);
    EXPECT_EQ(unsafe, std::vector<std::string>{std::string("link-out -> ") + kOutsideTarget});
    EXPECT_FALSE(fs::exists(dir.Path() / "outside.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Peers, OursExtractPeers,
    ::testing::Values(PeerRow{"zip", "zip -q -r -y %a .", {}},
                      PeerRow{"7z", "7z a -tzip -snl %a . >/dev/null", {}},
                      PeerRow{"bsdtar", "bsdtar --format zip -cf %a .", {}},
                      // MS-DOS times only: to two seconds.
                      PeerRow{"python", "python3 %d/write.py %a", {true, 2, true}}),
    [](const auto& info) { return std::string(info.param.peer); });

// Our own archive, extracted by our engine: the same tree comes back.
TEST(OursExtractOurs, NamesModesTimesAndLinksArrive)
{
    TempDir dir;
    MakeTree(dir.Path() / "src");
    const std::string archive = dir / "ours.zip";
    AddWithEngine(dir.Path() / "src", archive);
    const fs::path dest = dir.Path() / "out" / "dest";
    EXPECT_EQ(ExtractWithEngine(archive, dest), std::vector<std::string>{std::string("link-out -> ") + kOutsideTarget});
    CheckTree(dest, {}, "ours");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest / "link-out")));
}

}  // namespace

// Archives written by the engine, checked by the peers: unzip -t, 7z t and Python's
// testzip must pass, and all three must extract every file bit for bit, for every
// packing level, with and without a password, and with each way of storing names.

#include <gtest/gtest.h>

#include "VUDEvuTestSupport.h"

using namespace quiba;
using namespace quiba::test;

namespace {

struct WriterRow {
    std::string label;
    int level = 6;
    std::string password;
    // 'r' relative paths, 'p' full paths, 'v' volumes, 'f' flat names
    char paths = 'r';
    bool shortNames = false;
    std::vector<std::string> exclude;
    std::vector<std::string> noCompress;
    unsigned workers = 1;  // threads that compress
};

std::ostream& operator<<(std::ostream& os, const WriterRow& row)
{
    return os << row.label;
}

// Every file of a folder (relative names with "/") and its bytes.
TFileSet Extracted(const std::filesystem::path& folder)
{
    TFileSet files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        const auto bytes = ReadFile(e.path().string());
        files[std::filesystem::relative(e.path(), folder).string()] = std::string(bytes.begin(), bytes.end());
    }
    return files;
}

class WriterInterop : public ::testing::TestWithParam<WriterRow> {};

TEST_P(WriterInterop, PeersTestAndExtractBitForBit)
{
    const WriterRow& row = GetParam();
    for (const char* tool : {"unzip", "7z", "python3"})
        if (!HasTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    TempDir dir;
    const auto src = dir.Path() / "src";
    MakeFiles(src, StandardFiles());
    const std::string archive = dir / "out.zip";

    TVUDEvu zip;
    zip.SetZipName(archive);
    zip.PackLevel = row.level;
    zip.Workers = row.workers;
    zip.Password = row.password;
    zip.SetRootDir(src.string());
    zip.Recurse = true;
    zip.SetStorePaths(row.paths != 'f');
    zip.SetRelativePaths(row.paths == 'r');
    zip.SetStoreVolumes(row.paths == 'v');
    zip.Store83Names = row.shortNames;
    zip.ExcludeList = row.exclude;
    zip.NoCompressList = row.noCompress;
    zip.FilesList = {src.string() + "/*.*"};
    zip.ZipFiles();

    // What should come out: the files not excluded, under the names they are stored with.
    std::string prefix;
    if (row.paths == 'p' || row.paths == 'v')
        prefix = src.string().substr(1) + "/";
    TFileSet expected;
    for (const auto& [name, data] : StandardFiles()) {
        const std::string base = std::filesystem::path(name).filename().string();
        if ((!row.exclude.empty() && (base == "c.log" || base == "pic.jpg")))
            continue;
        expected[row.paths == 'f' ? base : prefix + name] = data;
    }

    const std::string pw = row.password;
    const auto unzipTest = RunCommand("unzip -t " + (pw.empty() ? "" : "-P " + Quote(pw) + " ") + Quote(archive));
    EXPECT_EQ(unzipTest.exitCode, 0) << unzipTest.output;
    const auto sevenTest = RunCommand("7z t -bd " + (pw.empty() ? std::string() : "-p" + Quote(pw) + " ") + Quote(archive));
    EXPECT_EQ(sevenTest.exitCode, 0) << sevenTest.output;
    const std::string py = "import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nz.setpassword(sys.argv[3].encode())\n"
                           "assert z.testzip() is None\nz.extractall(sys.argv[2])\n";
    WriteFile(dir / "x.py", py);

    const auto check = [&](const std::string& what, const std::string& command, const std::string& folder) {
        const auto r = RunCommand(command);
        EXPECT_EQ(r.exitCode, 0) << what << ": " << r.output;
        EXPECT_EQ(Extracted(folder), expected) << what;
    };
    check("unzip", "unzip -q -o " + (pw.empty() ? "" : "-P " + Quote(pw) + " ") + Quote(archive) + " -d " + Quote(dir / "u"),
          dir / "u");
    check("7z", "7z x -y -bd " + (pw.empty() ? std::string() : "-p" + Quote(pw) + " ") + "-o" + Quote(dir / "s") + " " + Quote(archive),
          dir / "s");
    check("python", "python3 " + Quote(dir / "x.py") + " " + Quote(archive) + " " + Quote(dir / "p") + " " + Quote(pw),
          dir / "p");

    // Our reader sees the same, and entries on the no-compress list are stored.
    TVOZEvOvo reader;
    reader.SetZipName(archive);
    reader.ReadDirectory();
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const bool stored = reader.EntryPackedSize(i) == reader.EntrySize(i) + (pw.empty() ? 0 : 12);
        if (row.level == 0 || (!row.noCompress.empty() && reader.EntryName(i) == "pic.jpg")) {
            EXPECT_TRUE(stored) << reader.EntryFullName(i);
        }
        EXPECT_EQ(reader.EntryEncrypted(i), !pw.empty());
    }
    EXPECT_EQ(ReadWithEngine(archive, pw).size(), expected.size());
}

std::vector<WriterRow> Rows()
{
    std::vector<WriterRow> rows;
    for (int level = 0; level <= 9; ++level)
        rows.push_back({"level" + std::to_string(level), level, "", 'r', false, {}, {}});
    for (int level : {0, 1, 6, 9})
        rows.push_back({"password_level" + std::to_string(level), level, "s3cret pass", 'r', false, {}, {}});
    rows.push_back({"full_paths", 6, "", 'p', false, {}, {}});
    rows.push_back({"volumes", 6, "", 'v', false, {}, {}});
    rows.push_back({"flat_names", 6, "", 'f', false, {}, {}});
    rows.push_back({"short_names", 6, "", 'r', true, {}, {}});
    rows.push_back({"exclusions", 6, "", 'r', false, {"*.LOG", "*\\sub\\pic.jpg"}, {}});
    rows.push_back({"no_compress", 9, "", 'r', false, {}, {"*.jpg"}});
    rows.push_back({"no_compress_password", 9, "pw", 'r', false, {}, {"*.jpg"}});
    // Every setting again with two workers compressing ahead of the writing.
    const size_t single = rows.size();
    for (size_t i = 0; i < single; ++i) {
        WriterRow twice = rows[i];
        twice.label += "_two_workers";
        twice.workers = 2;
        rows.push_back(twice);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Settings, WriterInterop, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return info.param.label; });

}  // namespace

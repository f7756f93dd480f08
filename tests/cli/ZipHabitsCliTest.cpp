// quiba-cli as a user of Info-ZIP's zip and unzip expects it: the same tree added
// with "zip" and with "quiba-cli add" under the same options gives the same stored
// names; -j means junk paths on add and extract; --threads sets the thread count on
// every command; --version answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TestSupport.h"

using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

// A tree with the names that trip up path handling: spaces, non-ASCII letters in
// file and folder names, one file name in two folders, nested and empty folders and
// a hidden file. Names ending in "/" are empty folders.
const std::vector<std::string>& TreeNames()
{
    static const std::vector<std::string> names = {
        "src dir/a b.txt",
        "src dir/.hidden",
        "src dir/sub/a b.txt",
        "src dir/sub/deeper/gr\u00FC\u00DFe \u00E9t\u00E9.txt",
        "src dir/sub/empty too/",
        "src dir/empty/",
        "src dir/\u00FCber/\u65E5\u672C.txt",
    };
    return names;
}

using NameSet = std::set<std::string>;

// The stored names of archives as the bytes in their directories, read by Python's
// zipfile in one run (it starts slowly): names without the UTF-8 flag (zip writes the
// bytes of the file system as they are) are turned back into their bytes through
// CP437, which Python decoded them with, so that both tools' names compare as bytes.
std::vector<NameSet> StoredNameBytes(const std::vector<std::string>& archives)
{
    const std::string script =
        "import sys, zipfile\n"
        "for path in sys.argv[1:]:\n"
        "    print('archive')\n"
        "    for i in zipfile.ZipFile(path).infolist():\n"
        "        print(i.orig_filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437').hex())\n";
    std::string command = "python3 -c " + Quote(script);
    for (const std::string& archive : archives)
        command += " " + Quote(archive);
    const auto r = RunCommand(command);
    std::vector<NameSet> names;
    if (r.exitCode != 0) {
        ADD_FAILURE() << "Python cannot read the archives: " << r.output;
        return std::vector<NameSet>(archives.size());
    }
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "archive") {
            names.emplace_back();
            continue;
        }
        std::string name;
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            name += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        names.back().insert(name);
    }
    names.resize(archives.size());
    return names;
}

class ZipHabits : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasTool("zip") || !HasTool("python3"))
            GTEST_SKIP() << "zip and python3 are the outside check of these tests";
        for (const std::string& name : TreeNames()) {
            if (name.back() == '/') {
                fs::create_directories(Tree(name));
                continue;
            }
            fs::create_directories(fs::path(Tree(name)).parent_path());
            WriteFile(Tree(name), "contents of " + name + "\n");
        }
        fs::create_directories(Out(""));
    }

    // The tree lives in its own folder, the archives beside it, so that adding "."
    // never meets an archive of the other tool.
    std::string Tree(const std::string& name) const { return (dir.Path() / "tree" / name).string(); }
    std::string Out(const std::string& name) const { return (dir.Path() / "out" / name).string(); }
    CliRun Cli(const std::string& args) { return RunCliIn(dir.Path() / "tree", args); }

    TempDir dir;
};

struct HabitRow {
    const char* label;
    const char* from;     // the folder both tools run in, below the tree's folder
    const char* options;  // the same letters for zip and for quiba-cli add
    const char* paths;    // "@" stands for the tree's absolute path
};

// zip's name without the "../" it keeps in front: what unzip makes of it, and what
// quiba-cli stores.
std::string WithoutClimbing(std::string name)
{
    while (name.rfind("../", 0) == 0)
        name.erase(0, 3);
    return name;
}

}  // namespace

TEST_F(ZipHabits, AddStoresTheNamesZipStores)
{
    const std::vector<HabitRow> rows = {
        {"a folder with -r", "", "-r", "'src dir'"},
        {"a folder with a trailing slash", "", "-r", "'src dir/'"},
        {"a nested folder given with ./", "", "-r", "'./src dir/sub'"},
        {"the current folder", "", "-r", "."},
        {"an empty folder", "", "-r", "'src dir/empty'"},
        {"a non-ASCII folder", "", "-r", "'src dir/\u00FCber'"},
        {"single files without -r", "", "", "'src dir/a b.txt' 'src dir/sub/deeper/gr\u00FC\u00DFe \u00E9t\u00E9.txt'"},
        {"an absolute folder", "", "-r", "'@/src dir/sub'"},
        {"absolute files from below", "src dir/sub", "", "'@/src dir/a b.txt' '@/src dir/\u00FCber/\u65E5\u672C.txt'"},
        {"junk paths with -r", "", "-j -r", "'src dir/sub'"},
        {"junk paths of single files", "", "-j", "'src dir/a b.txt' 'src dir/\u00FCber/\u65E5\u672C.txt'"},
        {"a folder above", "src dir/sub/deeper", "-r", "'../../\u00FCber'"},
        {"the folder above", "src dir/sub", "-r", ".."},
        {"files above, climbing alike", "src dir/sub", "", "'../a b.txt' '../\u00FCber/\u65E5\u672C.txt'"},
    };
    const std::string root = (dir.Path() / "tree").string();
    std::vector<std::string> archives;  // zip's and quiba-cli's of each row in turn
    for (size_t i = 0; i < rows.size(); ++i) {
        const HabitRow& row = rows[i];
        SCOPED_TRACE(row.label);
        const std::string from = (dir.Path() / "tree" / row.from).string();
        const std::string paths = std::regex_replace(row.paths, std::regex("@"), root);
        archives.push_back(Out("zip-" + std::to_string(i) + ".zip"));
        const auto zip =
            RunCommand("cd " + Quote(from) + " && zip -q " + row.options + " " + Quote(archives.back()) + " " + paths);
        ASSERT_EQ(zip.exitCode, 0) << zip.output;
        archives.push_back(Out("quiba-" + std::to_string(i) + ".zip"));
        const auto ours = RunCliIn(from, std::string("add -q ") + row.options + " " + Quote(archives.back()) + " " + paths);
        ASSERT_EQ(ours.exitCode, 0) << ours.err;
        EXPECT_EQ(ours.err, "");
    }
    const std::vector<NameSet> names = StoredNameBytes(archives);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].label);
        NameSet expected;
        for (const std::string& name : names[2 * i])
            if (!WithoutClimbing(name).empty())  // zip's entry for "../" itself
                expected.insert(WithoutClimbing(name));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(names[2 * i + 1], expected);
    }
}

// PATHs that do not climb alike (one inside the current folder, one above it) cannot
// all be named from one folder: those outside are stored whole, without the leading
// "/", never with ".." in the name. --root names them from a folder of one's choice.
TEST_F(ZipHabits, PathsThatClimbUnequallyAreStoredWholeOutsideTheCurrentFolder)
{
    const std::string base = dir.Path().string().substr(1) + "/tree/src dir/";
    struct Row {
        const char* options;
        const char* paths;  // given from tree/src dir/sub
        NameSet names;
    };
    const std::vector<Row> rows = {
        {"", "'../a b.txt' 'deeper/gr\u00FC\u00DFe \u00E9t\u00E9.txt'",
         {base + "a b.txt", "deeper/gr\u00FC\u00DFe \u00E9t\u00E9.txt"}},
        {"-r", "../empty 'a b.txt'", {base + "empty/", "a b.txt"}},
        {"--root ..", "'../a b.txt' 'deeper/gr\u00FC\u00DFe \u00E9t\u00E9.txt'",
         {"a b.txt", "sub/deeper/gr\u00FC\u00DFe \u00E9t\u00E9.txt"}},
    };
    std::vector<std::string> archives;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.paths);
        archives.push_back(Out("up-" + std::to_string(archives.size()) + ".zip"));
        const auto r = RunCliIn(Tree("src dir/sub"),
                                std::string("add -q ") + row.options + " " + Quote(archives.back()) + " " + row.paths);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const std::vector<NameSet> names = StoredNameBytes(archives);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(names[i], rows[i].names) << rows[i].paths;
}

TEST_F(ZipHabits, JunkPathsAndThreadsAreSpeltAlikeOnEveryCommand)
{
    ASSERT_EQ(Cli("add -q -r --threads 2 " + Quote(Out("t.zip")) + " 'src dir'").exitCode, 0);
    struct Row {
        const char* args;  // "OUT/" stands for the folder of the archives
        int exitCode;
        const char* message;  // part of standard error; empty: none at all
    };
    const std::vector<Row> rows = {
        {"add -q --threads 1 OUT/one.zip 'src dir/a b.txt'", 0, ""},
        {"add -q --jobs 1 OUT/old.zip 'src dir/a b.txt'", 0, ""},  // the old spelling
        {"test -q --threads 2 OUT/t.zip", 0, ""},
        {"test -q --jobs 2 OUT/t.zip", 0, ""},
        {"extract -q --threads 2 OUT/t.zip -d OUT/x2", 0, ""},
        {"extract -q --jobs 1 OUT/t.zip -d OUT/x1", 0, ""},
        {"extract -q -j OUT/t.zip -d OUT/flat 'src dir/sub/*'", 0, ""},
        {"add --threads 0 OUT/n.zip 'src dir'", 2, "the number of threads must be 1 to 256, not '0'"},
        {"test --threads 257 OUT/t.zip", 2, "the number of threads must be 1 to 256, not '257'"},
        {"extract --threads many OUT/t.zip", 2, "the number of threads must be 1 to 256, not 'many'"},
        {"test -j 2 OUT/t.zip", 2, "unknown option '-j'"},
        {"add -j --root . OUT/n.zip 'src dir'", 2, "--junk-paths excludes --paths, --root and --full-paths"},
        {"add -j --full-paths OUT/n.zip 'src dir'", 2, "--junk-paths excludes --paths, --root and --full-paths"},
        // A script of the time when -j N set the thread count would now make an
        // archive named N holding the real archive: refused with the new spelling.
        {"add -j 4 OUT/n.zip 'src dir'", 2, "no longer takes a thread count (use --threads 4)"},
    };
    const std::string out = (dir.Path() / "out").string() + "/";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        const auto r = Cli(std::regex_replace(row.args, std::regex("OUT/"), out));
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
        if (*row.message == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        }
    }
    EXPECT_FALSE(fs::exists(Tree("4")));
    EXPECT_FALSE(fs::exists(Out("n.zip")));
    // Both spellings reach the same setting: an archive's bytes do not depend on it.
    EXPECT_EQ(ReadFile(Out("one.zip")), ReadFile(Out("old.zip")));
    for (const char* folder : {"x1", "x2"})
        EXPECT_EQ(ReadFile(Out(folder) + "/src dir/sub/a b.txt"), ReadFile(Tree("src dir/sub/a b.txt"))) << folder;
    // -j on extract: the files land in the destination itself.
    EXPECT_EQ(ReadFile(Out("flat/a b.txt")), ReadFile(Tree("src dir/sub/a b.txt")));
    EXPECT_TRUE(fs::exists(Out("flat/gr\u00FC\u00DFe \u00E9t\u00E9.txt")));
    EXPECT_FALSE(fs::exists(Out("flat/src dir")));
}

TEST_F(ZipHabits, HelpNamesTheThreadsOptionAndTheOldSpelling)
{
    struct Row {
        const char* command;
        bool junkPaths;  // "-j, --junk-paths" is listed
    };
    for (const Row& row : std::vector<Row>{{"add", true}, {"extract", true}, {"test", false}}) {
        SCOPED_TRACE(row.command);
        const auto r = Cli(std::string(row.command) + " --help");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.out.find("      --threads N "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--jobs N"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("-j, --junk-paths") != std::string::npos, row.junkPaths) << r.out;
    }
    const auto main = Cli("--help");
    EXPECT_EQ(main.exitCode, 0);
    for (const char* named : {"--version (or -V)", "-j stores or extracts file names", "--threads N sets"})
        EXPECT_NE(main.out.find(named), std::string::npos) << named << "\n" << main.out;
}

TEST_F(ZipHabits, VersionIsTheBuildsVersion)
{
    for (const char* option : {"--version", "-V"}) {
        SCOPED_TRACE(option);
        const auto r = Cli(option);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, std::string("quiba-cli ") + QUIBA_VERSION + "\n");
        EXPECT_TRUE(std::regex_match(r.out, std::regex("quiba-cli [0-9]+\\.[0-9]+(\\.[0-9]+)*\n"))) << r.out;
    }
}

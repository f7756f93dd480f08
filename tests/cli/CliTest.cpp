// quiba-cli through its real binary. Every run's exit code and standard error are
// checked; the archives it writes are read back with Python's zipfile and unzip, and
// the files it extracts are compared byte for byte with their sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>
#include <zlib.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "CliRun.h"
#include "DamagedEntries.h"
#include "LegacyNamedArchive.h"
#include "TestSupport.h"

using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

using CliResult = CliRun;

// Thin wrapper over RunCliIn: the program runs with the test folder as its working directory, so
// relative archive and file names in args resolve there. By default standard input is /dev/null;
// the password tests pass a file path as input to feed the password on standard input.
CliResult RunCli(const fs::path& folder, const std::string& args, const std::string& input = "/dev/null")
{
    return RunCliIn(folder, args, input);
}

// Reads the whole file as raw bytes, so binary contents and embedded zero bytes compare exactly in
// EXPECT_EQ.
std::string Text(const std::string& path)
{
    const auto bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// zlib's crc32 started from 0 gives the same number Python's zlib.crc32 prints. The CRC column of
// ReadWithPython can therefore be compared directly with the CRC of the source bytes.
uint32_t Crc(const std::string& data)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// name (with "/") -> contents; names ending in "/" are (empty) folders.
using FileSet = std::map<std::string, std::string>;

// The fixture tree: a short text, an empty file, a large file, two files in nested folders and an
// empty folder. Its size-zero file and its "emptydir/" entry are the edge cases the round trip
// checks. Several tests compare extracted contents against these exact MixedBytes calls, so
// changing one argument here means changing those expectations too.
FileSet TreeFiles()
{
    return {{"a.txt", "hello, world\n"},
            {"empty.dat", ""},
            {"big.bin", MixedBytes(300000, 1)},
            {"sub/b.txt", MixedBytes(5000, 2)},
            {"sub/deeper/c.log", MixedBytes(70000, 3)},
            {"emptydir/", ""}};
}

// A trailing "/" makes a folder instead of a file. Parent folders are created before each write,
// so "sub/deeper/c.log" works without listing "sub/" first. Later tests call this again on an
// existing tree to add files such as "sub/a.txt" or "Zeta.txt".
void MakeTree(const fs::path& root, const FileSet& files)
{
    for (const auto& [name, data] : files) {
        // Folder entries have no data to write; "emptydir/" becomes a real empty directory so the
        // add command has an empty folder to store.
        if (name.back() == '/') {
            fs::create_directories(root / name);
            continue;
        }
        fs::create_directories((root / name).parent_path());
        WriteFile((root / name).string(), data);
    }
}

// One entry as Python reported it. method stays -1 and size 0 if a line never filled them. crc is
// the CRC of the bytes Python read, not the value stored in the archive.
struct PyEntry {
    int method = -1;
    uint64_t size = 0;
    uint32_t crc = 0;  // of the data Python read (which checks the stored CRC too)
    std::string comment;
};

// ok becomes true only after the script exited with 0, so every entry was readable. order keeps
// the archive's own entry order, duplicates included. entries is keyed by name, so a repeated name
// keeps only its last occurrence there.
struct PyArchive {
    bool ok = false;
    std::string error;
    std::string comment;
    std::vector<std::string> order;
    std::map<std::string, PyEntry> entries;
};

// Reads every entry of an archive with Python's zipfile.
PyArchive ReadWithPython(const std::string& archive, const std::string& password = "")
{
    // Reported as a failure, not a skip; callers ASSERT on ok and show error.
    PyArchive result;
    if (!HasTool("python3")) {
        result.error = "python3 missing";
        return result;
    }
    // The script prints one "C" line with the archive comment and one "E" line per entry. Names
    // and comments go out as hex, so spaces, newlines or non-ASCII bytes in them cannot break the
    // whitespace split below. z.read checks the stored CRC and the password, so a damaged entry
    // raises and ends the script with a non-zero exit. Folders are not read and count as empty
    // data.
    const std::string script =
        "import sys, zipfile, zlib\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "pw = sys.argv[2].encode() if len(sys.argv) > 2 and sys.argv[2] else None\n"
        "print('C', z.comment.hex())\n"
        "for i in z.infolist():\n"
        "    data = b'' if i.is_dir() else z.read(i, pwd=pw)\n"
        "    print('E', i.filename.encode().hex(), i.compress_type, i.file_size, zlib.crc32(data), "
        "i.comment.hex())\n";
    // The password argument is always passed. The script turns a missing or empty one into None,
    // so an empty password means "no password" for Python.
    const auto r = RunCommand("python3 -c " + Quote(script) + " " + Quote(archive) + " " + Quote(password));
    // A Python exception (bad CRC, wrong password, unreadable archive) leaves ok false with
    // Python's output as the error, instead of a partial entry list.
    if (r.exitCode != 0) {
        result.error = r.output;
        return result;
    }
    // Turns pairs of hex digits back into bytes; "41" becomes "A". An empty string gives an empty
    // result, and a single trailing digit is dropped because i + 1 must be inside the string.
    auto unhex = [](const std::string& h) {
        std::string s;
        for (size_t i = 0; i + 1 < h.size(); i += 2)
            s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
        return s;
    };
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        // An empty archive comment prints as "C " with nothing after it. The extraction into h
        // then fails, h stays empty, and the comment is "".
        if (tag == "C") {
            std::string h;
            fields >> h;
            result.comment = unhex(h);
        } else if (tag == "E") {
            std::string name;
            std::string commentHex;
            PyEntry e;
            // The same holds for an empty entry comment: commentHex stays empty and unhex returns
            // "".
            fields >> name >> e.method >> e.size >> e.crc >> commentHex;
            e.comment = unhex(commentHex);
            // order gets every entry, including a repeated name; the map below overwrites the
            // earlier entry with the later one.
            result.order.push_back(unhex(name));
            result.entries[unhex(name)] = e;
        }
    }
    // Reached only when python3 exited with 0, so ok marks a fully readable archive.
    result.ok = true;
    return result;
}

// Order and repeated names are lost; tests use this where only the set of stored names matters.
std::set<std::string> Names(const PyArchive& a)
{
    return {a.order.begin(), a.order.end()};
}

// Stored names in the archive's order as zipinfo lists them (quicker than starting
// Python where the names are all a check needs).
std::vector<std::string> PeerNames(const std::string& archive)
{
    // unzip -Z1 prints one stored name per line in the archive's order. The exit code is not
    // looked at, so an archive unzip cannot read yields whatever lines it printed.
    const auto r = RunCommand("unzip -Z1 " + Quote(archive));
    std::vector<std::string> names;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line))
        names.push_back(line);
    return names;
}

std::set<std::string> PeerNameSet(const std::string& archive)
{
    const auto names = PeerNames(archive);
    return {names.begin(), names.end()};
}

// The stored names a listing shows: the last field of every line.
std::vector<std::string> ListedNames(const std::string& listing)
{
    // Counts whitespace-separated fields per line. Only lines with exactly eight become entries,
    // so headers and totals drop out, and a name holding a space gives more fields and is skipped.
    std::vector<std::string> names;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        std::vector<std::string> all;
        while (fields >> field)
            all.push_back(field);
        if (all.size() == 8)
            names.push_back(all[7]);
    }
    return names;
}

// Returns 0 when unzip is absent, so such a check passes without running. CliTest's SetUp already
// skips when unzip is missing. With a password it adds "-P" ahead of the archive.
int UnzipTest(const std::string& archive, const std::string& password = "")
{
    if (!HasTool("unzip"))
        return 0;
    return RunCommand("unzip -t " + (password.empty() ? std::string() : "-P " + Quote(password) + " ") +
                      Quote(archive))
        .exitCode;
}

// Each test gets its own TempDir with a fresh copy of TreeFiles under "tree". A test that lacks
// python3 or unzip is skipped before its body runs.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasTool("python3") || !HasTool("unzip"))
            GTEST_SKIP() << "python3 or unzip is not installed";
        MakeTree(dir.Path() / "tree", TreeFiles());
    }

    // Every command of a test runs inside the same folder, so archives written by one call are
    // found by the next.
    CliResult Cli(const std::string& args, const std::string& input = "/dev/null")
    {
        return RunCli(dir.Path(), args, input);
    }

    // Absolute path inside the test folder, for checks made from the test process rather than by
    // the program.
    std::string At(const std::string& name) const { return (dir.Path() / name).string(); }

    TempDir dir;
};

// ---- Adding, listing, testing and extracting a folder tree -----------------------------

class CliLevels : public CliTest, public ::testing::WithParamInterface<int> {};

// Runs once per level from the suite below. Level 0 must store every entry; higher levels must
// deflate the large file.
TEST_P(CliLevels, FolderRoundTripAgreesWithPythonAndUnzip)
{
    const int level = GetParam();
    // With -r and --paths, the folder "tree" is stored under its own name together with every
    // folder and file below it.
    const auto add = Cli("add out.zip -l " + std::to_string(level) + " -r --paths tree");
    ASSERT_EQ(add.exitCode, 0) << add.err;
    // Standard error goes to a file here, so the program must not print its progress line; any
    // stray output would fail this check.
    EXPECT_EQ(add.err, "");  // no progress line when standard error is not a terminal

    const PyArchive py = ReadWithPython(At("out.zip"));
    ASSERT_TRUE(py.ok) << py.error;
    // -r gives each folder its own entry. "tree/emptydir/" is added by the loop below from the
    // TreeFiles key "emptydir/".
    std::set<std::string> expected = {"tree/", "tree/sub/", "tree/sub/deeper/"};
    for (const auto& [name, data] : TreeFiles())
        expected.insert("tree/" + name);
    EXPECT_EQ(Names(py), expected);
    for (const auto& [name, data] : TreeFiles()) {
        if (name.back() == '/')
            continue;
        const PyEntry& e = py.entries.at("tree/" + name);
        EXPECT_EQ(e.crc, Crc(data)) << name;
        EXPECT_EQ(e.size, data.size()) << name;
        // An empty file is stored at every level, so method 0 is expected for "empty.dat" even at
        // level 9.
        if (level == 0 || data.empty()) {
            EXPECT_EQ(e.method, 0) << name;
        }
    }
    // Method 8 is deflate; the large file is the one every level above 0 is expected to compress.
    if (level > 0) {
        EXPECT_EQ(py.entries.at("tree/big.bin").method, 8);
    }
    EXPECT_EQ(UnzipTest(At("out.zip")), 0);

    // The listing shows the stored names last, in the archive's order.
    const auto list = Cli("list out.zip");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // The listing must show the same names in the same order that Python's infolist gives.
    EXPECT_EQ(ListedNames(list.out), py.order);

    const auto test = Cli("test out.zip");
    EXPECT_EQ(test.exitCode, 0) << test.err;
    EXPECT_NE(test.out.find("No errors detected in out.zip"), std::string::npos) << test.out;

    // Extracting into "back" must rebuild the same tree, empty folder included, with identical
    // bytes.
    const auto extract = Cli("extract out.zip -d back");
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    for (const auto& [name, data] : TreeFiles()) {
        const fs::path p = dir.Path() / "back" / "tree" / name;
        if (name.back() == '/') {
            EXPECT_TRUE(fs::is_directory(p)) << name;
        } else {
            EXPECT_EQ(Text(p.string()), data) << name;
        }
    }
}

// 0 is stored only; 1, 6 and 9 are deflate levels at both ends and the middle.
INSTANTIATE_TEST_SUITE_P(Levels, CliLevels, ::testing::Values(0, 1, 6, 9));

// One add run: the options and file arguments, the stored names expected and the exit code. A
// non-zero exitCode row still writes the files it could add.
struct NameRow {
    const char* label;
    const char* options;
    const char* paths;
    std::set<std::string> names;  // "@" stands for the test folder without its leading "/"
    int exitCode;
};

TEST_F(CliTest, StoredNamesFollowThePathOptions)
{
    // The absolute test folder without its leading "/", plus "/"; for the folder "/tmp/x" this
    // gives "tmp/x/". The "@" names of --full-paths are expected relative to "/".
    const std::string base = dir.Path().string().substr(1) + "/";
    const std::vector<NameRow> rows = {
        {"names only", "-j", "tree/a.txt tree/sub/b.txt tree/sub/deeper/c.log", {"a.txt", "b.txt", "c.log"}, 0},
        {"names only, long option", "--junk-paths", "tree/a.txt tree/sub/b.txt", {"a.txt", "b.txt"}, 0},
        {"paths as given by default",
         "",
         "tree/a.txt tree/sub/b.txt tree/sub/deeper/c.log",
         {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c.log"},
         0},
        {"paths as given, old option",
         "--paths",
         "tree/a.txt tree/sub/b.txt tree/sub/deeper/c.log",
         {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c.log"},
         0},
        {"relative to a root",
         "--root tree",
         "tree/a.txt tree/sub/b.txt tree/sub/deeper/c.log",
         {"a.txt", "sub/b.txt", "sub/deeper/c.log"},
         0},
        {"full paths", "--full-paths", "tree/a.txt tree/sub/b.txt", {"@tree/a.txt", "@tree/sub/b.txt"}, 0},
        {"wildcard, one folder", "--paths", "'tree/*.txt'", {"tree/a.txt"}, 0},
        {"wildcard, recursing", "--paths -r", "'tree/*.txt'", {"tree/a.txt", "tree/sub/b.txt"}, 0},
        {"folder and file",
         "--paths -r",
         "tree/sub tree/a.txt",
         {"tree/sub/", "tree/sub/deeper/", "tree/sub/b.txt", "tree/sub/deeper/c.log", "tree/a.txt"},
         0},
        {"the root folder itself, which has no entry of its own",
         "--root tree -r",
         "tree",
         {"a.txt", "empty.dat", "big.bin", "emptydir/", "sub/", "sub/b.txt", "sub/deeper/", "sub/deeper/c.log"},
         0},
        {"one file named twice", "--paths", "tree/a.txt tree/../tree/a.txt", {"tree/a.txt"}, 0},
        {"recursing without paths",
         "-j -r",
         "tree/sub",
         {"b.txt", "c.log"},
         0},
        {"folder without -r", "--paths", "tree/sub tree/a.txt", {"tree/a.txt"}, 1},
        {"missing file", "", "tree/nothere.txt tree/a.txt", {"tree/a.txt"}, 1},
        {"excluded and stored patterns", "--paths -r -x '*.log' -x 'tree/sub/*'", "tree",
         {"tree/", "tree/a.txt", "tree/empty.dat", "tree/big.bin", "tree/emptydir/", "tree/sub/",
          "tree/sub/deeper/"},
         0},
    };
    // The archive is removed before each row, so every row's names come from that row's run alone.
    for (const NameRow& row : rows) {
        SCOPED_TRACE(row.label);
        fs::remove(At("names.zip"));
        const auto r = Cli(std::string("add names.zip ") + row.options + " " + row.paths);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
        // A failing row (a folder without -r, or a missing file) must name the offending "tree/"
        // path in its message.
        if (row.exitCode != 0) {
            EXPECT_NE(r.err.find("quiba-cli: tree/"), std::string::npos) << r.err;
        }
        std::set<std::string> expected;
        // Expands "@" with base, so "@tree/a.txt" becomes "tmp/x/tree/a.txt" for the folder above.
        for (std::string name : row.names) {
            if (name[0] == '@')
                name = base + name.substr(1);
            expected.insert(name);
        }
        // For rows that exit with 1, the archive must still exist and hold the files that could be
        // added.
        EXPECT_EQ(PeerNameSet(At("names.zip")), expected);
    }

    // Two different files that would get one stored name: the second is not added,
    // and the run says so.
    MakeTree(dir.Path() / "tree", {{"sub/a.txt", "other a\n"}});
    fs::remove(At("names.zip"));
    const auto clash = Cli("add names.zip -j tree/a.txt tree/sub/a.txt");
    EXPECT_EQ(clash.exitCode, 1);
    EXPECT_NE(clash.err.find("quiba-cli: tree/sub/a.txt: not added"), std::string::npos) << clash.err;
    EXPECT_EQ(PeerNames(At("names.zip")), std::vector<std::string>{"a.txt"});
}

TEST_F(CliTest, NoCompressPatternsAreStoredAndTheArchiveIsNeverAddedToItself)
{
    // -n '*.bin' makes "big.bin" stored while other files are still deflated.
    ASSERT_EQ(Cli("add tree/self.zip -r --paths -n '*.bin' tree").exitCode, 0);
    // Added again with the archive inside the folder: the archive is left out.
    const auto again = Cli("add tree/self.zip -r --paths -n '*.bin' --replace tree tree/self.zip");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const PyArchive py = ReadWithPython(At("tree/self.zip"));
    ASSERT_TRUE(py.ok) << py.error;
    EXPECT_EQ(py.entries.count("tree/self.zip"), 0u);
    // Method 0 for the -n match and 8 for a compressible file shows the pattern picked exactly the
    // ".bin" file.
    EXPECT_EQ(py.entries.at("tree/big.bin").method, 0);
    EXPECT_EQ(py.entries.at("tree/sub/deeper/c.log").method, 8);
    EXPECT_EQ(UnzipTest(At("tree/self.zip")), 0);
}

// ---- Listing orders ---------------------------------------------------------------------

struct Listed {
    // One parsed listing row. date joins the day and time fields, so string comparison orders it
    // when both use the "%Y-%m-%d %H:%M:%S" form checked at the end of the test.
    uint64_t size = 0, packed = 0;
    std::string date, name;
};

// A line counts only if its first two fields parse as numbers and all eight fields are present, so
// header and total lines are skipped. A name with a space would keep only its first word.
std::vector<Listed> ParseListing(const std::string& text)
{
    std::vector<Listed> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        Listed row;
        std::string ratio, day, time, attr, flags;
        if (f >> row.size >> row.packed >> ratio >> day >> time >> attr >> flags >> row.name) {
            row.date = day + " " + time;
            rows.push_back(row);
        }
    }
    return rows;
}

// The engine's name order: upper-cased bytes, with "\" separators.
std::string NameKey(std::string name)
{
    for (char& c : name) {
        if (c == '/')
            c = '\\';
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return name;
}

TEST_F(CliTest, EveryListOrderSortsByItsKey)
{
    // Adds an uppercase name and a second file in "sub", so the name orders have to put a capital
    // letter and a folder's contents in their place.
    MakeTree(dir.Path() / "tree", {{"Zeta.txt", std::string(100, 'z')}, {"sub/alpha.dat", MixedBytes(900, 9)}});
    // Distinct dates, two seconds apart at least (the format's resolution).
    int step = 0;
    // Gives each regular file a different hour: step 0 to 6 give offsets 0, 7, 3, 10, 6, 2 and 9
    // hours. Because 7 and 11 share no factor, the first eleven steps never repeat.
    for (const auto& e : fs::recursive_directory_iterator(dir.Path() / "tree")) {
        if (!e.is_regular_file())
            continue;
        utimbuf times{};
        times.actime = times.modtime = 1700000000 + 3600 * ((step * 7) % 11);
        ++step;
        utime(e.path().c_str(), &times);
    }
    // Eleven entries result: four folders (tree/, emptydir/, sub/, sub/deeper/) and seven files.
    ASSERT_EQ(Cli("add sorted.zip -r --paths tree").exitCode, 0);
    using Key = std::function<bool(const Listed&, const Listed&)>;  // true: a may come before b
    // A folder entry has an empty file name and its whole name as folder.
    auto fileName = [](const std::string& n) { return NameKey(n.substr(n.rfind('/') + 1)); };
    auto folder = [](const std::string& n) { return NameKey(n.substr(0, n.rfind('/') + 1)); };
    // An entry of size zero counts as 0 percent, so empty files and folders do not divide by zero.
    auto percent = [](const Listed& l) { return l.size ? double(l.packed) * 100 / double(l.size) : 0.0; };
    // Each check uses <= or >=, so entries with equal keys may appear in either order. The ratio
    // check allows one percentage point of slack, since the listing's figures are rounded.
    const std::vector<std::pair<std::string, Key>> orders = {
        {"name", [](const Listed& a, const Listed& b) { return NameKey(a.name) <= NameKey(b.name); }},
        {"filename", [&](const Listed& a, const Listed& b) { return fileName(a.name) <= fileName(b.name); }},
        {"folder", [&](const Listed& a, const Listed& b) { return folder(a.name) <= folder(b.name); }},
        // Newest, largest and least compressed first.
        {"date", [](const Listed& a, const Listed& b) { return a.date >= b.date; }},
        {"packed", [](const Listed& a, const Listed& b) { return a.packed >= b.packed; }},
        {"size", [](const Listed& a, const Listed& b) { return a.size >= b.size; }},
        {"ratio", [&](const Listed& a, const Listed& b) { return percent(a) + 1 >= percent(b); }},
    };
    const auto plain = ParseListing(Cli("list sorted.zip").out);
    // Checks the count before sorting, so a parse that dropped rows cannot make every order look
    // sorted.
    ASSERT_EQ(plain.size(), 11u);
    for (const auto& [order, mayPrecede] : orders) {
        SCOPED_TRACE(order);
        const auto r = Cli("list --sort " + order + " sorted.zip");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto rows = ParseListing(r.out);
        ASSERT_EQ(rows.size(), plain.size());
        // Only neighbouring rows are compared; since each key relation chains, that is enough for
        // the whole list.
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_TRUE(mayPrecede(rows[i - 1], rows[i])) << rows[i - 1].name << " before " << rows[i].name;
    }
    // A date is shown as the file's local modification time.
    const auto zeta = std::find_if(plain.begin(), plain.end(), [](const Listed& l) { return l.name == "tree/Zeta.txt"; });
    ASSERT_NE(zeta, plain.end());
    // The expected text is made from the file's own mtime in local time, in the same form
    // ParseListing joins day and time into.
    struct stat st{};
    ASSERT_EQ(stat(At("tree/Zeta.txt").c_str(), &st), 0);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", std::localtime(&st.st_mtime));
    EXPECT_EQ(zeta->date, expected);
    EXPECT_EQ(zeta->size, 100u);
}

// ---- Extracting -------------------------------------------------------------------------

TEST_F(CliTest, ExtractPatternsJunkPathsAndOverwriteModes)
{
    ASSERT_EQ(Cli("add x.zip -r --paths tree").exitCode, 0);

    const auto some = Cli("extract x.zip -d part 'tree/sub/*'");
    ASSERT_EQ(some.exitCode, 0) << some.err;
    EXPECT_EQ(Text(At("part/tree/sub/deeper/c.log")), MixedBytes(70000, 3));
    EXPECT_FALSE(fs::exists(At("part/tree/a.txt")));

    // "*.LOG" extracting "c.log" shows patterns here match regardless of case. -j puts every match
    // straight into "flat".
    const auto flat = Cli("extract -j x.zip -d flat '*.txt' '*.LOG'");
    ASSERT_EQ(flat.exitCode, 0) << flat.err;
    EXPECT_EQ(Text(At("flat/b.txt")), MixedBytes(5000, 2));
    EXPECT_EQ(Text(At("flat/c.log")), MixedBytes(70000, 3));
    EXPECT_EQ(Text(At("flat/a.txt")), "hello, world\n");
    EXPECT_FALSE(fs::exists(At("flat/tree")));

    // --root strips the "tree/sub/" prefix, so the file lands directly in "rooted".
    const auto rooted = Cli("extract x.zip --root tree/sub -d rooted 'tree/sub/b.txt'");
    ASSERT_EQ(rooted.exitCode, 0) << rooted.err;
    EXPECT_EQ(Text(At("rooted/b.txt")), MixedBytes(5000, 2));

    // A pattern that matches nothing is exit code 1 and is named in the message.
    const auto none = Cli("extract x.zip -d nothing 'nomatch*'");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("nomatch*: no entry matches"), std::string::npos) << none.err;

    // One overwrite mode, its expected exit code and whether the local edit is replaced.
    struct Row {
        const char* mode;
        int exitCode;
        bool replaced;
    };
    const std::vector<Row> rows = {
        {"ask", 1, false},  // no terminal to ask: the file stays
        {"never", 1, false},
        {"newer", 1, false},  // the entry is not newer than the file
        {"older", 0, true},   // the entry is older than the file
        {"always", 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        // The destination file is rewritten each round, so an earlier "always" or "older" run
        // cannot decide the next row.
        fs::create_directories(At("over/tree"));
        WriteFile(At("over/tree/a.txt"), std::string("local edit\n"));
        // The existing file is an hour newer than the entry.
        utimbuf times{};
        // An hour ahead of now is later than the entry's date, which was taken from the tree
        // written when the test started. So the entry is older: "older" replaces and "newer" keeps
        // the file.
        times.actime = times.modtime = time(nullptr) + 3600;
        utime(At("over/tree/a.txt").c_str(), &times);
        const auto r = Cli(std::string("extract x.zip -d over -o ") + row.mode + " tree/a.txt");
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
        EXPECT_EQ(Text(At("over/tree/a.txt")), row.replaced ? "hello, world\n" : "local edit\n");
        if (!row.replaced) {
            EXPECT_NE(r.err.find("tree/a.txt: exists, not overwritten"), std::string::npos) << r.err;
        }
    }
}

TEST_F(CliTest, ArchivesOfOtherToolsExtractLikeUnzip)
{
    if (!HasTool("zip") || !HasTool("unzip"))
        GTEST_SKIP() << "zip or unzip missing";
    // The peer archives the tree at level 9; unzip's extraction of it is the reference the
    // program's output must match.
    ASSERT_EQ(RunCommand("cd " + Quote(dir.Path().string()) + " && zip -qr -9 peer.zip tree").exitCode, 0);
    ASSERT_EQ(RunCommand("cd " + Quote(dir.Path().string()) + " && unzip -q peer.zip -d theirs").exitCode, 0);
    const auto r = Cli("extract -q peer.zip -d ours");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // -q must keep standard output empty on a successful extraction.
    EXPECT_EQ(r.out, "");
    size_t files = 0;
    // Folders are checked only for existing; each regular file must match unzip's copy byte for
    // byte.
    for (const auto& e : fs::recursive_directory_iterator(At("theirs"))) {
        const fs::path rel = fs::relative(e.path(), At("theirs"));
        if (e.is_directory()) {
            EXPECT_TRUE(fs::is_directory(At("ours") / rel)) << rel;
            continue;
        }
        ++files;
        EXPECT_EQ(ReadFile((fs::path(At("ours")) / rel).string()), ReadFile(e.path().string())) << rel;
    }
    // Five regular files in TreeFiles; a lower count means the walk missed some of unzip's output.
    EXPECT_EQ(files, 5u);
    const auto listing = ListedNames(Cli("list peer.zip").out);
    const PyArchive py = ReadWithPython(At("peer.zip"));
    EXPECT_EQ(listing, py.order);
}

// ---- Passwords --------------------------------------------------------------------------

TEST_F(CliTest, PasswordsComeFromAFileOrAPromptNeverFromArguments)
{
    // The file ends in "\n", yet Python and unzip are given the password without it, so the
    // program must strip the line end.
    WriteFile(At("pw"), std::string("s3cret-Word\n"));
    WriteFile(At("wrong"), std::string("not-it\n"));
    const auto add = Cli("add enc.zip --password-file pw -r --paths tree");
    ASSERT_EQ(add.exitCode, 0) << add.err;
    const PyArchive py = ReadWithPython(At("enc.zip"), "s3cret-Word");
    ASSERT_TRUE(py.ok) << py.error;
    EXPECT_EQ(py.entries.at("tree/big.bin").crc, Crc(MixedBytes(300000, 1)));
    EXPECT_EQ(UnzipTest(At("enc.zip"), "s3cret-Word"), 0);
    EXPECT_NE(UnzipTest(At("enc.zip"), "not-it"), 0);
    // The listing flags encrypted entries (folders are never encrypted).
    const auto list = Cli("list enc.zip tree/a.txt 'tree/sub/'");
    EXPECT_NE(list.out.find(" -e tree/a.txt\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(" -- tree/sub/\n"), std::string::npos) << list.out;

    // A wrong password is exit code 1 and leaves no partial file behind.
    const auto wrong = Cli("extract enc.zip -d w --password-file wrong tree/a.txt");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("tree/a.txt: wrong password"), std::string::npos) << wrong.err;
    EXPECT_FALSE(fs::exists(At("w/tree/a.txt")));

    const auto none = Cli("test enc.zip tree/a.txt");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("tree/a.txt: encrypted, no password given"), std::string::npos) << none.err;

    // From standard input, as a script would pass it.
    const auto piped = Cli("extract enc.zip -d p --password-file -", At("pw"));
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(Text(At("p/tree/sub/deeper/c.log")), MixedBytes(70000, 3));

    // A password typed as an argument is refused and never echoed.
    const auto argument = Cli("extract enc.zip -d q --password=s3cret-Word");
    EXPECT_EQ(argument.exitCode, 2);
    EXPECT_EQ(argument.err.find("s3cret"), std::string::npos) << argument.err;
    // Asking needs a terminal; without one the run stops before doing anything.
    const auto prompt = Cli("add enc2.zip -p tree/a.txt");
    EXPECT_EQ(prompt.exitCode, 2);
    EXPECT_NE(prompt.err.find("no terminal"), std::string::npos) << prompt.err;
    EXPECT_FALSE(fs::exists(At("enc2.zip")));
}

// On a terminal (a pseudo-terminal made by script(1)): the progress line, the password
// asked for twice with echo off, the overwrite question. The answers are typed after
// the questions appear, as a person would.
TEST_F(CliTest, OnATerminalProgressIsShownAndPasswordsAreAskedWithEchoOff)
{
    if (!HasTool("script"))
        GTEST_SKIP() << "script (util-linux) is not installed";
    // script -qec runs the command on a pseudo-terminal and copies what it shows to standard
    // output; its own record goes to /dev/null. The sleeps let each answer arrive after its
    // question. Text typed while echo is still on would be echoed by the terminal and appear in
    // the output.
    auto onTerminal = [&](const std::string& args, const std::string& typed) {
        const std::string command = Quote(QUIBA_CLI_BINARY) + " " + args;
        return RunCommand("cd " + Quote(dir.Path().string()) + " && (" + typed + ") | script -qec " + Quote(command) +
                          " /dev/null");
    };
    const auto add = onTerminal("add tty.zip -p --paths tree/big.bin tree/a.txt",
                                "sleep 2; printf 'Pass-Word7\\n'; sleep 1; printf 'Pass-Word7\\n'");
    EXPECT_EQ(add.exitCode, 0) << add.output;
    EXPECT_NE(add.output.find("Password: "), std::string::npos) << add.output;
    EXPECT_NE(add.output.find("Repeat password: "), std::string::npos) << add.output;
    // The typed password must not appear anywhere in what the terminal showed.
    EXPECT_EQ(add.output.find("Pass-Word7"), std::string::npos) << add.output;  // never echoed
    // "\r" followed by the erase-to-end-of-line sequence is how the progress line redraws itself
    // in place.
    EXPECT_NE(add.output.find("\r\033[K"), std::string::npos) << add.output;     // the progress line
    EXPECT_NE(add.output.find("% tree/big.bin"), std::string::npos) << add.output;
    EXPECT_EQ(UnzipTest(At("tty.zip"), "Pass-Word7"), 0);

    // No password given: the encrypted entry asks for one, then the existing file asks
    // whether to replace it.
    fs::create_directories(At("ttyout/tree"));
    WriteFile(At("ttyout/tree/a.txt"), std::string("old\n"));
    // The first answer goes to the password question and the second to "Replace"; the expected
    // output shows both questions.
    const auto extract = onTerminal("extract tty.zip -d ttyout tree/a.txt",
                                    "sleep 2; printf 'Pass-Word7\\n'; sleep 1; printf 'y\\n'");
    EXPECT_EQ(extract.exitCode, 0) << extract.output;
    EXPECT_NE(extract.output.find("Replace tree/a.txt?"), std::string::npos) << extract.output;
    EXPECT_NE(extract.output.find("tree/a.txt is encrypted. Password: "), std::string::npos) << extract.output;
    EXPECT_EQ(extract.output.find("Pass-Word7"), std::string::npos) << extract.output;
    EXPECT_EQ(Text(At("ttyout/tree/a.txt")), "hello, world\n");
}

// ---- Changing archives ------------------------------------------------------------------

TEST_F(CliTest, RemoveCommentAndUpdateKeepEverythingElse)
{
    ASSERT_EQ(Cli("add c.zip -r --paths tree").exitCode, 0);
    // The single quotes keep the newline inside one argument, so the archive comment has two
    // lines.
    ASSERT_EQ(Cli("comment c.zip 'Archive comment, two\nlines'").exitCode, 0);
    const auto entry = Cli("comment c.zip --entry tree/sub/b.txt 'about b'");
    ASSERT_EQ(entry.exitCode, 0) << entry.err;
    // The comment is printed with one trailing newline added.
    EXPECT_EQ(Cli("comment c.zip").out, "Archive comment, two\nlines\n");
    EXPECT_EQ(Cli("comment -e tree/sub/b.txt c.zip").out, "about b\n");
    // Setting a comment on an entry that does not exist is exit code 1, with the name given in the
    // message.
    const auto missing = Cli("comment -e tree/none.txt c.zip x");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("tree/none.txt: no such entry"), std::string::npos) << missing.err;

    const auto removed = Cli("remove c.zip '*.log' tree/a.txt");
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_NE(removed.out.find("removing: tree/sub/deeper/c.log"), std::string::npos) << removed.out;

    // The bytes before the removal that matches nothing; exit code 1 must come with the archive
    // left exactly as it was.
    const auto before = ReadFile(At("c.zip"));
    const auto nothing = Cli("remove c.zip 'nomatch*'");
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_EQ(ReadFile(At("c.zip")), before);

    // An update adds the new file and keeps both comments.
    WriteFile(At("tree/new.txt"), std::string("new\n"));
    // Adding to an existing archive keeps the other entries and both kinds of comment, as the
    // Python checks below require.
    ASSERT_EQ(Cli("add c.zip --paths tree/new.txt").exitCode, 0);

    const PyArchive py = ReadWithPython(At("c.zip"));
    ASSERT_TRUE(py.ok) << py.error;
    EXPECT_EQ(py.comment, "Archive comment, two\nlines");
    EXPECT_EQ(py.entries.at("tree/sub/b.txt").comment, "about b");
    EXPECT_EQ(py.entries.count("tree/a.txt"), 0u);
    EXPECT_EQ(py.entries.count("tree/sub/deeper/c.log"), 0u);
    EXPECT_EQ(py.entries.at("tree/new.txt").crc, Crc("new\n"));
    EXPECT_EQ(py.entries.at("tree/big.bin").crc, Crc(MixedBytes(300000, 1)));
    EXPECT_EQ(UnzipTest(At("c.zip")), 0);
}

TEST_F(CliTest, UpdateFreshenAndReplaceFollowFileDates)
{
    // utime sets the access and modification times in whole seconds.
    auto setTime = [&](const std::string& name, time_t t) {
        utimbuf times{};
        times.actime = times.modtime = t;
        utime(At(name).c_str(), &times);
    };
    const time_t old = 1600000000;
    setTime("tree/a.txt", old);
    setTime("tree/sub/b.txt", old);
    ASSERT_EQ(Cli("add u.zip --paths tree/a.txt tree/sub/b.txt").exitCode, 0);
    // a.txt changes and gets newer; b.txt changes but keeps its date; c.log is new.
    WriteFile(At("tree/a.txt"), std::string("changed a\n"));
    setTime("tree/a.txt", old + 60);
    WriteFile(At("tree/sub/b.txt"), std::string("changed b\n"));
    setTime("tree/sub/b.txt", old);

    struct Row {
        const char* option;
        uint32_t a, b;
        bool hasNew;
    };
    const std::string oldB = MixedBytes(5000, 2);
    // --freshen replaces only entries whose file is newer. --update also adds files not in the
    // archive. --replace takes every named file whatever its date.
    const std::vector<Row> rows = {
        {"--freshen", Crc("changed a\n"), Crc(oldB), false},
        {"--update", Crc("changed a\n"), Crc(oldB), true},
        {"--replace", Crc("changed a\n"), Crc("changed b\n"), true},
    };
    const auto original = ReadFile(At("u.zip"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        // Each option starts from the same two-entry archive, so rows do not see each other's
        // changes.
        WriteFile(At("u.zip"), original);
        const auto r = Cli(std::string("add u.zip ") + row.option + " --paths tree/a.txt tree/sub/b.txt tree/sub/deeper/c.log");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const PyArchive py = ReadWithPython(At("u.zip"));
        ASSERT_TRUE(py.ok) << py.error;
        EXPECT_EQ(py.entries.at("tree/a.txt").crc, row.a);
        EXPECT_EQ(py.entries.at("tree/sub/b.txt").crc, row.b);
        EXPECT_EQ(py.entries.count("tree/sub/deeper/c.log"), row.hasNew ? 1u : 0u);
    }
}

// A split archive: numbered blocks of the given size, read back by quiba-cli through
// the last block, and by 7-Zip under the names it knows split archives by (.z01 ... .zip).
TEST_F(CliTest, SplitArchiveIsWrittenAsBlocksThatReadBack)
{
    const auto add = Cli("add set.zip --split 64k -r --paths tree");
    ASSERT_EQ(add.exitCode, 0) << add.err;
    std::vector<std::string> blocks;
    // Blocks are named "set.001", "set.002" and so on; n below 10 gets "00", otherwise "0", which
    // covers up to "set.099". The loop stops at the first number without a file.
    for (int n = 1; fs::exists(At("set." + std::string(n < 10 ? "00" : "0") + std::to_string(n))); ++n)
        blocks.push_back(At("set." + std::string(n < 10 ? "00" : "0") + std::to_string(n)));
    ASSERT_GE(blocks.size(), 3u);
    // Every block but the last must be exactly 64 × 1024 bytes; only the last may be shorter.
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
        EXPECT_EQ(fs::file_size(blocks[i]), 65536u) << blocks[i];
    const std::string last = fs::path(blocks.back()).filename().string();
    EXPECT_NE(add.out.find("the last, " + last + ", is the one to open"), std::string::npos) << add.out;

    // Test and extract are run on the last block, the one the add output says to open.
    const auto test = Cli("test " + last);
    EXPECT_EQ(test.exitCode, 0) << test.err;
    const auto extract = Cli("extract -q " + last + " -d back");
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    for (const auto& [name, data] : TreeFiles()) {
        if (name.back() != '/') {
            EXPECT_EQ(Text(At("back/tree/" + name)), data) << name;
        }
    }
    EXPECT_TRUE(fs::is_directory(At("back/tree/emptydir")));

    if (HasTool("7z")) {
        fs::create_directory(At("peer"));
        for (size_t i = 0; i < blocks.size(); ++i) {
            const std::string number = std::to_string(i + 1);
            // The peer's naming: the last block becomes "set.zip" and block i + 1 otherwise
            // becomes "set.z" plus a two-digit number, so the first block is "set.z01" and the
            // tenth "set.z10".
            const std::string name = i + 1 == blocks.size() ? "set.zip" : "set.z" + std::string(number.size() < 2 ? "0" : "") + number;
            fs::copy_file(blocks[i], fs::path(At("peer")) / name);
        }
        const auto peer = RunCommand("7z t " + Quote(At("peer/set.zip")));
        EXPECT_EQ(peer.exitCode, 0) << peer.output;
        EXPECT_NE(peer.output.find("Everything is Ok"), std::string::npos) << peer.output;
    }

    // A split archive is always written new.
    const auto again = Cli("add " + last + " --split 64k tree/a.txt");
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_NE(again.err.find("--split writes a new archive"), std::string::npos) << again.err;
    // A block size of 1000 is also refused with exit code 2, even for an archive that does not
    // exist yet.
    EXPECT_EQ(Cli("add x.zip --split 1000 tree/a.txt").exitCode, 2);
}

// ---- Damaged archives and repair --------------------------------------------------------

TEST_F(CliTest, DamagedEntryFailsTheTestAndRepairKeepsTheRest)
{
    // Level 0 stores the data as is, so b.txt's bytes can be found in the archive file and changed
    // in place.
    ASSERT_EQ(Cli("add d.zip -l 0 --paths tree/a.txt tree/sub/b.txt tree/big.bin").exitCode, 0);
    // Flip a byte inside b.txt's stored data (it is stored, so the text is in the file).
    auto bytes = ReadFile(At("d.zip"));
    const std::string data = MixedBytes(5000, 2);
    // The first 200 bytes of b.txt mark where its stored data starts; the flipped byte is 100
    // bytes into it, well inside the entry.
    const size_t at = std::string(bytes.begin(), bytes.end()).find(data.substr(0, 200));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 100] ^= 0x55;
    WriteFile(At("d.zip"), bytes);

    const auto test = Cli("test d.zip");
    // One bad entry is exit code 1, and the summary counts it among the three.
    EXPECT_EQ(test.exitCode, 1);
    EXPECT_NE(test.err.find("tree/sub/b.txt: bad CRC"), std::string::npos) << test.err;
    EXPECT_NE(test.err.find("1 of 3 entries failed"), std::string::npos) << test.err;
    EXPECT_NE(UnzipTest(At("d.zip")), 0);  // the peer agrees

    // Extraction goes on past the bad entry: the good files are written and b.txt is not left
    // behind.
    const auto extract = Cli("extract d.zip -d out");
    EXPECT_EQ(extract.exitCode, 1);
    EXPECT_EQ(Text(At("out/tree/a.txt")), "hello, world\n");
    EXPECT_FALSE(fs::exists(At("out/tree/sub/b.txt")));

    // Repair writes only the entries that check out; having left one out, it ends with 1.
    const auto repair = Cli("repair d.zip -o fixed.zip");
    EXPECT_EQ(repair.exitCode, 1) << repair.err;
    EXPECT_NE(repair.out.find("2 entries kept, 1 left out"), std::string::npos) << repair.out;
    const PyArchive py = ReadWithPython(At("fixed.zip"));
    ASSERT_TRUE(py.ok) << py.error;
    EXPECT_EQ(Names(py), (std::set<std::string>{"tree/a.txt", "tree/big.bin"}));
    EXPECT_EQ(UnzipTest(At("fixed.zip")), 0);
    EXPECT_EQ(ReadFile(At("d.zip")), bytes);  // the damaged file is not changed

    // An existing output file is not overwritten: exit code 2 names it.
    const auto again = Cli("repair d.zip -o fixed.zip");
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_NE(again.err.find("fixed.zip: exists"), std::string::npos) << again.err;
}

// Entries whose CRC matches what was decoded while their data did not decode whole
// (DamagedEntries.h): the test fails each one, extraction leaves it out and goes on.
TEST_F(CliTest, EntriesThatDoNotDecodeWholeFailWhateverTheirCrc)
{
    // Each damaged form is written over the same archive name in turn; every one must fail alone
    // while "good.txt" still extracts.
    for (const DamagedEntry& d : DamagedEntries()) {
        SCOPED_TRACE(d.name);
        WriteFile(At("damaged.zip"), DamagedArchive(d));
        const auto test = Cli("test damaged.zip");
        EXPECT_EQ(test.exitCode, 1);
        EXPECT_NE(test.err.find("quiba-cli: " + d.name + ": "), std::string::npos) << test.err;
        EXPECT_NE(test.err.find("1 of 2 entries failed"), std::string::npos) << test.err;

        // -o always because "out/good.txt" exists from the previous iteration; without it, that
        // file would be kept and reported as not overwritten.
        const auto extract = Cli("extract damaged.zip -d out -o always");
        EXPECT_EQ(extract.exitCode, 1);
        EXPECT_FALSE(fs::exists(At("out/" + d.name)));
        EXPECT_EQ(Text(At("out/good.txt")), "fine");
    }
}

TEST_F(CliTest, RepairRebuildsACutOffArchiveFromItsEntries)
{
    // Four files at level 6; "c.log" is added last, so it is the entry the cut reaches.
    ASSERT_EQ(Cli("add whole.zip -l 6 --paths tree/a.txt tree/sub/b.txt tree/big.bin tree/sub/deeper/c.log").exitCode,
              0);
    // Cut inside the last entry: the directory and the end record are gone.
    const PyArchive full = ReadWithPython(At("whole.zip"));
    ASSERT_TRUE(full.ok) << full.error;
    auto bytes = ReadFile(At("whole.zip"));
    // Dropping the last 20000 bytes removes the end of the last entry's data together with
    // everything written after it.
    bytes.resize(bytes.size() - 20000);
    WriteFile(At("cut.zip"), bytes);

    const auto list = Cli("list cut.zip");
    // With no end record, list cannot read the archive: exit code 3.
    EXPECT_EQ(list.exitCode, 3);
    EXPECT_NE(list.err.find("cut.zip: Not a valid zip file"), std::string::npos) << list.err;

    // Repair scans the entries themselves. It recovers the three whole ones and ends with 1
    // because the cut one is lost.
    const auto repair = Cli("repair cut.zip -o fixed.zip");
    EXPECT_EQ(repair.exitCode, 1) << repair.err;
    const PyArchive py = ReadWithPython(At("fixed.zip"));
    ASSERT_TRUE(py.ok) << py.error;
    EXPECT_EQ(Names(py), (std::set<std::string>{"tree/a.txt", "tree/sub/b.txt", "tree/big.bin"}));
    EXPECT_EQ(py.entries.at("tree/big.bin").crc, Crc(MixedBytes(300000, 1)));
    EXPECT_EQ(UnzipTest(At("fixed.zip")), 0);
}

// ---- Bad input and help -----------------------------------------------------------------

TEST_F(CliTest, BadInputGivesTheDocumentedExitCodeAndNamesTheFile)
{
    // A valid archive for the rows that must fail on their options; it must come out unchanged.
    ASSERT_EQ(Cli("add good.zip tree/a.txt").exitCode, 0);
    WriteFile(At("junk.zip"), MixedBytes(5000, 7));
    WriteFile(At("empty.zip"), std::string());
    struct Row {
        const char* args;
        int exitCode;
        const char* message;  // part of standard error
    };
    // The codes used here: 1 when some of the work could not be done, 2 for wrong usage, 3 when
    // the archive itself cannot be read. Each row also names the expected text of the message.
    const std::vector<Row> rows = {
        {"list missing.zip", 3, "quiba-cli: missing.zip: no such archive"},
        {"test missing.zip", 3, "quiba-cli: missing.zip: no such archive"},
        {"extract missing.zip -d o", 3, "quiba-cli: missing.zip: no such archive"},
        {"remove missing.zip x", 3, "quiba-cli: missing.zip: no such archive"},
        {"list tree", 3, "quiba-cli: tree: is a folder, not an archive"},
        {"extract tree -d o", 3, "quiba-cli: tree: is a folder"},
        {"add tree tree/a.txt", 3, "quiba-cli: tree: is a folder"},
        {"test junk.zip", 3, "quiba-cli: junk.zip: Not a valid zip file"},
        {"list empty.zip", 3, "quiba-cli: empty.zip: Not a valid zip file! (the file is empty)"},
        {"add junk.zip tree/a.txt", 3, "quiba-cli: junk.zip: Not a valid zip file"},
        {"list --frob good.zip", 2, "unknown option '--frob'"},
        {"extract -Z good.zip", 2, "unknown option '-Z'"},
        {"frob good.zip", 2, "unknown command 'frob'"},
        {"", 2, "Usage: quiba-cli COMMAND"},
        {"list", 2, "no archive given"},
        {"add good.zip", 2, "no files given"},
        {"remove good.zip", 2, "no patterns given"},
        {"add good.zip -l 12 tree/a.txt", 2, "the level must be a digit"},
        {"add new.zip tree/nothere.txt", 1, "new.zip: nothing added; no archive written"},
        {"extract good.zip -o sometimes", 2, "unknown overwrite mode 'sometimes'"},
        {"list --sort weight good.zip", 2, "unknown sort order 'weight'"},
        {"extract good.zip -d", 2, "option '-d' needs a value"},
        {"repair good.zip", 2, "no output file given"},
        {"add good.zip --password-file nofile tree/a.txt", 2, "nofile: cannot read the password file"},
    };
    const auto goodBefore = ReadFile(At("good.zip"));
    const auto junkBefore = ReadFile(At("junk.zip"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        const auto r = Cli(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
    // None of them touched an archive.
    EXPECT_EQ(ReadFile(At("good.zip")), goodBefore);
    EXPECT_EQ(ReadFile(At("junk.zip")), junkBefore);
    EXPECT_FALSE(fs::exists(At("missing.zip")));
    EXPECT_FALSE(fs::exists(At("new.zip")));
}

TEST_F(CliTest, EveryCommandHasHelp)
{
    for (const char* command : {"list", "test", "extract", "add", "remove", "comment", "repair", "sfx"}) {
        SCOPED_TRACE(command);
        const auto r = Cli(std::string(command) + " --help");
        EXPECT_EQ(r.exitCode, 0);
        // rfind at position 0 returning 0 means the help starts with "Usage: quiba-cli " and the
        // command name.
        EXPECT_EQ(r.out.rfind(std::string("Usage: quiba-cli ") + command + " ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("Exit codes"), std::string::npos) << r.out;
    }
    const auto main = Cli("--help");
    EXPECT_EQ(main.exitCode, 0);
    // The main help must spell out exit code 3 in its list of codes.
    EXPECT_NE(main.out.find("3  the archive cannot be read"), std::string::npos) << main.out;
}

// ---- Self-extractor ---------------------------------------------------------------------

TEST_F(CliTest, SelfExtractorIsTheStubFollowedByAWorkingArchive)
{
    ASSERT_EQ(Cli("add s.zip -r --paths tree").exitCode, 0);
    ASSERT_EQ(Cli("comment s.zip 'kept comment'").exitCode, 0);
    // The stub starts with "MZ" followed by filler; it does not have to run, only to come first in
    // the output.
    const std::string stub = "MZ" + MixedBytes(6000, 11);
    WriteFile(At("stub.bin"), stub);
    const auto r = Cli("sfx s.zip --stub stub.bin -o s-setup");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto program = ReadFile(At("s-setup"));
    ASSERT_GT(program.size(), stub.size());
    // The output must begin with the stub byte for byte; the archive follows it.
    EXPECT_EQ(std::string(program.begin(), program.begin() + static_cast<long>(stub.size())), stub);
    // unzip and Python must both still read the archive behind the stub, its comment included.
    EXPECT_EQ(UnzipTest(At("s-setup")), 0);
    const PyArchive py = ReadWithPython(At("s-setup"));
    ASSERT_TRUE(py.ok) << py.error;
    EXPECT_EQ(py.comment, "kept comment");
    EXPECT_EQ(py.entries.at("tree/big.bin").crc, Crc(MixedBytes(300000, 1)));
    // With -o given, no file under the default-looking name "s.EXE" may appear.
    EXPECT_FALSE(fs::exists(At("s.EXE")));

    // A missing stub is a usage error, exit code 2, naming the file.
    const auto noStub = Cli("sfx s.zip --stub nothere.bin");
    EXPECT_EQ(noStub.exitCode, 2);
    EXPECT_NE(noStub.err.find("nothere.bin: no such stub program"), std::string::npos) << noStub.err;
}

// ---- Signals ------------------------------------------------------------------------------

// A file of size zero bytes that takes no room: a hole.
void MakeSparseFile(const std::string& path, uint64_t size)
{
    WriteFile(path, "");
    // Growing the empty file fills it with zero bytes; on filesystems with sparse files no blocks
    // are allocated for them.
    fs::resize_file(path, size);
}

// An archive of one stored entry of size zero bytes whose data is a hole in the file,
// so that a long read costs no disk space.
void MakeSparseArchive(const std::string& path, const std::string& name, uint32_t size)
{
    const std::vector<char> mebibyte(1 << 20, 0);
    // The entry's data is all zero bytes, so its CRC is built by chaining the CRC of one zeroed
    // mebibyte once per mebibyte. For 4095 MiB that is 4095 combines instead of reading 4 GiB.
    const uLong crcOfMebibyte = crc32(0, reinterpret_cast<const Bytef*>(mebibyte.data()), 1u << 20);
    uLong crc = crc32(0, nullptr, 0);
    // Sizes must be whole mebibytes for the chaining below; ASSERT_EQ returns from this function
    // on failure and marks the test failed.
    ASSERT_EQ(size % (1u << 20), 0u);
    for (uint32_t done = 0; done < size; done += 1u << 20)
        crc = crc32_combine(crc, crcOfMebibyte, 1 << 20);
    // Fields are written little-endian: u16 writes the low byte first, and u32 writes its low half
    // first.
    auto u16 = [](std::string& s, unsigned v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); };
    auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
    std::string local;
    u32(local, 0x04034b50);
    for (unsigned v : {10u, 0u, 0u, 0u, 0x21u})  // version, flags, stored, time, date
        u16(local, v);
    // The CRC, then the packed and unpacked sizes, which are equal because the entry is stored.
    u32(local, static_cast<uint32_t>(crc)), u32(local, size), u32(local, size);
    // Name length, then an extra-field length of 0, so the data starts right after the name.
    u16(local, static_cast<unsigned>(name.size())), u16(local, 0);
    local += name;
    std::string central;
    u32(central, 0x02014b50);
    for (unsigned v : {20u, 10u, 0u, 0u, 0u, 0x21u})  // made by, version, flags, stored, time, date
        u16(central, v);
    u32(central, static_cast<uint32_t>(crc)), u32(central, size), u32(central, size);
    for (unsigned v : {static_cast<unsigned>(name.size()), 0u, 0u, 0u, 0u})  // lengths, disk, internal
        u16(central, v);
    // The local header offset is 0 because the local header is the first thing in the file.
    u32(central, 0), u32(central, 0);  // external attributes, local header offset
    central += name;
    std::string end;
    u32(end, 0x06054b50);
    // Two disk numbers of 0, then one entry on this disk and one in all.
    for (unsigned v : {0u, 0u, 1u, 1u})
        u16(end, v);
    // The directory starts right after the header and the data, at local.size() + size.
    u32(end, static_cast<uint32_t>(central.size())), u32(end, static_cast<uint32_t>(local.size() + size));
    u16(end, 0);
    // The file is first made full length as a hole. The header is written over its start, and the
    // directory and end record are appended after the end, so the data region stays unwritten.
    MakeSparseFile(path, local.size() + size);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(local.data(), static_cast<std::streamsize>(local.size()));
    out.seekp(0, std::ios::end);
    out.write(central.data(), static_cast<std::streamsize>(central.size()));
    out.write(end.data(), static_cast<std::streamsize>(end.size()));
}

// Whether process pid has a handler installed for signal (its SigCgt mask, Linux).
bool CatchesSignal(pid_t pid, int signal)
{
    // SigCgt is a hex mask of the signals with a handler, where signal n is bit n - 1; SIGTERM
    // (15) is bit 14. A process that has gone away gives no file and so false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// exited is false when the process was killed, whether by the signal itself or by the bound below.
struct SignalledRun {
    bool exited = false;  // by itself, within the bound
    int exitCode = -1;
    std::string err;
};

// Starts quiba-cli with args in folder, sends signal once the program is ready for it
// and a moment into the run, and waits for it to end (at most ten seconds, a bound far
// above the second it may take).
SignalledRun RunAndSignal(const fs::path& folder, const std::vector<std::string>& args, int signal)
{
    const std::string errFile = (folder / "stderr.txt").string();
    const pid_t pid = fork();
    // In the child, stdin and stdout go to /dev/null and stderr to errFile before exec. execv
    // takes the arguments as they are, with no shell quoting. Any setup failure exits with 127.
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        dup2(in, 0), dup2(out, 1), dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(QUIBA_CLI_BINARY)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QUIBA_CLI_BINARY, argv.data());
        _exit(127);
    }
    SignalledRun run;
    // If fork fails, exited stays false and the caller's ASSERT reports it.
    if (pid < 0)
        return run;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The signal is sent only after the program has installed its handler; sent earlier, the
    // default action would end the process and no message would be written.
    while (!CatchesSignal(pid, signal) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A further 100 ms so the run is into its long read before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, signal);
    // If it has not ended ten seconds later, it is killed and reaped, and exited stays false.
    const auto bound = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > bound) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.exited = WIFEXITED(status);
    // A process ended by a signal is not WIFEXITED, so exitCode stays -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = Text(errFile);
    // errFile was created after the caller listed the folder, so it is removed to keep the
    // listings equal.
    fs::remove(errFile);
    return run;
}

// What a file holds: its bytes, or for a file too large to read in a test (a sparse
// archive) its size, date and both ends.
std::string Snapshot(const std::string& path)
{
    // Files under 16 MiB are compared whole. Larger ones are summed up by size, mtime to the
    // nanosecond, and the first and last 64 KiB. Any rewrite would change the mtime, and a change
    // near either end would change the bytes kept.
    const uint64_t size = fs::file_size(path);
    if (size < (16u << 20))
        return Text(path);
    struct stat info {};
    stat(path.c_str(), &info);
    std::string ends(1 << 16, '\0');
    std::string tail(1 << 16, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(ends.data(), static_cast<std::streamsize>(ends.size()));
    // Seeks back 64 KiB from the end of the file to read the tail.
    in.seekg(-static_cast<std::streamoff>(tail.size()), std::ios::end);
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    return std::to_string(size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + " " + ends + tail;
}

// Only the folder's top level, by name; it is compared before and after a run so that a work file
// left beside the archive shows up.
std::set<std::string> FolderListing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// 4095 MiB is 4293918720 bytes: a whole number of mebibytes, as MakeSparseArchive requires, and
// below 2^32, so it fits the 32-bit size fields it writes.
constexpr uint32_t kLongEntrySize = 4095u << 20;  // a few seconds of work for any command

struct SignalCase {
    int signal;
    bool writing;  // add a long file to the archive, or test a long entry of it
};

class CliSignals : public CliTest, public ::testing::WithParamInterface<SignalCase> {};

// SIGINT and SIGTERM stop a run at its next check: the program says it was interrupted,
// ends with exit code 1, and the archive is as it was, with no work file left beside it.
TEST_P(CliSignals, StopTheRunAndLeaveTheArchiveAsItWas)
{
    // The writing case adds a sparse 4095 MiB file to an archive of the tree. The other case tests
    // a sparse archive holding one 4095 MiB entry. Either way the run reads zeros for a long time.
    const SignalCase c = GetParam();
    std::vector<std::string> args;
    if (c.writing) {
        ASSERT_EQ(Cli("add a.zip -r --paths tree").exitCode, 0);
        MakeSparseFile(At("long.bin"), kLongEntrySize);
        args = {"add", "a.zip", "long.bin"};
    } else {
        MakeSparseArchive(At("a.zip"), "long.bin", kLongEntrySize);
        args = {"test", "a.zip"};
    }
    // Taken before the run, so both the archive and the folder contents can be compared after the
    // signal.
    const std::string before = Snapshot(At("a.zip"));
    const auto listing = FolderListing(dir.Path());
    const SignalledRun run = RunAndSignal(dir.Path(), args, c.signal);
    ASSERT_TRUE(run.exited) << "still running after the bound, or killed by the signal";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("quiba-cli: a.zip: interrupted"), std::string::npos) << run.err;
    // EXPECT_TRUE on == rather than EXPECT_EQ, so a mismatch does not print two snapshots of up to
    // 128 KiB each.
    EXPECT_TRUE(Snapshot(At("a.zip")) == before);
    EXPECT_EQ(FolderListing(dir.Path()), listing);
}

// Both signals, once while reading and once while writing.
INSTANTIATE_TEST_SUITE_P(Runs, CliSignals,
                         ::testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGINT, false},
                                           SignalCase{SIGTERM, true}, SignalCase{SIGINT, true}));

// ---- Names in legacy code pages, UTF-8 names, Unix modes and links -----------------------

// An archive from an old Russian DOS tool: its CP866 names read as CP437 by default and as
// Cyrillic with --name-encoding cp866, in list, test and extract alike; the archive is
// left as it was.
TEST_F(CliTest, NameEncodingReadsCp866NamesInListTestAndExtract)
{
    // Built in memory from Cp866Entries; the same bytes are compared at the end to show nothing
    // was rewritten.
    WriteFile(At("ru.zip"), LegacyNamedArchive(Cp866Entries()));
    const std::string before = Text(At("ru.zip"));
    const auto plain = Cli("list ru.zip");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // Without the option the first Cyrillic name must not appear; the next check looks for the
    // name as read in the default code page.
    EXPECT_EQ(plain.out.find(kCp866Names[0]), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find(" \u00C5\u03B1\u00BF\u00F3\u00D1\u0393.txt\n"), std::string::npos) << plain.out;

    const auto list = Cli("list --name-encoding cp866 ru.zip");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    for (const char* name : kCp866Names)
        EXPECT_NE(list.out.find(std::string(" ") + name + "\n"), std::string::npos) << list.out;
    const auto test = Cli("test --name-encoding cp866 ru.zip");
    EXPECT_EQ(test.exitCode, 0) << test.err;
    // The test output names each entry followed by two spaces and "OK".
    EXPECT_NE(test.out.find(std::string("testing: ") + kCp866Names[1] + "  OK"), std::string::npos) << test.out;
    // "CP866" in capitals works as well as "cp866", so the encoding name is matched without regard
    // to case.
    const auto extract = Cli("extract --name-encoding CP866 ru.zip -d out");
    EXPECT_EQ(extract.exitCode, 0) << extract.err;
    EXPECT_EQ(Text(At("out/" + std::string(kCp866Names[0]))), "privet\n");
    EXPECT_EQ(Text(At("out/" + std::string(kCp866Names[1]))), "otchet\n");
    EXPECT_EQ(Text(At("ru.zip")), before);

    // An encoding the program does not know is a usage error, exit code 2.
    const auto unknown = Cli("list --name-encoding koi8-r ru.zip");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown name encoding 'koi8-r'"), std::string::npos) << unknown.err;
}

// What Python reads of each entry: raw name bytes (hex), UTF-8 flag, host, Unix mode and,
// for links, the data.
std::map<std::string, std::string> PythonEntryForms(const std::string& archive)
{
    // The script prints, for every entry, fields separated by "|": Python's name, the raw name
    // bytes as hex, the UTF-8 flag as 1 or 0, the host number, the Unix mode in octal and, for a
    // symbolic link, its target. Python reads names without bit 11 as CP437, so encoding back with
    // the same code page gives the stored bytes.
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "for i in z.infolist():\n"
        "    utf8 = i.flag_bits & 0x800\n"
        "    raw = i.filename.encode('utf-8' if utf8 else 'cp437')\n"
        "    mode = i.external_attr >> 16\n"
        "    data = z.read(i).decode() if mode & 0o170000 == 0o120000 else ''\n"
        "    print(i.filename, raw.hex(), 1 if utf8 else 0, i.create_system, oct(mode), data, sep='|')\n";
    const auto r = RunCommand("python3 -c " + Quote(script) + " " + Quote(archive));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::map<std::string, std::string> forms;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
        forms[line.substr(0, line.find('|'))] = line.substr(line.find('|') + 1);
    return forms;
}

// Names that are not plain ASCII are UTF-8 with flag bit 11 and the entries say Unix
// with their modes; --dos-names writes CP437 names in MS-DOS entries instead. Plain
// ASCII names are written the same either way.
TEST_F(CliTest, NamesAreUtf8UnlessDosNamesAreAskedFor)
{
    fs::create_directories(At("names"));
    WriteFile(At("names/caf\u00E9.txt"), std::string("x"));
    WriteFile(At("names/run.sh"), std::string("#!/bin/sh\n"));
    // Setting the modes explicitly keeps the umask from deciding the stored modes expected below.
    fs::permissions(At("names/run.sh"), fs::perms(0755));
    fs::permissions(At("names/caf\u00E9.txt"), fs::perms(0640));
    ASSERT_EQ(Cli("add -j utf8.zip names/caf\u00E9.txt names/run.sh").exitCode, 0);
    ASSERT_EQ(Cli("add -j --dos-names dos.zip names/caf\u00E9.txt names/run.sh").exitCode, 0);
    const auto utf8 = PythonEntryForms(At("utf8.zip"));
    // The non-ASCII name carries flag 1 and host 3 with the regular-file mode. run.sh's ASCII name
    // has flag 0 and keeps its executable mode.
    EXPECT_EQ(utf8.at("caf\u00E9.txt"), "636166c3a92e747874|1|3|0o100640|");
    EXPECT_EQ(utf8.at("run.sh"), "72756e2e7368|0|3|0o100755|");
    const auto dos = PythonEntryForms(At("dos.zip"));
    // With --dos-names both entries show host 0 and no Unix mode, and the non-ASCII name is stored
    // in CP437 bytes.
    EXPECT_EQ(dos.at("caf\u00E9.txt"), "636166822e747874|0|0|0o0|");
    EXPECT_EQ(dos.at("run.sh"), "72756e2e7368|0|0|0o0|");
    // unzip shows the UTF-8 name as it is (the DOS form is for the old tools).
    const auto listed = RunCommand("LC_ALL=C.UTF-8 unzip -Z1 " + Quote(At("utf8.zip")));
    EXPECT_NE(listed.output.find("caf\u00E9.txt\n"), std::string::npos) << listed.output;
}

// Links are stored as links by default (their target as data) and followed with
// --no-symlinks; a link to a folder is a link entry too and is never entered.
TEST_F(CliTest, SymbolicLinksAreStoredAsLinksUnlessTurnedOff)
{
    fs::create_directories(At("linked/folder"));
    WriteFile(At("linked/target.txt"), std::string("target data\n"));
    WriteFile(At("linked/folder/inner.txt"), std::string("inner\n"));
    // Both links are relative, so the targets stored are "target.txt" and "folder", as given here.
    fs::create_symlink("target.txt", At("linked/file-link"));
    fs::create_symlink("folder", At("linked/folder-link"));
    ASSERT_EQ(Cli("add -r --paths links.zip linked").exitCode, 0);
    const auto links = PythonEntryForms(At("links.zip"));
    // Mode 0o120777 marks a symbolic link, and the last field is the target stored as the entry's
    // data.
    EXPECT_EQ(links.at("linked/file-link"), "6c696e6b65642f66696c652d6c696e6b|0|3|0o120777|target.txt");
    EXPECT_EQ(links.at("linked/folder-link"), "6c696e6b65642f666f6c6465722d6c696e6b|0|3|0o120777|folder");
    EXPECT_EQ(links.count("linked/folder-link/inner.txt"), 0u);

    // With --no-symlinks the link is read through, so the entry holds the target file's bytes
    // under the link's name.
    ASSERT_EQ(Cli("add -j --no-symlinks copies.zip linked/file-link").exitCode, 0);
    const PyArchive copies = ReadWithPython(At("copies.zip"));
    ASSERT_TRUE(copies.ok) << copies.error;
    ASSERT_EQ(copies.entries.count("file-link"), 1u);
    EXPECT_EQ(copies.entries.at("file-link").crc, Crc("target data\n"));

    const auto extracted = Cli("extract links.zip -d out");
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    // The extracted link keeps its relative target.
    EXPECT_EQ(fs::read_symlink(At("out/linked/file-link")).string(), "target.txt");
    EXPECT_EQ(Text(At("out/linked/folder-link/inner.txt")), "inner\n");  // through the link made
}

// A link entry whose target leads outside the destination is a plain file holding the
// target, with a warning; the special mode bits come back only when asked for.
TEST_F(CliTest, OutsideLinksBecomeFilesAndSpecialBitsNeedAsking)
{
    // The script writes two Unix entries: a link whose target climbs out of the destination, and a
    // regular file with mode 0o104755, which has the set-user-ID bit.
    const std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    for name, mode, data in [('escape', 0o120777, '../../etc/passwd'), ('tool', 0o104755, 'setuid')]:\n"
        "        i = zipfile.ZipInfo(name)\n"
        "        i.create_system = 3\n"
        "        i.external_attr = mode << 16\n"
        "        z.writestr(i, data)\n";
    ASSERT_EQ(RunCommand("python3 -c " + Quote(script) + " " + Quote(At("odd.zip"))).exitCode, 0);
    const auto plain = Cli("extract odd.zip -d plain");
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.err.find("quiba-cli: escape: the link's target ../../etc/passwd leads outside the destination: "
                             "extracted as a file holding it"),
              std::string::npos)
        << plain.err;
    EXPECT_FALSE(fs::is_symlink(At("plain/escape")));
    EXPECT_EQ(Text(At("plain/escape")), "../../etc/passwd");
    // fs::perms::mask covers 07777. Without the option, the extra bit is cleared and 0755 remains.
    EXPECT_EQ(static_cast<unsigned>(fs::status(At("plain/tool")).permissions() & fs::perms::mask), 0755u);
    ASSERT_EQ(Cli("extract --keep-special-bits odd.zip -d kept").exitCode, 0);
    // With --keep-special-bits the same entry comes back as 04755.
    EXPECT_EQ(static_cast<unsigned>(fs::status(At("kept/tool")).permissions() & fs::perms::mask), 04755u);
}

}  // namespace

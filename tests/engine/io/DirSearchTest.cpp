#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "io/DirSearch.h"
#include "platform/NativePath.h"

using namespace quiba;
namespace fs = std::filesystem;

namespace {

class DirSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("quiba-dirsearch-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override
    {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    void MakeFile(const std::string& relative, size_t size = 3)
    {
        const fs::path file = root_ / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << std::string(size, 'x');
    }

    // The engine form of a path under the test folder.
    std::string Engine(const std::string& relative = {}) const
    {
        return platform::FromNativePath(relative.empty() ? root_.string() : (root_ / relative).string());
    }

    // Every path of the walk, relative to the test folder, in walk order.
    std::vector<std::string> Walk(const std::string& start, bool recurse, const std::string& pattern,
                                  std::vector<uint64_t>* sizes = nullptr)
    {
        TDirSearch search(start, recurse, pattern);
        std::vector<std::string> out;
        const std::string prefix = Engine() + "\\";
        uint64_t size = 0;
        for (std::string path = search.NextFile(size); !path.empty(); path = search.NextFile(size)) {
            EXPECT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
            out.push_back(path.substr(prefix.size()));
            if (sizes)
                sizes->push_back(size);
            if (out.size() > 10000)
                break;  // a runaway walk fails the test instead of hanging it
        }
        return out;
    }

    fs::path root_;
};

std::set<std::string> AsSet(const std::vector<std::string>& v)
{
    return {v.begin(), v.end()};
}

}  // namespace

// "<root>\data\*\logs\" with "*.log": only the folders named logs one level below each
// child of data are listed.
TEST_F(DirSearchTest, WildcardDirectoryComponents)
{
    MakeFile("data/a/logs/x.log");
    MakeFile("data/a/logs/y.txt");
    MakeFile("data/a/other/z.log");
    MakeFile("data/a/x/logs/two-below.log");
    MakeFile("data/b/logs/w.log");
    MakeFile("data/b/logs/sub/deep.log");
    MakeFile("data/B2/LOGS/upper.log");
    MakeFile("data/c/readme.log");
    MakeFile("data/logs/top.log");
    MakeFile("data/file.log");

    const std::string start = Engine("data") + "\\*\\logs\\";
    EXPECT_EQ(AsSet(Walk(start, false, "*.log")),
              (std::set<std::string>{"data\\a\\logs\\x.log", "data\\b\\logs\\w.log", "data\\B2\\LOGS\\upper.log"}));
    EXPECT_EQ(AsSet(Walk(start, true, "*.log")),
              (std::set<std::string>{"data\\a\\logs\\x.log", "data\\b\\logs\\w.log", "data\\B2\\LOGS\\upper.log",
                                     "data\\b\\logs\\sub\\", "data\\b\\logs\\sub\\deep.log"}));
    // A pattern component with ? in the middle of the path, and the cut before it.
    TDirSearch search(Engine("data") + "\\?\\lo*s\\", false, "*.log");
    EXPECT_EQ(search.BaseDir(), Engine("data") + "\\");
    EXPECT_EQ(search.DirPatterns(), (std::vector<std::string>{"?", "lo*s"}));
}

TEST_F(DirSearchTest, RecursiveWalkIsPreOrderWithSizes)
{
    MakeFile("top/one.txt", 11);
    MakeFile("top/noext", 5);
    MakeFile("top/skip.bin", 1);
    MakeFile("top/sub/two.txt", 22);
    MakeFile("top/sub/inner/three.txt", 33);
    fs::create_directories(root_ / "top/empty");

    std::vector<uint64_t> sizes;
    const auto all = Walk(Engine("top"), true, "*.*", &sizes);
    EXPECT_EQ(AsSet(all), (std::set<std::string>{"top\\one.txt", "top\\noext", "top\\skip.bin", "top\\sub\\",
                                                 "top\\sub\\two.txt", "top\\sub\\inner\\", "top\\sub\\inner\\three.txt",
                                                 "top\\empty\\"}));
    // Each folder comes before its contents, and its contents before the next sibling of the parent.
    const auto pos = [&](const std::string& p) { return std::find(all.begin(), all.end(), p) - all.begin(); };
    EXPECT_LT(pos("top\\sub\\"), pos("top\\sub\\two.txt"));
    EXPECT_LT(pos("top\\sub\\inner\\"), pos("top\\sub\\inner\\three.txt"));
    const auto subBegin = pos("top\\sub\\");
    for (const char* inside : {"top\\sub\\two.txt", "top\\sub\\inner\\", "top\\sub\\inner\\three.txt"})
        EXPECT_LE(pos(inside) - subBegin, 3) << inside;
    EXPECT_EQ(sizes[static_cast<size_t>(pos("top\\sub\\inner\\three.txt"))], 33u);
    EXPECT_EQ(sizes[static_cast<size_t>(pos("top\\sub\\"))], 0u);

    // Without recursion folders are skipped; "*.txt" does not take the extensionless file.
    EXPECT_EQ(AsSet(Walk(Engine("top") + "\\", false, "*.txt")), (std::set<std::string>{"top\\one.txt"}));
    // A start directory given in native form works the same.
    EXPECT_EQ(AsSet(Walk((root_ / "top").string(), false, "*.txt")), (std::set<std::string>{"top\\one.txt"}));
}

// Deeper than the 21 levels a fixed stack would hold.
TEST_F(DirSearchTest, ThirtyLevelsDeep)
{
    std::string relative = "deep";
    for (int level = 1; level <= 30; ++level)
        relative += "/d" + std::to_string(level);
    MakeFile(relative + "/bottom.txt", 7);

    std::vector<uint64_t> sizes;
    const auto all = Walk(Engine("deep"), true, "*.txt", &sizes);
    ASSERT_EQ(all.size(), 31u);  // 30 folders and the file
    std::string expected = "deep\\";
    for (int level = 1; level <= 30; ++level)
        expected += "d" + std::to_string(level) + "\\";
    EXPECT_EQ(all[29], expected);
    EXPECT_EQ(all[30], expected + "bottom.txt");
    EXPECT_EQ(sizes[30], 7u);
}

// A link to a folder is not followed, so a link back up the tree ends nowhere; links to
// files are returned like the files.
TEST_F(DirSearchTest, SymbolicLinkLoopIsNotFollowed)
{
    MakeFile("tree/a/file.txt", 4);
    MakeFile("target.txt", 9);
    fs::create_directory_symlink("..", root_ / "tree/a/up");
    fs::create_directory_symlink(root_ / "tree", root_ / "tree/a/self");
    fs::create_symlink(root_ / "target.txt", root_ / "tree/link.txt");
    fs::create_symlink(root_ / "nowhere", root_ / "tree/broken.txt");

    std::vector<uint64_t> sizes;
    const auto all = Walk(Engine("tree"), true, "*", &sizes);
    EXPECT_EQ(AsSet(all), (std::set<std::string>{"tree\\a\\", "tree\\a\\file.txt", "tree\\link.txt"}));
    const auto link = std::find(all.begin(), all.end(), "tree\\link.txt") - all.begin();
    EXPECT_EQ(sizes[static_cast<size_t>(link)], 9u);
}

TEST_F(DirSearchTest, MissingFolderYieldsNothing)
{
    EXPECT_TRUE(Walk(Engine("missing"), true, "*").empty());
    MakeFile("plain.txt");
    EXPECT_TRUE(Walk(Engine("plain.txt"), true, "*").empty());
}

// Run as root (as in a CI container), the walk happens in a child process that has
// given up its privileges, since root lists any folder.
TEST_F(DirSearchTest, UnlistableFolderYieldsNoEntries)
{
    MakeFile("locked/inside/secret.txt");
    MakeFile("locked/open.txt");
    fs::permissions(root_ / "locked/inside", fs::perms::none);
    const std::set<std::string> expected{"locked\\inside\\", "locked\\open.txt"};
    if (::geteuid() != 0) {
        EXPECT_EQ(AsSet(Walk(Engine("locked"), true, "*")), expected);
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 2;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            std::set<std::string> seen;
            TDirSearch search(Engine("locked"), true, "*");
            uint64_t size = 0;
            const std::string prefix = Engine("") + "\\";
            for (std::string p = search.NextFile(size); !p.empty() && seen.size() < 100; p = search.NextFile(size))
                seen.insert(p.substr(prefix.size()));
            code = seen == expected ? 0 : 1;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "could not drop privileges to walk as an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unlistable folder must be returned, its contents not";
}

// A native name holding "\" comes back escaped and leads to the same file.
TEST_F(DirSearchTest, BackslashInNativeNameSurvives)
{
    MakeFile("odd/a\\b.txt", 6);
    TDirSearch search(Engine("odd"), false, "*.txt");
    uint64_t size = 0;
    const std::string path = search.NextFile(size);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(platform::ToNativePath(path), (root_ / "odd/a\\b.txt").string());
    EXPECT_TRUE(search.NextFile(size).empty());
}

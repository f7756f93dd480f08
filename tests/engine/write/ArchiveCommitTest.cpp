// Putting a rewritten archive in place: the permissions it ends with, and an archive
// reached through symbolic links, which is replaced at the links' end.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "VUDEvuTestSupport.h"

using namespace quiba;
using namespace quiba::test;

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Restores the process's umask when the test ends, also on a failed assertion.
class TUmask {
public:
    explicit TUmask(mode_t mask) : saved_(::umask(mask)) {}
    ~TUmask() { ::umask(saved_); }

private:
    mode_t saved_;
};

struct ModeRow {
    const char* label;
    mode_t umask;
    mode_t existing;  // the old archive's mode; 0: the archive is new
    mode_t expected;
};

class CommittedMode : public ::testing::TestWithParam<ModeRow> {};

// A new archive gets what the umask allows any new file; an updated one keeps the
// old archive's permissions whatever the umask.
TEST_P(CommittedMode, FollowsTheUmaskOrTheOldArchive)
{
    const ModeRow& row = GetParam();
    TempDir dir;
    MakeFiles(dir.Path(), {{"a.txt", "first"}, {"b.txt", "second"}});
    const std::string archive = dir / "out.zip";
    TVUDEvu zip;
    zip.TempPath = dir.Path().string();
    zip.SetZipName(archive);
    if (row.existing != 0) {
        zip.FilesList = {dir / "a.txt"};
        ASSERT_EQ(zip.ZipFiles(), 1);
        ASSERT_EQ(::chmod(archive.c_str(), row.existing), 0);
    }
    {
        TUmask mask(row.umask);
        zip.FilesList = {dir / "b.txt"};
        ASSERT_EQ(zip.ZipFiles(), 1);
    }
    EXPECT_EQ(ModeOf(archive), row.expected) << std::oct << ModeOf(archive);
    EXPECT_EQ(ReadWithEngine(archive).at("b.txt"), "second");
}

INSTANTIATE_TEST_SUITE_P(Rows, CommittedMode,
                         ::testing::Values(ModeRow{"new_umask_022", 022, 0, 0644},
                                           ModeRow{"new_umask_077", 077, 0, 0600},
                                           ModeRow{"new_umask_002", 002, 0, 0664},
                                           ModeRow{"old_0640_umask_022", 022, 0640, 0640},
                                           ModeRow{"old_0666_umask_077", 077, 0666, 0666}),
                         [](const auto& info) { return std::string(info.param.label); });

struct LinkRow {
    const char* label;
    // Links made in order, each (link path, what it points at), relative to the test
    // folder; the archive is reached through the first.
    std::vector<std::pair<std::string, std::string>> links;
};

class ArchiveBehindLinks : public ::testing::TestWithParam<LinkRow> {};

// Updating an archive through links rewrites the file at the chain's end; every link
// stays a link, pointing where it pointed, and the file keeps its permissions.
TEST_P(ArchiveBehindLinks, ReplacesTheFileAndKeepsTheLinks)
{
    const LinkRow& row = GetParam();
    TempDir dir;
    MakeFiles(dir.Path(), {{"a.txt", "first"}, {"b.txt", "second"}});
    std::filesystem::create_directories(dir.Path() / "real");
    std::filesystem::create_directories(dir.Path() / "links");
    const std::string real = dir / "real/archive.zip";
    {
        TVUDEvu first;
        first.SetZipName(real);
        first.FilesList = {dir / "a.txt"};
        ASSERT_EQ(first.ZipFiles(), 1);
    }
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    for (const auto& [link, to] : row.links) {
        const std::string target = to[0] == '/' ? dir / to.substr(1) : to;
        std::filesystem::create_symlink(target, dir.Path() / link);
    }

    TVUDEvu zip;
    zip.TempPath = (dir.Path() / "links").string();
    zip.SetZipName(dir / row.links.front().first);
    zip.FilesList = {dir / "b.txt"};
    ASSERT_EQ(zip.ZipFiles(), 1);

    for (const auto& [link, to] : row.links) {
        const auto path = dir.Path() / link;
        EXPECT_TRUE(std::filesystem::is_symlink(path)) << link;
        const std::string target = to[0] == '/' ? dir / to.substr(1) : to;
        EXPECT_EQ(std::filesystem::read_symlink(path).string(), target) << link;
    }
    EXPECT_EQ(ModeOf(real), 0640);
    const auto contents = ReadWithEngine(real);
    EXPECT_EQ(contents, (std::map<std::string, std::string>{{"a.txt", "first"}, {"b.txt", "second"}}));
    EXPECT_EQ(FolderListing(dir.Path() / "real"), std::vector<std::string>{"archive.zip"});
    if (HasTool("unzip")) {
        const auto r = RunCommand("unzip -t " + Quote(real));
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ArchiveBehindLinks,
    ::testing::Values(LinkRow{"relative_link", {{"links/archive.zip", "../real/archive.zip"}}},
                      // A leading "/" marks a target given as an absolute path.
                      LinkRow{"chain_of_two", {{"links/outer.zip", "inner.zip"}, {"links/inner.zip", "/real/archive.zip"}}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

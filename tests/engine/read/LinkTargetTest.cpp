#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "read/LinkTarget.h"

using namespace quiba;
using namespace quiba::test;

namespace {

struct LinkRow {
    const char* link;    // below the destination
    const char* target;  // as the entry holds it
    bool inside;
};

TEST(LinkTarget, TargetsResolvedFromTheLinksPlace)
{
    TempDir dir;
    const std::string dest = dir / "dest";
    std::filesystem::create_directories(dest + "/sub/deeper");
    const LinkRow rows[] = {
        {"l", "file.txt", true},
        {"sub/l", "../file.txt", true},
        {"sub/deeper/l", "../../sub", true},
        {"sub/l", ".", true},
        {"sub/l", "..", true},
        {"l", "..", false},
        {"l", "../dest/file.txt", true},  // out and back in: resolved, it is inside
        {"sub/l", "../../x", false},
        {"l", "/etc/passwd", false},
        {"l", "", false},
        {"l", "a/../../x", false},
        {"l", "a/../b", false},  // ".." after a name could climb through a later link
        {"l", "./a/./b", true},
    };
    for (const LinkRow& row : rows)
        EXPECT_EQ(LinkStaysInside(dest, dest + "/" + row.link, row.target), row.inside)
            << row.link << " -> " << row.target;
}

TEST(LinkTarget, ExistingLinksOnTheWayAreFollowed)
{
    TempDir dir;
    const std::string dest = dir / "dest";
    std::filesystem::create_directories(dest);
    std::filesystem::create_directory_symlink(dir.Path(), dest + "/up");
    std::filesystem::create_directory_symlink(dest, dest + "/self");
    EXPECT_FALSE(LinkStaysInside(dest, dest + "/l", "up/secret"));
    EXPECT_TRUE(LinkStaysInside(dest, dest + "/l", "self/file"));
    // A destination reached through a link of its own is no reason to refuse.
    const std::string viaLink = dir / "alias";
    std::filesystem::create_directory_symlink(dest, viaLink);
    EXPECT_TRUE(LinkStaysInside(viaLink, viaLink + "/l", "file"));
    EXPECT_TRUE(LinkStaysInside(dest + "/", dest + "/l", "file"));
}

TEST(LinkTarget, LinksInTheLinksOwnFolderAreFollowedBeforeClimbing)
{
    TempDir dir;
    const std::string dest = dir / "dest";
    std::filesystem::create_directories(dest + "/sub");
    // "a" is the destination itself: "a/b" -> ".." would be the destination's parent.
    std::filesystem::create_directory_symlink(".", dest + "/a");
    EXPECT_FALSE(LinkStaysInside(dest, dest + "/a/b", ".."));
    EXPECT_TRUE(LinkStaysInside(dest, dest + "/a/b", "sub"));
    // "s" leads into "sub": from there ".." is the destination again.
    std::filesystem::create_directory_symlink("sub", dest + "/s");
    EXPECT_TRUE(LinkStaysInside(dest, dest + "/s/b", ".."));
    EXPECT_FALSE(LinkStaysInside(dest, dest + "/s/b", "../.."));
}

}  // namespace

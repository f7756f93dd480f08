// The writer: new archives from files, folders and wildcards; stored names; updating,
// replacing and freshening; removing; saving changed paths and comments; the commit
// and its roll-back on a full disk or a cancel.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "VUDEvuTestSupport.h"
#include "ZipExceptions.h"
#include "platform/FileAttributes.h"

using namespace quiba;
using namespace quiba::test;

namespace {

class VUDEvuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        src = (dir.Path() / "src").string();
        std::filesystem::create_directory(src);
        MakeFiles(src, StandardFiles());
        archive = dir / "out.zip";
        zip.TempPath = (dir.Path() / "tmp").string();
        std::filesystem::create_directory(zip.TempPath);
    }

    TempDir dir;
    std::string src;
    std::string archive;
    TFaultyWriter zip;
};

TEST_F(VUDEvuTest, NewArchiveFromFolderWithPaths)
{
    zip.SetZipName(archive);
    zip.SetRootDir(src);
    zip.SetRelativePaths(true);
    zip.FilesList = {src + "/*.*"};
    EXPECT_EQ(zip.ZipFiles(), 6);
    const auto contents = ReadWithEngine(archive);
    for (const auto& [name, data] : StandardFiles()) {
        std::string stored = name;
        for (char& c : stored)
            if (c == '/')
                c = '\\';
        ASSERT_TRUE(contents.count(stored)) << stored;
        EXPECT_EQ(contents.at(stored), data) << stored;
    }
}

}  // namespace

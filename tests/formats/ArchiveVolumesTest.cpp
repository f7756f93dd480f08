// The files of a multi-volume rar set, from any one of them.

#include <gtest/gtest.h>

#include "ArchiveVolumes.h"
#include "TestSupport.h"

using namespace quiba::formats;
using namespace quiba::test;

namespace {

// Each row gives one file of a set and the whole set expected back, with the first volume first.
// Both the partN naming and the .rar/.r00 naming are covered, and files with no siblings (d.rar,
// e.tar.gz) come back alone.
TEST(ArchiveVolumes, SetsAreFoundFromAnyPart)
{
    TempDir dir;
    // The b set numbers its parts with two digits, so "part01" must be matched as well as "part1".
    // The c set has a .rar head followed by .r00 and .r01.
    for (const char* name : {"a.part1.rar", "a.part2.rar", "a.part3.rar", "b.part01.rar", "b.part02.rar", "c.rar",
                             "c.r00", "c.r01", "d.rar", "e.tar.gz"})
        WriteFile(dir / name, "x");
    struct Row {
        const char* given;
        std::vector<std::string> parts;
    };
    const Row rows[] = {
        {"a.part2.rar", {"a.part1.rar", "a.part2.rar", "a.part3.rar"}},
        {"a.part1.rar", {"a.part1.rar", "a.part2.rar", "a.part3.rar"}},
        {"b.part02.rar", {"b.part01.rar", "b.part02.rar"}},
        {"c.rar", {"c.rar", "c.r00", "c.r01"}},
        {"c.r01", {"c.rar", "c.r00", "c.r01"}},
        {"d.rar", {"d.rar"}},
        {"e.tar.gz", {"e.tar.gz"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        std::vector<std::string> expected;
        for (const std::string& p : row.parts)
            expected.push_back(dir / p);
        EXPECT_EQ(ArchiveVolumes(dir / row.given), expected);
    }
}

}  // namespace

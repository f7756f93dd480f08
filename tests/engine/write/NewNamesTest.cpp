// The set of names an update run has put in the new archive: exact names, looked up
// whole or by an entry's parts, through every growth of its table.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "format/ZipHeaderInfo.h"
#include "write/RunState.h"

using namespace quiba;

namespace {

std::unique_ptr<TZipHeaderInfo> Entry(const std::string& directory, const std::string& fileName)
{
    auto entry = std::make_unique<TZipHeaderInfo>();
    entry->SetDirectory(directory);
    entry->SetFileName(fileName);
    return entry;
}

TEST(NewNames, ExactNamesTakenOnceAndFoundWhole)
{
    struct Row { std::string directory, fileName; bool taken; };
    const Row rows[] = {
        {"inc\\", "ipt_TTL.h", true},
        {"inc\\", "ipt_ttl.h", true},   // differs in case alone: another name
        {"inc\\", "ipt_TTL.h", false},  // the same name again
        {"", "inc\\ipt_TTL.h", false},  // the same name, split elsewhere
        {"inc\\ipt_TTL.h", "", true},   // a folder "inc\ipt_TTL.h\" is another name
        {"", "", true},
        {"", "", false},
        {"dir\\", "", true},
        {"", "dir", true},
    };
    TNewNames names;
    std::vector<std::unique_ptr<TZipHeaderInfo>> kept;
    for (const Row& row : rows) {
        auto entry = Entry(row.directory, row.fileName);
        EXPECT_EQ(names.Insert(*entry), row.taken) << row.directory << "|" << row.fileName;
        kept.push_back(std::move(entry));
    }
    for (const char* present : {"inc\\ipt_TTL.h", "inc\\ipt_ttl.h", "inc\\ipt_TTL.h\\", "", "dir\\", "dir"})
        EXPECT_TRUE(names.Contains(present)) << present;
    for (const char* absent : {"INC\\IPT_TTL.H", "inc\\ipt_TTL", "ipt_TTL.h", "dir\\\\", "di"})
        EXPECT_FALSE(names.Contains(absent)) << absent;
    EXPECT_EQ(names.count("inc\\ipt_ttl.h"), 1u);
    EXPECT_EQ(names.count("inc\\IPT_ttl.h"), 0u);
}

TEST(NewNames, EmptySetHoldsNothing)
{
    TNewNames names;
    EXPECT_FALSE(names.Contains(""));
    EXPECT_FALSE(names.Contains("a"));
    names.Reserve(1000);
    EXPECT_FALSE(names.Contains("a"));
}

// Enough names to grow the table many times, with and without a reservation first:
// every name is found afterwards, none twice, and look-alikes are not.
TEST(NewNames, EveryNameFoundAfterTheTableGrows)
{
    for (const size_t reserved : {size_t{0}, size_t{20000}, size_t{5}}) {
        TNewNames names;
        names.Reserve(reserved);
        std::vector<std::unique_ptr<TZipHeaderInfo>> kept;
        const int count = 20000;
        for (int i = 0; i < count; ++i) {
            auto entry = Entry("d" + std::to_string(i % 37) + "\\", "f" + std::to_string(i) + ".txt");
            ASSERT_TRUE(names.Insert(*entry)) << i;
            kept.push_back(std::move(entry));
        }
        for (int i = 0; i < count; ++i) {
            const std::string name = "d" + std::to_string(i % 37) + "\\f" + std::to_string(i) + ".txt";
            ASSERT_TRUE(names.Contains(name)) << name;
            ASSERT_FALSE(names.Contains("d" + std::to_string((i + 1) % 37) + "\\f" + std::to_string(i) + ".txt"))
                << name;
            auto again = Entry("", name);
            ASSERT_FALSE(names.Insert(*again)) << name;
        }
    }
}

}  // namespace

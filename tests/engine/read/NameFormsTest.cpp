// How names and comments without flag bit 11 are read: Unicode path and comment blocks
// when they fit the header, Unix bytes that are UTF-8 as they are, the chosen code page
// for the rest; and how new entries write their names.

#include <gtest/gtest.h>

#include "LegacyNamedArchive.h"
#include "TestSupport.h"
#include "format/ExtraFields.h"
#include "format/UnicodeExtra.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

namespace {

std::string Block(uint16_t id, std::string_view header, std::string_view utf8)
{
    std::vector<uint8_t> extra;
    EXPECT_TRUE(AppendExtraBlock(extra, id, UnicodeExtraData(header, utf8)));
    return std::string(extra.begin(), extra.end());
}

std::vector<std::string> Names(TVOZEvOvo& reader)
{
    std::vector<std::string> names;
    for (int i = 0; i < reader.EntryCount(); ++i)
        names.push_back(reader.EntryFullName(i));
    return names;
}

TEST(NameForms, UnicodeBlocksCountWhenTheirCrcFitsTheHeader)
{
    TempDir dir;
    const std::string japanese = "\u65E5\u672C\u8A9E.txt";
    WriteFile(dir / "a.zip",
              LegacyNamedArchive({
                  {"???.txt", "a", Block(kExtraUnicodePath, "???.txt", japanese), "c?"},
                  // Renamed by a tool that did not know the block.
                  {"old.txt", "b", Block(kExtraUnicodePath, "new.txt", japanese)},
                  {"doc.txt", "c", Block(kExtraUnicodeComment, "r\x82sum\x82", "r\u00E9sum\u00E9"), "r\x82sum\x82"},
              }));
    TVOZEvOvo reader;
    reader.SetZipName(dir / "a.zip");
    reader.ReadDirectory();
    EXPECT_EQ(Names(reader), (std::vector<std::string>{japanese, "old.txt", "doc.txt"}));
    EXPECT_EQ(reader.EntryComment(0), "c?");
    EXPECT_EQ(reader.EntryComment(2), "r\u00E9sum\u00E9");
    // The data is found where the header's own name length says.
    reader.SetDestDir((dir / "out"));
    reader.DoAll = true;
    EXPECT_EQ(reader.Extract(), 3);
    const auto bytes = ReadFile(dir / ("out/" + japanese));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a");
}

TEST(NameForms, ChosenCodePageRereadsTheNamesAndNothingElse)
{
    TempDir dir;
    WriteFile(dir / "ru.zip", LegacyNamedArchive(Cp866Entries()));
    const auto before = ReadFile(dir / "ru.zip");
    TVOZEvOvo reader;
    reader.SetZipName(dir / "ru.zip");
    reader.ReadDirectory();
    EXPECT_EQ(reader.EntryName(0), "\u00C5\u03B1\u00BF\u00F3\u00D1\u0393.txt");  // CP437
    reader.SetNameEncoding(platform::TNameEncoding::Cp866);
    reader.ReadDirectory();
    EXPECT_EQ(reader.EntryName(0), kCp866Names[0]);
    EXPECT_EQ(reader.EntryFullName(1), "\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B\\"
                                       "\u043E\u0442\u0447\u0451\u0442.txt");
    for (int i = 0; i < reader.EntryCount(); ++i)
        EXPECT_TRUE(reader.TestEntry(i));
    EXPECT_EQ(ReadFile(dir / "ru.zip"), before);
}

}  // namespace

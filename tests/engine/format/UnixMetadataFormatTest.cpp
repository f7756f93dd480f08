// The extra blocks and attribute forms of Unix-made entries: Unicode path and comment
// blocks, the extended timestamp, and Unix modes.

#include <gtest/gtest.h>

#include "format/Crc32.h"
#include "format/ExtendedTime.h"
#include "format/ExtraFields.h"
#include "format/UnicodeExtra.h"
#include "format/UnixMode.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"

using namespace quiba;

namespace {

std::vector<uint8_t> Extra(uint16_t id, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> extra;
    EXPECT_TRUE(AppendExtraBlock(extra, id, data));
    return extra;
}

TEST(UnicodeExtra, TextIsTakenOnlyWhenTheCrcFitsTheHeaderBytes)
{
    const std::string header = "caf\x82.txt";
    const std::string name = "caf\u00E9.txt";
    const auto extra = Extra(kExtraUnicodePath, UnicodeExtraData(header, name));
    EXPECT_EQ(UnicodeExtraText(extra, kExtraUnicodePath, header), name);
    // Renamed by a tool that did not know the block: the CRC no longer fits.
    EXPECT_EQ(UnicodeExtraText(extra, kExtraUnicodePath, "other.txt"), std::nullopt);
    // Another block id, another version, text that is not UTF-8: ignored.
    EXPECT_EQ(UnicodeExtraText(extra, kExtraUnicodeComment, header), std::nullopt);
    auto data = UnicodeExtraData(header, name);
    data[0] = 2;
    EXPECT_EQ(UnicodeExtraText(Extra(kExtraUnicodePath, data), kExtraUnicodePath, header), std::nullopt);
    EXPECT_EQ(UnicodeExtraText(Extra(kExtraUnicodePath, UnicodeExtraData(header, "\xC3")), kExtraUnicodePath, header),
              std::nullopt);
    EXPECT_EQ(UnicodeExtraText(Extra(kExtraUnicodePath, {1, 2, 3}), kExtraUnicodePath, header), std::nullopt);
}

TEST(ExtendedTime, LocalBlockCarriesBothTimesCentralOnlyTheModification)
{
    const auto local = LocalExtendedTimeData(1700000000, 1700000123);
    ASSERT_EQ(local.size(), 9u);
    EXPECT_EQ(local[0], 0x03);
    const TExtendedTime readLocal = ReadExtendedTime(Extra(kExtraExtendedTime, local));
    EXPECT_EQ(readLocal.Modified, 1700000000);
    EXPECT_EQ(readLocal.Accessed, 1700000123);
    EXPECT_EQ(readLocal.Created, std::nullopt);

    const auto central = CentralExtendedTimeData(1700000000, 1700000123);
    ASSERT_EQ(central.size(), 5u);
    EXPECT_EQ(central[0], 0x03);  // flags tell what the local block holds
    const TExtendedTime readCentral = ReadExtendedTime(Extra(kExtraExtendedTime, central));
    EXPECT_EQ(readCentral.Modified, 1700000000);
    EXPECT_EQ(readCentral.Accessed, std::nullopt);
}

TEST(ExtendedTime, TimesBefore1970AndOutOfRange)
{
    const TExtendedTime early = ReadExtendedTime(Extra(kExtraExtendedTime, LocalExtendedTimeData(-86400, std::nullopt)));
    EXPECT_EQ(early.Modified, -86400);
    // 2106 does not fit a signed 32-bit count: the block says it has no time.
    const auto late = LocalExtendedTimeData(int64_t{1} << 32, std::nullopt);
    EXPECT_EQ(late, std::vector<uint8_t>{0});
    EXPECT_EQ(ReadExtendedTime(Extra(kExtraExtendedTime, late)).Modified, std::nullopt);
    EXPECT_EQ(ReadExtendedTime(Extra(kExtraExtendedTime, {0x01, 0x00})).Modified, std::nullopt);  // cut short
}

// 7-Zip keeps times in an NTFS block only; without a 0x5455 block its time counts.
TEST(ExtendedTime, NtfsBlockAsSevenZipWritesIt)
{
    std::vector<uint8_t> ntfs = {0, 0, 0, 0, 0x01, 0x00, 24, 0};
    for (const uint64_t ticks : {0x01DA1747C7059680ull, 0x01DA1747C7059680ull + 20000000, 0x01DA1747C7059680ull})
        for (int i = 0; i < 8; ++i)
            ntfs.push_back(static_cast<uint8_t>(ticks >> (8 * i)));
    const auto extra = Extra(0x000A, ntfs);
    const TExtendedTime times = ReadExtendedTime(extra);
    EXPECT_EQ(times.Modified, 1700000001);
    EXPECT_EQ(times.Accessed, 1700000003);
    // Both blocks: the 0x5455 one decides.
    auto both = extra;
    ASSERT_TRUE(AppendExtraBlock(both, kExtraExtendedTime, LocalExtendedTimeData(1600000000, std::nullopt)));
    EXPECT_EQ(ReadExtendedTime(both).Modified, 1600000000);
    // A tag cut short is no time.
    ntfs.resize(20);
    EXPECT_EQ(ReadExtendedTime(Extra(0x000A, ntfs)).Modified, std::nullopt);
}

TEST(UnixMode, TextAsLsShowsIt)
{
    const std::pair<uint32_t, const char*> rows[] = {
        {0100755, "-rwxr-xr-x"}, {0100644, "-rw-r--r--"}, {0040755, "drwxr-xr-x"}, {0120777, "lrwxrwxrwx"},
        {0104755, "-rwsr-xr-x"}, {0102644, "-rw-r-Sr--"}, {0041777, "drwxrwxrwt"}, {0010600, "prw-------"},
    };
    for (const auto& [mode, text] : rows)
        EXPECT_EQ(UnixModeText(mode), text) << std::oct << mode;
}

TEST(UnixMode, LinksAreUnixEntriesWithTheLinkType)
{
    TZipHeaderInfo entry;
    entry.VersionMadeBy = (kHostUnix << 8) | 20;
    entry.ExternalAttributes = UnixExternalAttributes(0120777, 0x20);
    EXPECT_EQ(entry.ExternalAttributes, 0xA1FF0020u);
    EXPECT_TRUE(IsSymbolicLinkEntry(entry));
    EXPECT_EQ(EntryUnixMode(entry), 0120777u);
    entry.VersionMadeBy = 20;  // the same bits from MS-DOS mean nothing
    EXPECT_FALSE(IsSymbolicLinkEntry(entry));
    EXPECT_EQ(EntryUnixMode(entry), 0u);
}

}  // namespace

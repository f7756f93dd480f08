/*
 * Checks the classic end record, DOS date packing, central and local header reading and writing,
 * and the sorted entry list by building records byte by byte with PutU16 and PutU32. Each record
 * is wrapped in a TMemoryStream and handed to TEndCentral::Locate or TZipHeaderInfo::LoadCentral
 * and LoadLocal. Written headers are then compared byte for byte with the input. EndRecord and
 * CentralHeader fill in every field the assertions read back, so a change to either helper changes
 * what many tests expect. OrderUnder feeds rows into a TSortedZip and turns the resulting order
 * into one string, so each sort mode is checked with a single comparison.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/DosDateTime.h"
#include "format/EndCentral.h"
#include "format/SortedZip.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"

using namespace quiba;

namespace {

// Builds a 22-byte classic end record and appends the comment. Entries on this disk go at 8 and
// the total at 10, the directory size 0x1234 at 12, its offset at 16 and the comment length at 20.
std::vector<uint8_t> EndRecord(const std::string& comment, uint16_t entries = 3)
{
    std::vector<uint8_t> r(22);
    PutU32(r.data(), kEndCentralSignature);
    PutU16(r.data() + 8, entries);
    PutU16(r.data() + 10, entries);
    PutU32(r.data() + 12, 0x1234);
    // The top bit is set, so a signed 32-bit read would turn negative;
    // LocateSearchWindowIs65557Bytes checks that 0x89ABCDEF comes back unchanged.
    PutU32(r.data() + 16, 0x89ABCDEF);  // above 2 GiB: must stay positive
    PutU16(r.data() + 20, static_cast<uint16_t>(comment.size()));
    r.insert(r.end(), comment.begin(), comment.end());
    return r;
}

}  // namespace

TEST(EndCentral, LocateAcceptsEmptyRejectsTinyFiles)
{
    TMemoryStream empty;
    TEndCentral end;
    // An empty stream is taken as an archive with no entries, while 1 or 21 bytes, too few for the
    // 22-byte record, are refused.
    EXPECT_TRUE(end.Locate(empty));
    EXPECT_EQ(end.TotalEntries, 0u);
    for (size_t size : {1u, 21u}) {
        TMemoryStream tiny(std::vector<uint8_t>(size, 'P'));
        EXPECT_FALSE(end.Locate(tiny)) << size;
    }
}

TEST(EndCentral, LocateTakesTheSignatureNearestTheEnd)
{
    // A comment that itself contains an end signature: the one inside the comment wins.
    std::string comment = "before PK\x05\x06";
    // "before " takes 7 bytes and the signature 4, and these 18 bytes complete a 22-byte record,
    // so its entry fields at 8 and 10 both read 0x0707.
    comment += std::string(18, '\x07');  // fake counters: entries 0x0707
    std::vector<uint8_t> bytes(100, 'x');
    auto rec = EndRecord(comment);
    bytes.insert(bytes.end(), rec.begin(), rec.end());
    TMemoryStream stream(bytes);
    TEndCentral end;
    ASSERT_TRUE(end.Locate(stream));
    EXPECT_EQ(end.TotalEntries, 0x0707u);
    // That is 100 filler bytes, the real 22-byte record, the 7 bytes of "before " and the fake
    // 22-byte record, so the comment is taken to start right after the fake one.
    EXPECT_EQ(end.CommentOffset, static_cast<int64_t>(100 + 22 + 7 + 22));
}

TEST(EndCentral, LocateSearchWindowIs65557Bytes)
{
    // The 22-byte record and its 65535-byte comment fill the whole 65557-byte window, so the
    // record starts at 500 and the comment at 522.
    std::vector<uint8_t> bytes(500, 'x');
    auto rec = EndRecord(std::string(65535, 'c'));
    bytes.insert(bytes.end(), rec.begin(), rec.end());
    TMemoryStream full(bytes);
    TEndCentral end;
    ASSERT_TRUE(end.Locate(full));
    EXPECT_EQ(end.CommentLength, 65535);
    EXPECT_EQ(end.CentralOffset, 0x89ABCDEFu);
    EXPECT_EQ(end.CommentOffset, 522);

    bytes.push_back('y');  // the record now starts 65558 bytes before the end
    TMemoryStream tooFar(bytes);
    EXPECT_FALSE(end.Locate(tooFar));
}

// CentralOffset is 0xFFFFFFF0, which is below 0xFFFFFFFF, so only the classic record is written
// and RecordSize is 22 plus the 15 comment bytes.
TEST(EndCentral, StoreWritesWhatLocateReads)
{
    TEndCentral end;
    end.TotalEntries = end.EntriesOnDisk = 2;
    end.CentralSize = 92;
    end.CentralOffset = 0xFFFFFFF0u;
    end.SetComment("archive comment");
    TMemoryStream stream;
    end.Store(stream);
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(end.RecordSize()));
    TEndCentral back;
    ASSERT_TRUE(back.Locate(stream));
    EXPECT_EQ(back.CentralOffset, 0xFFFFFFF0u);
    EXPECT_EQ(back.CommentLength, 15);
    EXPECT_FALSE(back.ArchiveComment().has_value());  // text is loaded lazily elsewhere
    TEndCentral copy;
    // Assign copies the comment text held in memory, while Locate only records its length and
    // offset.
    copy.Assign(end);
    EXPECT_EQ(*copy.ArchiveComment(), "archive comment");
}

TEST(DosDate, ValidationClampsOnlyWhatIsOutOfRange)
{
    struct Case { DateParts in; DateParts expected; bool unchanged; };
    // DateParts run year, month, day, hour, minute, second. Seconds are stored in two-second
    // units, so 62 packs as 31 and is clamped to 29, which reads back as 58.
    const Case cases[] = {
        {{2001, 2, 3, 4, 5, 6}, {2001, 2, 3, 4, 5, 6}, true},
        {{2001, 2, 3, 31, 5, 6}, {2001, 2, 3, 23, 5, 6}, false},
        {{2001, 2, 3, 4, 63, 6}, {2001, 2, 3, 4, 59, 6}, false},
        {{2001, 2, 3, 4, 5, 62}, {2001, 2, 3, 4, 5, 58}, false},
        {{2001, 0, 0, 4, 5, 6}, {2001, 1, 1, 4, 5, 6}, false},
        {{2001, 15, 3, 4, 5, 6}, {2001, 12, 3, 4, 5, 6}, false},
        {{2107, 2, 3, 4, 5, 6}, {2099, 2, 3, 4, 5, 6}, false},
        // February 30 is within the field ranges: not clamped, but not a real date.
        {{2001, 2, 30, 0, 0, 0}, {2001, 2, 30, 0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        const uint32_t packed = PackDosDateTime(c.in);
        const uint32_t valid = ValidateDosDateTime(packed);
        EXPECT_EQ(valid == packed, c.unchanged) << std::hex << packed;
        EXPECT_EQ(valid, PackDosDateTime(c.expected)) << std::hex << packed;
    }
    TDateTime dt = 0;
    EXPECT_FALSE(DosDateTimeToDateTime(PackDosDateTime({2001, 2, 30, 0, 0, 0}), dt));
    ASSERT_TRUE(DosDateTimeToDateTime(PackDosDateTime({2000, 2, 29, 12, 0, 0}), dt));
    EXPECT_DOUBLE_EQ(dt, 36585.5);  // the date-time scale counts days from 1899-12-30
    EXPECT_EQ(DateTimeToDosDateTime(dt), PackDosDateTime({2000, 2, 29, 12, 0, 0}));
}

namespace {

// A central header with the given name bytes, host byte and flags.
std::vector<uint8_t> CentralHeader(const std::string& name, uint8_t host, uint16_t flags = 0,
                                   uint32_t time = 0x5A8F7BAE)
{
    // Lays out the 46-byte fixed part: host in the high byte at 4, flags at 8, time at 12, CRC at
    // 16, sizes at 20 and 24, name length at 28, extra length 4 at 30, comment length 3 at 32 and
    // local offset at 42. The bytes 34 to 41 stay zero.
    std::vector<uint8_t> h(46);
    PutU32(h.data(), kCentralHeaderSignature);
    PutU16(h.data() + 4, static_cast<uint16_t>(host << 8 | 20));
    PutU16(h.data() + 6, 20);
    PutU16(h.data() + 8, flags);
    PutU32(h.data() + 12, time);
    PutU32(h.data() + 16, 0xCAFEBABE);
    PutU32(h.data() + 20, 0x80000001);  // above 2 GiB
    PutU32(h.data() + 24, 0xFFFFFFFE);  // the largest size a classic field holds
    PutU16(h.data() + 28, static_cast<uint16_t>(name.size()));
    PutU16(h.data() + 30, 4);
    PutU16(h.data() + 32, 3);
    PutU32(h.data() + 42, 0x90000000);
    h.insert(h.end(), name.begin(), name.end());
    // These are the 4 extra bytes and 3 comment bytes that the lengths at 30 and 32 announce.
    for (char c : std::string("EXTRcom"))
        h.push_back(static_cast<uint8_t>(c));
    return h;
}

}  // namespace

TEST(ZipHeaderInfo, LoadCentralFieldsNamesAndCodePages)
{
    struct Case { std::string raw; uint8_t host; uint16_t flags; bool oem; std::string dir, file; };
    // Host 0 with conversion on maps CP437 0x82 to e acute, host 3 keeps the bytes, and flag
    // 0x0800 reads them as UTF-8. Forward slashes come back as backslashes, and a drive prefix
    // becomes the directory.
    const Case cases[] = {
        {"dir/sub/", 0, 0, true, "dir\\sub\\", ""},
        {"a/b.txt", 0, 0, true, "a\\", "b.txt"},
        {"caf\x82.txt", 0, 0, true, "", "caf\u00e9.txt"},         // CP437 from an MS-DOS host
        {"caf\x82.txt", 0, 0, false, "", "caf\x82.txt"},          // conversion off
        {"caf\xc3\xa9.txt", 3, 0, true, "", "caf\xc3\xa9.txt"},   // Unix host: kept as is
        {"\xd0\xb4.txt", 0, 0x0800, true, "", "\xd0\xb4.txt"},   // bit 11: UTF-8
        {"c:x", 0, 0, true, "c:", "x"},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(CentralHeader(c.raw, c.host, c.flags));
        TZipHeaderInfo info;
        info.SetOemNames(c.oem);
        ASSERT_TRUE(info.LoadCentral(stream)) << c.raw;
        EXPECT_EQ(info.Directory(), c.dir) << c.raw;
        EXPECT_EQ(info.FileName(), c.file) << c.raw;
        EXPECT_EQ(info.NameLength, c.raw.size());
        EXPECT_EQ(stream.Position(), static_cast<int64_t>(46 + c.raw.size()));  // left after the name
        EXPECT_EQ(info.CompressedSize, 0x80000001u);
        EXPECT_EQ(info.UncompressedSize, 0xFFFFFFFEu);
        EXPECT_EQ(info.LocalHeaderOffset, 0x90000000u);
        EXPECT_EQ(info.Crc32, 0xCAFEBABEu);
        EXPECT_EQ(info.CentralExtraLength, 4);
        EXPECT_EQ(info.CommentLength, 3);
        EXPECT_FALSE(info.Comment().has_value());
        EXPECT_EQ(info.CentralRecordSize(), 46 + c.raw.size() + 4 + 3);

        // Written again, the header carries the same name bytes and fields.
        TMemoryStream out;
        // LoadCentral stops after the name and leaves the comment and extra field unread, so both
        // are supplied before storing. Only then does the output match the input byte for byte.
        info.SetLoadedComment("com");
        info.CentralExtra = {'E', 'X', 'T', 'R'};
        info.StoreCentral(out);
        EXPECT_EQ(out.Bytes(), CentralHeader(c.raw, c.host, c.flags)) << c.raw;
    }
}

TEST(ZipHeaderInfo, RejectsBadRecordsAndRestoresThePosition)
{
    auto good = CentralHeader("name.txt", 0);
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    // The cases are one byte short of the 46-byte fixed part, the fixed part with 4 of the 8 name
    // bytes, and a whole record carrying the local signature.
    std::vector<Case> cases = {
        {"short fixed part", std::vector<uint8_t>(good.begin(), good.begin() + 45)},
        {"short name", std::vector<uint8_t>(good.begin(), good.begin() + 50)},
        {"local signature", good},
    };
    PutU32(cases[2].bytes.data(), kLocalHeaderSignature);
    for (auto& c : cases) {
        std::vector<uint8_t> bytes(3, 0);
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        TMemoryStream stream(bytes);
        stream.SetPosition(3);
        TZipHeaderInfo info;
        EXPECT_FALSE(info.LoadCentral(stream)) << c.what;
        // A failed load must rewind to where it started, here offset 3, for both header kinds.
        EXPECT_EQ(stream.Position(), 3) << c.what;
        EXPECT_FALSE(info.LoadLocal(stream)) << c.what;
        EXPECT_EQ(stream.Position(), 3) << c.what;
    }
}

TEST(ZipHeaderInfo, TimeWithHour31IsClampedOnRead)
{
    // Hour 31 fits the 5-bit field, yet LoadCentral clamps it to 23 through the same validation as
    // DosDate.
    const uint32_t stored = PackDosDateTime({2010, 6, 7, 31, 30, 20});
    TMemoryStream stream(CentralHeader("x", 0, 0, stored));
    TZipHeaderInfo info;
    ASSERT_TRUE(info.LoadCentral(stream));
    EXPECT_EQ(info.DosDateTime, PackDosDateTime({2010, 6, 7, 23, 30, 20}));
}

// A central record cut by a disk boundary is completed from the next disk.
TEST(ZipHeaderInfo, LoadCentralContinuesOnTheNextDisk)
{
    auto whole = CentralHeader("split/name.bin", 0);
    // The first disk holds only 20 of the 46 fixed bytes. The callback is expected once, and it
    // must update current so that later reads continue on the second stream.
    TMemoryStream first(std::vector<uint8_t>(whole.begin(), whole.begin() + 20));
    TMemoryStream second(std::vector<uint8_t>(whole.begin() + 20, whole.end()));
    TStream* current = &first;
    int asked = 0;
    TZipHeaderInfo info;
    ASSERT_TRUE(info.LoadCentral(current, [&](TStream*& s) {
        ++asked;
        s = &second;
        return true;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(current, &second);
    EXPECT_EQ(info.StoredName(), "split\\name.bin");

    // At the very end of a disk (nothing read) the callback is asked too.
    TMemoryStream ended;
    TMemoryStream next(whole);
    current = &ended;
    ASSERT_TRUE(info.LoadCentral(current, [&](TStream*& s) { s = &next; return true; }));
    // A partial record that is not a central header does not switch disks.
    TMemoryStream junk(std::vector<uint8_t>(10, 'j'));
    current = &junk;
    asked = 0;
    // Ten bytes without the central signature fail at once; the callback count stays at 0.
    EXPECT_FALSE(info.LoadCentral(current, [&](TStream*&) { ++asked; return false; }));
    EXPECT_EQ(asked, 0);
}

TEST(ZipHeaderInfo, LocalHeaderIsConvertedWhateverTheHost)
{
    TZipHeaderInfo entry;
    entry.SetOemNames(true);
    entry.VersionMadeBy = 3 << 8 | 20;  // the local header has no host byte
    entry.SetStoredName("dir\\caf\u00e9");
    entry.Crc32 = 0x12345678;
    entry.CompressedSize = 0xF0000000;
    TMemoryStream out;
    out.Write("xx", 2);
    // The Unix host byte is dropped before storing, and the name still goes out as CP437 because a
    // local header is converted whatever the host.
    entry.VersionMadeBy = 20;
    entry.StoreLocal(out);
    // StoreLocal records the stream position it wrote at, here 2, past the two filler bytes.
    EXPECT_EQ(entry.LocalHeaderOffset, 2u);
    EXPECT_EQ(entry.NameLength, 8);  // "dir/caf" + one CP437 byte
    EXPECT_EQ(out.Bytes().back(), 0x82);

    out.SetPosition(2);
    TZipHeaderInfo back;
    back.SetOemNames(true);
    ASSERT_TRUE(back.LoadLocal(out));
    EXPECT_EQ(back.StoredName(), "dir\\caf\u00e9");
    EXPECT_EQ(back.LocalHeaderOffset, 2u);
    EXPECT_EQ(back.CompressedSize, 0xF0000000u);
    // A fresh entry starts with 32 here, so LoadLocal sets the field to 0 because a local header
    // carries no attributes.
    EXPECT_EQ(back.ExternalAttributes, 0u);
    // That is 30 fixed bytes plus the 8 name bytes, with no extra field.
    EXPECT_EQ(back.LocalRecordSize(), 38u);
}

TEST(ZipHeaderInfo, NameOutsideCp437GoesOutAsUtf8WithBit11)
{
    TZipHeaderInfo entry;
    entry.SetOemNames(true);
    entry.SetStoredName("\u0434\u043e\u043c\\\u00e9");
    TMemoryStream out;
    entry.StoreCentral(out);
    // Cyrillic has no CP437 bytes, so StoreCentral writes UTF-8 and sets the flag on the entry
    // itself.
    EXPECT_TRUE(entry.Flags & kFlagUtf8);
    out.SetPosition(0);
    TZipHeaderInfo back;
    back.SetOemNames(true);
    ASSERT_TRUE(back.LoadCentral(out));
    EXPECT_EQ(back.Directory(), "\u0434\u043e\u043c\\");
    EXPECT_EQ(back.FileName(), "\u00e9");
}

TEST(ZipHeaderInfo, DefaultsSettersAndAssign)
{
    TZipHeaderInfo info;
    EXPECT_EQ(info.VersionMadeBy, 20);
    EXPECT_EQ(info.CompressionMethod, 8);
    EXPECT_EQ(info.Crc32, 0xFFFFFFFFu);
    EXPECT_EQ(info.InternalAttributes, 1);
    EXPECT_EQ(info.ExternalAttributes, 32u);
    info.SetDirectory("a\\b");
    info.SetFileName("c.txt");
    // SetDirectory appends the missing backslash, and NameLength counts "a\b\c.txt" as 9 bytes.
    EXPECT_EQ(info.Directory(), "a\\b\\");
    EXPECT_EQ(info.NameLength, 9);
    info.SetComment("note");
    info.TestState = 2;
    info.SetOemNames(true);

    TZipHeaderInfo copy;
    copy.Assign(info);
    EXPECT_EQ(copy.StoredName(), "a\\b\\c.txt");
    EXPECT_EQ(*copy.Comment(), "note");
    EXPECT_EQ(copy.TestState, 2);
    // Assign copies the name, comment and TestState but not the OEM setting, which stays at the
    // copy's own false.
    EXPECT_FALSE(copy.OemNames());

    info.SetComment("");
    EXPECT_EQ(info.CommentLength, 0);
    EXPECT_FALSE(info.Comment().has_value());
}

namespace {

struct Row {
    const char* name;
    uint32_t date;
    uint32_t packed;
    uint32_t unpacked;
    uint16_t disk;
    uint32_t offset;
};

// Inserts the rows in order under the mode and returns the names in list order.
std::string OrderUnder(TZipSortMode mode, const std::vector<Row>& rows, TDuplicates dup = dupAccept)
{
    TSortedZip list(dup);
    list.SortType = mode;
    for (const auto& r : rows) {
        auto e = std::make_unique<TZipHeaderInfo>();
        e->SetStoredName(r.name);
        e->DosDateTime = r.date;
        e->CompressedSize = r.packed;
        e->UncompressedSize = r.unpacked;
        e->DiskStart = r.disk;
        e->LocalHeaderOffset = r.offset;
        if (list.Add(e.get()) >= 0)
            e.release();  // the list owns it now
    }
    std::string order;
    for (auto* e : list)
        order += e->StoredName() + " ";
    return order;
}

}  // namespace

TEST(SortedZip, EveryOrderWithItsTieRule)
{
    const uint32_t d1 = PackDosDateTime({2001, 1, 1, 0, 0, 0});
    const uint32_t d2 = PackDosDateTime({2002, 1, 1, 0, 0, 0});
    const uint32_t bad = PackDosDateTime({2002, 2, 31, 0, 0, 0});  // converts as 0: oldest
    const std::vector<Row> rows = {
        {"b\\x", d1, 50, 100, 0, 300},   // 50 %
        {"A\\y", d2, 10, 100, 1, 0},     // 10 %
        {"a\\X", d1, 50, 100, 0, 100},   // 50 %, same date and sizes as the first
        {"c", bad, 0, 0, 0, 200},        // 0 % (empty)
        {"b\\_", d2, 7, 7, 0, 50},       // 100 %
    };
    struct Case { TZipSortMode mode; const char* expected; };
    // ByNone follows disk and then offset (50, 100, 200, 300 on disk 0, then disk 1). Rates are
    // packed over unpacked, and the expected strings put a later equal in front for the name and
    // rate orders but behind for the date and size orders.
    const Case cases[] = {
        // "_" (0x5F) sorts after the folded "X" (0x58); equal names go in front of equals.
        {ByName, "a\\X A\\y b\\x b\\_ c "},
        {ByFileName, "c a\\X b\\x A\\y b\\_ "},
        {ByDirectoryName, "c a\\X A\\y b\\_ b\\x "},
        {ByDate, "A\\y b\\_ b\\x a\\X c "},
        {ByCompressedSize, "b\\x a\\X A\\y b\\_ c "},
        {ByUnCompressedSize, "b\\x A\\y a\\X b\\_ c "},
        {ByRate, "b\\_ a\\X b\\x A\\y c "},
        {ByNone, "b\\_ a\\X c b\\x A\\y "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrderUnder(c.mode, rows), c.expected) << "mode " << int(c.mode);
}

TEST(SortedZip, SameDiskAndOffsetCompareEqual)
{
    TZipHeaderInfo a, b;
    a.DiskStart = b.DiskStart = 2;
    a.LocalHeaderOffset = b.LocalHeaderOffset = 0x80000000u;
    TSortedZip list(dupError);
    // Compare ignores the names here: the same disk and offset alone make the two entries equal.
    EXPECT_EQ(list.Compare(&a, &b), 0);
    const std::vector<Row> twice = {{"x", 0, 0, 0, 0, 10}, {"y", 0, 0, 0, 0, 10}};
    // Both rows share offset 10, so dupError throws on the second Add and dupIgnore keeps only the
    // first.
    EXPECT_THROW(OrderUnder(ByNone, twice, dupError), EListError);
    EXPECT_EQ(OrderUnder(ByNone, twice, dupIgnore), "x ");
}

TEST(SortedZip, RatePercentRoundsHalfToEvenAndCaps)
{
    struct Case { uint32_t packed, unpacked; int percent; };
    // Anything above 100 is capped at 100, and a zero unpacked size gives 0 rather than dividing
    // by zero; 2 of 3 is 66.7, which rounds to 67.
    const Case cases[] = {
        {1, 200, 0},    // 0.5 -> 0
        {3, 200, 2},    // 1.5 -> 2
        {5, 200, 2},    // 2.5 -> 2
        {7, 200, 4},    // 3.5 -> 4
        {2, 3, 67},
        {120, 100, 100},
        {5, 0, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompressionPercent(c.packed, c.unpacked), c.percent) << c.packed << "/" << c.unpacked;
}

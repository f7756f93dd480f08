// Stored names in their two parts: decoding straight into directory and file name,
// encoding from the parts, hashing and comparing them, and the name length an entry
// keeps, each checked against the whole-name form it stands in for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Stream.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipNames.h"
#include "format/ZipRecords.h"

using namespace quiba;
using platform::TNameEncoding;

namespace {

// Names as headers hold them: ASCII, separators of both kinds, drives, code page
// bytes, UTF-8, bytes that are neither, and the empty name.
const std::vector<std::string> kRawNames = {
    "",
    "a.txt",
    "dir/sub/file.txt",
    "dir/sub/",
    "dir\\back\\slash.txt",
    "/rooted/name",
    "c:x",
    "d:/x/y",
    "a:b/c:d",
    "\x81" "ber/\x94l.txt",               // CP437 (and CP866 letters)
    "caf\xc3\xa9/na\xc3\xafve.txt",      // UTF-8
    "\xff\xfe/\x80",                      // not UTF-8
    "\xd0\xb4\xd0\xbe\xd0\xbc/\xd0\xb4",  // UTF-8 Cyrillic
};

struct TCodecCase {
    TNameCodec codec;
    uint8_t host;
    bool utf8Flag;
};

std::vector<TCodecCase> CodecCases()
{
    std::vector<TCodecCase> cases;
    for (const bool legacy : {false, true})
        for (const TNameEncoding encoding : {TNameEncoding::Cp437, TNameEncoding::Cp866, TNameEncoding::ShiftJis})
            for (const uint8_t host : {kHostMsDos, kHostUnix})
                for (const bool utf8Flag : {false, true})
                    cases.push_back({TNameCodec{legacy, encoding}, host, utf8Flag});
    return cases;
}

TEST(ZipNames, DecodingIntoPartsEqualsDecodingThenSplitting)
{
    for (const std::string& raw : kRawNames)
        for (const TCodecCase& c : CodecCases()) {
            std::string wholeDir, wholeFile;
            SplitStoredName(DecodeStoredName(raw, c.codec, c.host, c.utf8Flag), wholeDir, wholeFile);
            // The parts start out holding something else: they must be replaced.
            std::string dir = "old\\", file = "old.txt";
            DecodeStoredName(raw, c.codec, c.host, c.utf8Flag, dir, file);
            EXPECT_EQ(dir, wholeDir) << raw << " legacy " << c.codec.Legacy << " host " << int(c.host);
            EXPECT_EQ(file, wholeFile) << raw << " legacy " << c.codec.Legacy << " host " << int(c.host);
        }
}

TEST(ZipNames, DecodedPartsOfKnownNames)
{
    struct Case { std::string raw; bool legacy; uint8_t host; std::string dir, file; };
    const Case cases[] = {
        {"dir/sub/file.txt", true, kHostMsDos, "dir\\sub\\", "file.txt"},
        {"dir/sub/", true, kHostMsDos, "dir\\sub\\", ""},
        {"d:/x/y", false, kHostUnix, "d:\\x\\", "y"},
        {"c:x", true, kHostMsDos, "c:", "x"},
        {"\x81" "ber/a", true, kHostMsDos, "\xc3\xbc" "ber\\", "a"},  // CP437 0x81 is u-umlaut
        {"\x81" "ber/a", false, kHostMsDos, "\x81" "ber\\", "a"},     // kept bytes
    };
    for (const Case& c : cases) {
        std::string dir, file;
        DecodeStoredName(c.raw, TNameCodec{c.legacy, TNameEncoding::Cp437}, c.host, false, dir, file);
        EXPECT_EQ(dir, c.dir) << c.raw;
        EXPECT_EQ(file, c.file) << c.raw;
    }
}

TEST(ZipNames, EncodingFromPartsEqualsEncodingTheWholeName)
{
    for (const std::string& raw : kRawNames)
        for (const TCodecCase& c : CodecCases()) {
            const std::string name = DecodeStoredName(raw, c.codec, c.host, c.utf8Flag);
            const EncodedName whole = EncodeStoredName(name, c.codec, c.host, c.utf8Flag);
            for (size_t cut = 0; cut <= name.size(); ++cut) {
                const std::string_view view(name);
                const EncodedName parts =
                    EncodeStoredName(TJoinedName{view.substr(0, cut), view.substr(cut)}, c.codec, c.host, c.utf8Flag);
                EXPECT_EQ(parts.bytes, whole.bytes) << raw << " cut " << cut;
                EXPECT_EQ(parts.utf8, whole.utf8) << raw << " cut " << cut;
            }
        }
}

TEST(ZipNames, HashAndEqualityIgnoreWhereTheNameIsSplit)
{
    const std::vector<std::string> names = {"", "a", "dir\\file.txt", "Dir\\Sub\\FILE.TXT", "caf\xc3\xa9\\x"};
    for (const std::string& name : names)
        for (const bool fold : {false, true}) {
            const TJoinedName whole{name, {}};
            for (size_t cut = 0; cut <= name.size(); ++cut) {
                const std::string_view view(name);
                const TJoinedName parts{view.substr(0, cut), view.substr(cut)};
                EXPECT_EQ(HashStoredName(parts, fold), HashStoredName(whole, fold)) << name << " cut " << cut;
                EXPECT_TRUE(EqualStoredNames(parts, whole, fold)) << name << " cut " << cut;
            }
        }
}

TEST(ZipNames, EqualityFoldsAsciiLettersOnlyWhenAsked)
{
    struct Case { std::string a, b; bool exact, folded; };
    const Case cases[] = {
        {"inc\\ipt_TTL.h", "inc\\ipt_TTL.h", true, true},
        {"inc\\ipt_TTL.h", "inc\\ipt_ttl.h", false, true},
        {"INC\\", "inc\\", false, true},
        {"a.txt", "a.txu", false, false},
        {"a.txt", "a.txt ", false, false},
        {"\xc3\x89", "\xc3\xa9", false, false},  // E and e acute: not ASCII letters
        {"[", "{", false, false},                // 0x5B and 0x7B differ by the case bit
        {"", "", true, true},
    };
    for (const Case& c : cases) {
        const TJoinedName a{c.a, {}};
        const TJoinedName b{c.b, {}};
        EXPECT_EQ(EqualStoredNames(a, b, false), c.exact) << c.a << " / " << c.b;
        EXPECT_EQ(EqualStoredNames(a, b, true), c.folded) << c.a << " / " << c.b;
        if (c.folded) {
            EXPECT_EQ(HashStoredName(a, true), HashStoredName(b, true)) << c.a << " / " << c.b;
        }
        if (c.exact) {
            EXPECT_EQ(HashStoredName(a, false), HashStoredName(b, false)) << c.a << " / " << c.b;
        }
    }
}

// NameLength is what the name takes on disk; an ASCII name is counted without being
// encoded, any other is encoded. Both must agree with the bytes StoreCentral writes.
TEST(ZipNames, NameLengthIsTheLengthOfTheStoredBytes)
{
    struct Case { std::string dir, file; bool oem; TNameEncoding encoding; uint8_t host; };
    const Case cases[] = {
        {"dir\\", "file.txt", true, TNameEncoding::Cp437, kHostMsDos},
        {"", "", true, TNameEncoding::Cp437, kHostMsDos},
        {"caf\xc3\xa9\\", "x.txt", true, TNameEncoding::Cp437, kHostMsDos},   // one byte in CP437
        {"caf\xc3\xa9\\", "x.txt", false, TNameEncoding::Cp437, kHostMsDos},  // UTF-8, two bytes
        {"\xd0\xb4\\", "\xd0\xbe", true, TNameEncoding::Cp866, kHostMsDos},
        {"\xd0\xb4\\", "\xd0\xbe", true, TNameEncoding::Cp866, kHostUnix},
        {"", "\xe4\xb8\xad.txt", true, TNameEncoding::Cp437, kHostMsDos},     // not in CP437: UTF-8
    };
    for (const Case& c : cases) {
        TZipHeaderInfo entry;
        entry.VersionMadeBy = static_cast<uint16_t>(c.host << 8 | 20);
        entry.SetOemNames(c.oem);
        entry.SetNameEncoding(c.encoding);
        entry.SetDirectory(c.dir);
        entry.SetFileName(c.file);
        const uint16_t length = entry.NameLength;
        EXPECT_EQ(length, entry.EncodedName().size()) << c.dir << c.file;
        TMemoryStream out;
        entry.StoreCentral(out);
        EXPECT_EQ(out.Size(), static_cast<int64_t>(kCentralHeaderSize + length)) << c.dir << c.file;
        // Switching the conversion off and on again counts afresh each time.
        entry.SetOemNames(!c.oem);
        EXPECT_EQ(entry.NameLength, entry.EncodedName().size()) << c.dir << c.file;
        entry.SetOemNames(c.oem);
        EXPECT_EQ(entry.NameLength, length) << c.dir << c.file;
    }
}

// Names longer than the reader's short buffer come through whole, both ways.
TEST(ZipNames, LongNamesLoadAndStoreByteForByte)
{
    for (const size_t size : {511u, 512u, 513u, 4000u, 65535u}) {
        std::string raw;
        while (raw.size() < size)
            raw += raw.size() % 10 == 9 ? '/' : static_cast<char>('a' + raw.size() % 26);
        raw.resize(size);
        TZipHeaderInfo entry;
        entry.DosDateTime = 0x5A8B6C21;  // a real date: reading leaves it as it is
        entry.SetDirectory("d\\");
        entry.SetFileName(raw.substr(0, 3));
        TMemoryStream first;
        entry.StoreCentral(first);
        // A central header with the long name: the fixed part written above, then the name.
        std::vector<uint8_t> bytes = first.Bytes();
        bytes.resize(kCentralHeaderSize);
        PutU16(bytes.data() + 28, static_cast<uint16_t>(size));
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        TMemoryStream in(bytes);
        TZipHeaderInfo loaded;
        ASSERT_TRUE(loaded.LoadCentral(in)) << size;
        EXPECT_EQ(loaded.NameLength, size);
        EXPECT_EQ(loaded.EncodedName(), raw) << size;
        TMemoryStream out;
        loaded.StoreCentral(out);
        EXPECT_EQ(out.Bytes(), bytes) << size;
    }
}

}  // namespace

/*
 * Tests the legacy file-name encodings. Each LegacyRow pairs an encoding with a name's bytes in
 * that code page and the same name in UTF-8, and the parameterized test decodes the bytes, then
 * encodes the expected UTF-8 back to compare byte for byte. A second test checks that unmappable
 * characters, malformed UTF-8, cut multibyte sequences and undefined bytes are refused without
 * writing output. A third checks label lookup and the table of known encodings.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/NameEncoding.h"

using namespace quiba::platform;

namespace {

struct LegacyRow {
    TNameEncoding encoding;
    std::string raw;   // the name's bytes in the code page
    std::string utf8;  // the same name in UTF-8
};

// Lets gtest name a failing row by its encoding's label instead of dumping raw bytes.
std::ostream& operator<<(std::ostream& os, const LegacyRow& row)
{
    return os << NameEncodingInfo(row.encoding).Label;
}

class LegacyNames : public ::testing::TestWithParam<LegacyRow> {};

// Each code page reads its own bytes as the right characters and writes them back.
TEST_P(LegacyNames, DecodeAndEncodeBackByteForByte)
{
    const LegacyRow& row = GetParam();
    std::string utf8;
    ASSERT_TRUE(DecodeLegacyName(row.encoding, row.raw, utf8));
    EXPECT_EQ(utf8, row.utf8);
    std::string raw;
    // Encoding starts from the expected UTF-8, not from the decoded result, so each direction is
    // checked against the table on its own.
    ASSERT_TRUE(EncodeLegacyName(row.encoding, row.utf8, raw));
    EXPECT_EQ(raw, row.raw);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, LegacyNames,
    ::testing::Values(
        LegacyRow{TNameEncoding::Cp437, "caf\x82.txt", "caf\u00E9.txt"},
        LegacyRow{TNameEncoding::Cp850, "\x90t\x82.txt", "\u00C9t\u00E9.txt"},
        LegacyRow{TNameEncoding::Cp852, "\xA7\xA6\x9C", "\u017E\u017D\u0165"},
        LegacyRow{TNameEncoding::Cp866, "\x8F\xE0\xA8\xA2\xA5\xE2.txt", "\u041F\u0440\u0438\u0432\u0435\u0442.txt"},
        LegacyRow{TNameEncoding::Windows1250, "\x9A\xE8", "\u0161\u010D"},
        LegacyRow{TNameEncoding::Windows1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        LegacyRow{TNameEncoding::Windows1252, "\x80 na\xEFve", "\u20AC na\u00EFve"},
        LegacyRow{TNameEncoding::ShiftJis, "\x93\xFA\x96\x7B\x8C\xEA.txt", "\u65E5\u672C\u8A9E.txt"},
        LegacyRow{TNameEncoding::Gbk, "\xD6\xD0\xCE\xC4", "\u4E2D\u6587"},
        LegacyRow{TNameEncoding::Big5, "\xA4\xA4\xA4\xE5", "\u4E2D\u6587"},
        LegacyRow{TNameEncoding::EucKr, "\xC7\xD1\xB1\xDB", "\uD55C\uAE00"}));

TEST(NameEncoding, RefusesWhatTheCodePageCannotHold)
{
    std::string out = "untouched";
    EXPECT_FALSE(EncodeLegacyName(TNameEncoding::Cp866, "caf\u00E9", out));      // no é in CP866
    EXPECT_FALSE(EncodeLegacyName(TNameEncoding::Cp437, "\U0001F600", out));     // emoji
    EXPECT_FALSE(EncodeLegacyName(TNameEncoding::Windows1251, "caf\xC3", out));  // not UTF-8
    EXPECT_FALSE(DecodeLegacyName(TNameEncoding::ShiftJis, "\x93", out));          // cut in half
    EXPECT_FALSE(DecodeLegacyName(TNameEncoding::Windows1252, "\x81", out));       // undefined byte
    // The output string is unchanged after every refusal, so a failing call writes nothing.
    EXPECT_EQ(out, "untouched");
}

TEST(NameEncoding, LabelsAreFoundWhateverTheirSpelling)
{
    // Lookup accepts different letter case, hyphens and underscores, and the cp1252 alias; a label
    // with no match gives nullopt.
    EXPECT_EQ(NameEncodingByLabel("cp866"), TNameEncoding::Cp866);
    EXPECT_EQ(NameEncodingByLabel("Windows-1251"), TNameEncoding::Windows1251);
    EXPECT_EQ(NameEncodingByLabel("cp1252"), TNameEncoding::Windows1252);
    EXPECT_EQ(NameEncodingByLabel("SHIFT_JIS"), TNameEncoding::ShiftJis);
    EXPECT_EQ(NameEncodingByLabel("euc-kr"), TNameEncoding::EucKr);
    EXPECT_EQ(NameEncodingByLabel("koi8-r"), std::nullopt);
    // The table holds 11 encodings, one for each test row, with CP437 first.
    ASSERT_EQ(NameEncodings().size(), 11u);
    EXPECT_STREQ(NameEncodings()[0].Label, "CP437");
}

}  // namespace

/*
 * Tests conversion between CP437 bytes and UTF-8: all 256 bytes round-trip, known bytes map to the
 * expected characters, and text outside CP437 or malformed UTF-8 is refused without touching the
 * output.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"

using namespace quiba::platform;

// Every CP437 byte maps to a character and comes back unchanged.
TEST(CodePage, EveryCp437ByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp437ToUtf8(all);
    std::string back;
    // TryUtf8ToCp437 returns false on failure and leaves its output string as it was.
    ASSERT_TRUE(TryUtf8ToCp437(utf8, back));
    EXPECT_EQ(back, all);
}

TEST(CodePage, KnownCharactersAndRefusals)
{
    EXPECT_EQ(Cp437ToUtf8("\x81\xE1\x9C\xFF"), "\u00FC\u00DF\u00A3\u00A0");
    std::string out = "untouched";
    EXPECT_FALSE(TryUtf8ToCp437("\u0434\u043E\u043C", out));  // Cyrillic
    EXPECT_FALSE(TryUtf8ToCp437("caf\xC3", out));              // truncated sequence
    EXPECT_FALSE(TryUtf8ToCp437("\xC0\xAF", out));              // overlong "/"
    EXPECT_EQ(out, "untouched");
    // OemRoundTrip replaces a character that CP437 lacks with ? and keeps the others.
    EXPECT_EQ(OemRoundTrip("a\u0434b\u00E9"), "a?b\u00E9");
    EXPECT_TRUE(IsValidUtf8("\U0001F600"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
}

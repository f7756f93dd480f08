// The PPMd decoder (method 98) on its own: the parameter word, a stream 7-Zip wrote
// (kept here, so the decoder is tested without 7z), and what damage of every kind
// makes of it. 7-Zip's archives of all levels are in PpmdInteropTest.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "codecs/DecoderDispatch.h"
#include "codecs/PpmdDecoder.h"

using namespace quiba;

namespace {

// ---- the parameter word -------------------------------------------------------------

struct ParameterRow {
    uint16_t word;
    std::optional<TPpmdParameters> expected;
};

class PpmdParameterWord : public ::testing::TestWithParam<ParameterRow> {};

TEST_P(PpmdParameterWord, ParsesOrderMemoryAndRestorationMethod)
{
    const ParameterRow& row = GetParam();
    const auto got = ParsePpmdParameters(row.word);
    ASSERT_EQ(got.has_value(), row.expected.has_value());
    if (got) {
        EXPECT_EQ(got->order, row.expected->order);
        EXPECT_EQ(got->memoryBytes, row.expected->memoryBytes);
        EXPECT_EQ(got->restoreMethod, row.expected->restoreMethod);
    }
}

constexpr uint32_t MiB(uint32_t n) { return n << 20; }

INSTANTIATE_TEST_SUITE_P(
    Words, PpmdParameterWord,
    ::testing::Values(ParameterRow{0x0001, TPpmdParameters{2, MiB(1), 0}},     // 7z -mm=PPMd:mem=1m:o=2
                      ParameterRow{0x00F7, TPpmdParameters{8, MiB(16), 0}},    // 7z -mx=5
                      ParameterRow{0x13FB, TPpmdParameters{12, MiB(64), 1}},   // 7z -mx=9
                      ParameterRow{0x0FFF, TPpmdParameters{16, MiB(256), 0}},  // the most memory a word holds
                      ParameterRow{0x2005, TPpmdParameters{6, MiB(1), 2}},     // freeze: parsed, not decoded
                      ParameterRow{0x0000, std::nullopt},                      // order 1
                      ParameterRow{0x3005, std::nullopt},                      // restoration method 3
                      ParameterRow{0xF0F7, std::nullopt}));

// ---- a stream from 7-Zip --------------------------------------------------------------

std::string Beer()
{
    std::string text;
    for (int i = 99; i > 89; --i)
        text += std::to_string(i) + " bottles of beer on the wall, " + std::to_string(i) + " bottles of beer.\n";
    return text;
}

// Beer() as 7z a -tzip -mm=PPMd:mem=1m:o=6 wrote it: order 6, 1 MiB, restart.
const std::vector<uint8_t> kBeerStream = {
    0x05, 0x00, 0x39, 0x01, 0x94, 0xb6, 0xe2, 0xa8, 0x85, 0x1b, 0x1b, 0x74, 0x31, 0xa1, 0x40, 0x27, 0xcc, 0xbd, 0x6e,
    0x73, 0x8e, 0xee, 0x48, 0xaf, 0xd2, 0x23, 0xef, 0xf6, 0xea, 0x9b, 0xac, 0xc0, 0xb1, 0x73, 0x9d, 0x22, 0x6b, 0x95,
    0x2e, 0x64, 0x2f, 0x0c, 0xbb, 0x61, 0xd1, 0x6e, 0x23, 0x65, 0x60, 0x4f, 0xe9, 0x04, 0xf5, 0xf0, 0x39, 0xe8, 0xf9,
    0xa5, 0xc6, 0x41, 0x51, 0xce, 0xde, 0xe0, 0x2b, 0x02, 0xc2, 0x0f, 0x76, 0x10, 0xe1, 0x74, 0x00};

struct Decoded {
    int result;
    std::string text;
};

Decoded Decode(const std::vector<uint8_t>& stream, size_t uncompressedSize)
{
    std::vector<uint8_t> out;
    const int result = DecodeBuffer(kMethodPpmd, 0, stream.data(), stream.size(), out, uncompressedSize);
    return {result, std::string(out.begin(), out.end())};
}

TEST(PpmdStream, SevenZipStreamDecodesToItsText)
{
    const Decoded got = Decode(kBeerStream, Beer().size());
    EXPECT_EQ(got.result, drOk);
    EXPECT_EQ(got.text, Beer());
}

// Bytes after the end mark and the coder's flush are not the stream's; they are left
// unread, as inflate leaves them.
TEST(PpmdStream, BytesAfterTheEndAreIgnored)
{
    std::vector<uint8_t> stream = kBeerStream;
    stream.insert(stream.end(), {0xAA, 0x55, 0x00});
    const Decoded got = Decode(stream, Beer().size());
    EXPECT_EQ(got.result, drOk);
    EXPECT_EQ(got.text, Beer());
}

struct DamageRow {
    const char* label;
    std::vector<uint8_t> stream;
    size_t uncompressedSize;
    int result;
};

std::vector<uint8_t> Cut(size_t size)
{
    return {kBeerStream.begin(), kBeerStream.begin() + static_cast<std::ptrdiff_t>(size)};
}

std::vector<uint8_t> WithWord(uint16_t word)
{
    std::vector<uint8_t> stream = kBeerStream;
    stream[0] = static_cast<uint8_t>(word);
    stream[1] = static_cast<uint8_t>(word >> 8);
    return stream;
}

class PpmdDamage : public ::testing::TestWithParam<DamageRow> {};

// Each damaged form ends with its verdict (also the stream that lacks only the last
// byte of the coder's flush, though every symbol came out); what came out before is
// a prefix of the text, never more than the entry's size.
TEST_P(PpmdDamage, EndsWithItsVerdict)
{
    const DamageRow& row = GetParam();
    const Decoded got = Decode(row.stream, row.uncompressedSize);
    EXPECT_EQ(got.result, row.result);
    EXPECT_LE(got.text.size(), row.uncompressedSize);
    EXPECT_EQ(got.text, Beer().substr(0, got.text.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PpmdDamage,
    ::testing::Values(DamageRow{"Empty", {}, Beer().size(), drBadData},
                      DamageRow{"OneByteOfTheWord", Cut(1), Beer().size(), drBadData},
                      DamageRow{"WordOnly", Cut(2), Beer().size(), drBadData},
                      DamageRow{"CutInTheMiddle", Cut(40), Beer().size(), drBadData},
                      DamageRow{"LastByteOfTheFlushMissing", Cut(kBeerStream.size() - 1), Beer().size(), drBadData},
                      DamageRow{"OrderOne", WithWord(0x0000), Beer().size(), drBadData},
                      DamageRow{"RestorationMethodThree", WithWord(0x3005), Beer().size(), drBadData},
                      DamageRow{"FreezeIsNotDecoded", WithWord(0x2005), Beer().size(), drUnknownMethod},
                      DamageRow{"LongerThanItsEntry", kBeerStream, Beer().size() - 1, drBadData}),
    [](const auto& info) { return std::string(info.param.label); });

// No changed byte of the coded symbols gives back the text with a clean end: the
// change shows either as damage or as other output, which the CRC then catches. (The
// parameter word is left alone: a short text decodes the same with more memory.)
TEST(PpmdStream, NoSingleByteChangePassesUnnoticed)
{
    for (size_t at = 2; at < kBeerStream.size(); ++at) {
        for (const uint8_t mask : {0x01, 0x10, 0x80}) {
            std::vector<uint8_t> stream = kBeerStream;
            stream[at] ^= mask;
            const Decoded got = Decode(stream, Beer().size());
            EXPECT_FALSE(got.result == drOk && got.text == Beer()) << "byte " << at << " mask " << int(mask);
            EXPECT_LE(got.text.size(), Beer().size());
        }
    }
}

}  // namespace

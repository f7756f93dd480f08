// 7-Zip's PPMd zips (method 98, PPMd variant I revision 1) extract bit for bit: a text
// corpus, a binary file and an empty file at each level and with chosen memory and
// order, and a file of a few megabytes in one megabyte of model memory, where the
// model is restarted (restoration method 0) or cut down (method 1) again and again.
// Under AES-256 too. Cut short or with a byte changed, an entry fails and leaves no
// file; Test says so.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ExtractAll.h"
#include "RawZip.h"
#include "TestSupport.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

// Prose from a small vocabulary, picked by a seeded generator: many contexts of every
// order, as a text corpus has.
std::string Prose(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {"the", "archive", "holds", "a", "folder", "of", "letters", "and",
                                         "every", "entry", "keeps", "its", "name", "date", "model", "context",
                                         "order", "symbol", "escape", "memory", "quickly", "never", "when",
                                         "which", "Quiba", "reads", "writes", "PPMd", "range", "coder"};
    std::string text;
    uint32_t x = seed;
    for (int line = 1; text.size() < size; ++line) {
        text += std::to_string(line) + ". ";
        for (int w = 0; w < 12; ++w) {
            x = x * 1103515245u + 12345u;
            text += kWords[(x >> 16) % std::size(kWords)];
            text += (x >> 8) % 9 == 0 ? ", " : " ";
        }
        text += (x >> 4) % 3 == 0 ? "!\n" : ".\n";
    }
    text.resize(size);
    return text;
}

// Records of counters, small signed values and floats: every byte value, with the
// regular structure of binary files.
std::string Records(size_t count, uint32_t seed)
{
    std::string bytes;
    uint32_t x = seed;
    for (size_t i = 0; i < count; ++i) {
        x = x * 1664525u + 1013904223u;
        const uint32_t counter = static_cast<uint32_t>(i * 7);
        const auto small = static_cast<int16_t>(static_cast<int32_t>(x >> 20) - 2048);
        const float ratio = static_cast<float>(i) / 3.0f;
        char record[11];
        std::memcpy(record, &counter, 4);
        std::memcpy(record + 4, &small, 2);
        std::memcpy(record + 6, &ratio, 4);
        record[10] = static_cast<char>(x >> 29);
        bytes.append(record, sizeof record);
    }
    return bytes;
}

struct SourceFile {
    std::string name;
    std::string data;
};

// The sanitizer build decodes about ten times slower: smaller files there, the large
// one still several times what fills 1 MiB of model memory at order 16.
#ifdef __SANITIZE_ADDRESS__
constexpr size_t kCorpusSize = 100'000;
constexpr size_t kLargeSize = 600'000;
#else
constexpr size_t kCorpusSize = 300'000;
constexpr size_t kLargeSize = 3'000'000;
#endif

std::vector<SourceFile> Sources(bool withLarge)
{
    std::vector<SourceFile> files = {
        {"corpus.txt", Prose(kCorpusSize, 1)}, {"records.bin", Records(24000, 2)}, {"empty.dat", ""}};
    if (withLarge) {
        std::string large;
        for (uint32_t part = 0; large.size() < kLargeSize; ++part)
            large += part % 4 == 3 ? Records(20000, part) : Prose(250000, part + 10);
        files.push_back({"large.dat", large});
    }
    return files;
}

// The parameter word of the first entry's data, which must be a PPMd entry.
int FirstEntryParameterWord(const std::string& zip)
{
    const auto u16 = [&](size_t p) { return int(uint8_t(zip[p])) | int(uint8_t(zip[p + 1])) << 8; };
    if (zip.compare(0, 4, "PK\3\4") != 0 || u16(8) != 98)
        return -1;
    const size_t data = 30 + static_cast<size_t>(u16(26)) + static_cast<size_t>(u16(28));
    return u16(data);
}

// Zips files in dir with 7z and the switches; false when 7z failed.
bool SevenZip(const TempDir& dir, const std::vector<SourceFile>& files, const std::string& switches)
{
    std::string names;
    for (const SourceFile& f : files) {
        WriteFile(dir / f.name, f.data);
        names += " " + Quote(f.name);
    }
    const auto made =
        RunCommand("cd " + Quote(dir.Path().string()) + " && 7z a -tzip " + switches + " a.zip" + names);
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return made.exitCode == 0;
}

struct SevenZipRow {
    std::string label;
    std::string switches;
    bool withLarge;
    int restoreMethod;  // what 7z writes into the parameter word (-1: encrypted, not looked at)
    std::string password;
    std::string method;  // as the list names it
};

class PpmdSevenZip : public ::testing::TestWithParam<SevenZipRow> {};

TEST_P(PpmdSevenZip, ExtractsBitForBit)
{
    if (!HasTool("7z"))
        GTEST_SKIP() << "7z not installed";
    const SevenZipRow& row = GetParam();
    TempDir dir;
    const auto files = Sources(row.withLarge);
    ASSERT_TRUE(SevenZip(dir, files, row.switches + (row.password.empty() ? "" : " -p" + row.password)));
    if (row.restoreMethod >= 0) {
        EXPECT_EQ(FirstEntryParameterWord(Contents(dir / "a.zip")) >> 12, row.restoreMethod);
    }

    const Extraction got = ExtractAll(dir / "a.zip", dir / "out", row.password);
    EXPECT_EQ(got.badCrc, 0);
    for (const SourceFile& f : files) {
        EXPECT_EQ(Contents(dir / ("out/" + f.name)), f.data) << f.name;
        if (!f.data.empty()) {
            EXPECT_EQ(got.methods.at(f.name), row.method) << f.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, PpmdSevenZip,
    ::testing::Values(SevenZipRow{"Fastest", "-mm=PPMd -mx=1", false, 0, "", "PPMd"},
                      SevenZipRow{"Normal", "-mm=PPMd -mx=5", false, 0, "", "PPMd"},
                      SevenZipRow{"Ultra", "-mm=PPMd -mx=9", false, 1, "", "PPMd"},
                      SevenZipRow{"Memory16Order8", "-mm=PPMd:mem=16m:o=8", false, 0, "", "PPMd"},
                      SevenZipRow{"OrderTwo", "-mm=PPMd:mem=1m:o=2", false, 0, "", "PPMd"},
                      SevenZipRow{"RestartsInOneMiB", "-mm=PPMd:mem=1m:o=16", true, 0, "", "PPMd"},
                      SevenZipRow{"CutsOffInOneMiB", "-mx=9 -mm=PPMd:mem=1m:o=16", true, 1, "", "PPMd"},
                      SevenZipRow{"UnderAes256", "-mm=PPMd -mem=AES256", false, -1, "s3cret", "AES-256 PPMd"}),
    [](const auto& info) { return info.param.label; });

// ---- damaged entries ----------------------------------------------------------------

struct DamageRow {
    std::string label;
    long keep;      // bytes of the packed data kept, or (0 and below) dropped from its end
    size_t flipAt;  // a byte changed there, when below what is kept
};

class PpmdDamagedEntry : public ::testing::TestWithParam<DamageRow> {};

// 7z's PPMd data of the corpus, cut or changed, behind headers that state its size:
// nothing but the decoder can tell. The entry fails its check and leaves no file.
TEST_P(PpmdDamagedEntry, FailsAndLeavesNoFile)
{
    if (!HasTool("7z"))
        GTEST_SKIP() << "7z not installed";
    const DamageRow& row = GetParam();
    TempDir dir;
    const std::string corpus = Prose(120000, 5);
    ASSERT_TRUE(SevenZip(dir, {{"corpus.txt", corpus}}, "-mm=PPMd:mem=4m:o=8"));
    const std::string zip = Contents(dir / "a.zip");
    ASSERT_GT(FirstEntryParameterWord(zip), 0);
    const auto u16 = [&](size_t p) { return size_t(uint8_t(zip[p])) | size_t(uint8_t(zip[p + 1])) << 8; };
    const auto u32 = [&](size_t p) { return u16(p) | u16(p + 2) << 16; };
    std::string packed = zip.substr(30 + u16(26) + u16(28), u32(18));

    const long size = static_cast<long>(packed.size());
    ASSERT_GT(size, 12000);
    const size_t keep = static_cast<size_t>(row.keep > 0 ? row.keep : size + row.keep);
    packed.resize(keep);
    if (row.flipAt < keep)
        packed[row.flipAt] = static_cast<char>(packed[row.flipAt] ^ 0x20);
    WriteFile(dir / "damaged.zip", BuildZip({{"corpus.txt", 98, 0, packed, corpus, "", {}}}));

    const Extraction got = ExtractAll(dir / "damaged.zip", dir / "out");
    EXPECT_EQ(got.badCrc, 1);
    EXPECT_FALSE(fs::exists(dir / "out/corpus.txt"));

    TVOZEvOvo test;
    test.SetZipName(dir / "damaged.zip");
    test.ReadDirectory();
    EXPECT_FALSE(test.TestEntry(0));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PpmdDamagedEntry,
    ::testing::Values(DamageRow{"CutShort", 12000, SIZE_MAX}, DamageRow{"CutToTheWord", 2, SIZE_MAX},
                      DamageRow{"LastByteMissing", -1, SIZE_MAX}, DamageRow{"FlippedFirstCodeByte", 0, 2},
                      DamageRow{"FlippedEarly", 0, 500}, DamageRow{"FlippedInTheMiddle", 0, 9000}),
    [](const auto& info) { return info.param.label; });

}  // namespace

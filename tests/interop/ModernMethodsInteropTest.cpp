// Archives of today's tools. 7-Zip's Deflate64, BZip2 and LZMA entries and its AES
// entries (128 and 256 bits, deflated and stored) extract bit for bit; with a wrong
// password every AES entry is skipped and nothing is left on disk; a changed byte in
// an AES entry's data fails its authentication and its file is removed. Zstandard,
// xz and LZMA entries made here with the libraries, behind local and central headers
// written here, extract bit for bit, and cut short they are damaged.

#include <gtest/gtest.h>

#include <lzma.h>
#include <zstd.h>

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

struct SourceFile {
    std::string name;
    std::string data;
};

std::string Noise(size_t size, uint32_t seed)
{
    std::string s(size, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return s;
}

std::vector<SourceFile> Sources()
{
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
    // Matches reaching back further than 32 KiB, then a run longer than deflate's
    // longest match: Deflate64's distance codes 30 and 31 and its length code 285.
    const std::string block = Noise(40000, 7);
    const std::string far = block + block + block + std::string(200000, '\0');
    return {{"text.txt", text},
            {"noise.bin", Noise(90000, 3)},
            {"far.bin", far},
            {"tiny.txt", "tiny"},
            {"empty.dat", ""}};
}

std::string NamesOf(const std::vector<SourceFile>& files)
{
    std::string names;
    for (const SourceFile& f : files)
        names += " " + Quote(f.name);
    return names;
}

// ---- 7-Zip's archives ------------------------------------------------------------

struct SevenZipRow {
    std::string label;
    std::string switches;
    std::string password;
    std::string textMethod;  // how the list names text.txt's method
};

class SevenZipArchives : public ::testing::TestWithParam<SevenZipRow> {};

TEST_P(SevenZipArchives, ExtractBitForBit)
{
    if (!HasTool("7z"))
        GTEST_SKIP() << "7z not installed";
    const SevenZipRow& row = GetParam();
    TempDir dir;
    const auto files = Sources();
    for (const SourceFile& f : files)
        WriteFile(dir / f.name, f.data);
    const std::string archive = dir / "a.zip";
    const auto made = RunCommand("cd " + Quote(dir.Path().string()) + " && 7z a -tzip " + row.switches +
                                 (row.password.empty() ? "" : " -p" + Quote(row.password)) + " a.zip" +
                                 NamesOf(files));
    ASSERT_EQ(made.exitCode, 0) << made.output;

    const Extraction got = ExtractAll(archive, dir / "out", row.password);
    EXPECT_EQ(got.badCrc, 0);
    EXPECT_TRUE(got.skipped.empty());
    EXPECT_EQ(got.methods.at("text.txt"), row.textMethod);
    for (const SourceFile& f : files)
        EXPECT_EQ(Contents(dir / ("out/" + f.name)), f.data) << f.name;
}

INSTANTIATE_TEST_SUITE_P(
    Methods, SevenZipArchives,
    ::testing::Values(SevenZipRow{"Deflate64", "-mm=Deflate64", "", "Deflate64"},
                      SevenZipRow{"Deflate64Fast", "-mm=Deflate64 -mx=1", "", "Deflate64"},
                      SevenZipRow{"BZip2", "-mm=BZip2", "", "BZip2"},
                      SevenZipRow{"LZMA", "-mm=LZMA", "", "LZMA"},
                      SevenZipRow{"Aes256Deflated", "-mem=AES256", "s3cret", "AES-256 Deflated"},
                      SevenZipRow{"Aes256Stored", "-mem=AES256 -mx=0", "s3cret", "AES-256 Stored"},
                      SevenZipRow{"Aes128Deflated", "-mem=AES128", "Pass word 128", "AES-128 Deflated"},
                      SevenZipRow{"Aes128Stored", "-mem=AES128 -mx=0", "Pass word 128", "AES-128 Stored"},
                      SevenZipRow{"Aes192Lzma", "-mem=AES192 -mm=LZMA", "s3cret", "AES-192 LZMA"},
                      SevenZipRow{"Aes256BZip2", "-mem=AES256 -mm=BZip2", "s3cret", "AES-256 BZip2"}),
    [](const auto& info) { return info.param.label; });

// Makes a 7-Zip AES archive of the sources in dir; false (test skipped) without 7z.
bool MakeAesArchive(const TempDir& dir, const std::string& switches)
{
    for (const SourceFile& f : Sources())
        WriteFile(dir / f.name, f.data);
    const auto made = RunCommand("cd " + Quote(dir.Path().string()) + " && 7z a -tzip -mem=AES256 " + switches +
                                 " -ps3cret a.zip" + NamesOf(Sources()));
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return made.exitCode == 0;
}

TEST(AesArchives, WrongPasswordSkipsEveryEntryAndLeavesNothing)
{
    if (!HasTool("7z"))
        GTEST_SKIP() << "7z not installed";
    TempDir dir;
    ASSERT_TRUE(MakeAesArchive(dir, ""));
    const Extraction got = ExtractAll(dir / "a.zip", dir / "out", "wrong");
    EXPECT_EQ(got.skipped.size(), Sources().size());
    EXPECT_EQ(got.badCrc, 0);
    for (const SourceFile& f : Sources())
        EXPECT_FALSE(fs::exists(dir / ("out/" + f.name))) << f.name;
}

// Where the data of the entry with this name starts in a zip file's bytes (after its
// local header).
size_t LocalDataOffset(const std::string& zip, const std::string& name)
{
    for (size_t at = zip.find("PK\3\4"); at != std::string::npos; at = zip.find("PK\3\4", at + 1)) {
        const auto u16 = [&](size_t p) { return size_t(uint8_t(zip[p])) | size_t(uint8_t(zip[p + 1])) << 8; };
        if (zip.compare(at + 30, name.size(), name) == 0 && u16(at + 26) == name.size())
            return at + 30 + u16(at + 26) + u16(at + 28);
    }
    return std::string::npos;
}

class AesTampering : public ::testing::TestWithParam<std::string> {};

TEST_P(AesTampering, ChangedByteFailsAuthenticationAndRemovesTheFile)
{
    if (!HasTool("7z"))
        GTEST_SKIP() << "7z not installed";
    TempDir dir;
    ASSERT_TRUE(MakeAesArchive(dir, GetParam()));
    std::string zip = Contents(dir / "a.zip");
    const size_t data = LocalDataOffset(zip, "noise.bin");
    ASSERT_NE(data, std::string::npos);
    zip[data + 16 + 2 + 5000] ^= 0x20;  // past the salt and the verifier
    WriteFile(dir / "a.zip", zip);

    const Extraction got = ExtractAll(dir / "a.zip", dir / "out", "s3cret");
    EXPECT_EQ(got.badCrc, 1);
    EXPECT_TRUE(got.skipped.empty());
    EXPECT_FALSE(fs::exists(dir / "out/noise.bin"));
    for (const SourceFile& f : Sources()) {
        if (f.name != "noise.bin") {
            EXPECT_EQ(Contents(dir / ("out/" + f.name)), f.data) << f.name;
        }
    }

    TVOZEvOvo test;
    test.SetZipName(dir / "a.zip");
    test.Password = "s3cret";
    test.ReadDirectory();
    for (int i = 0; i < test.EntryCount(); ++i)
        EXPECT_EQ(test.TestEntry(i), test.EntryFullName(i) != "noise.bin") << test.EntryFullName(i);
}

INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, AesTampering, ::testing::Values("-mx=0", "-mx=5"));

// ---- Entries made with the libraries -----------------------------------------------

std::string Zstd(const std::string& data, int level)
{
    std::string out(ZSTD_compressBound(data.size()), '\0');
    const size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level);
    EXPECT_FALSE(ZSTD_isError(n));
    out.resize(n);
    return out;
}

std::string Xz(const std::string& data)
{
    std::string out(lzma_stream_buffer_bound(data.size()), '\0');
    size_t n = 0;
    EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                                      data.size(), reinterpret_cast<uint8_t*>(out.data()), &n, out.size()),
              LZMA_OK);
    out.resize(n);
    return out;
}

// The zip's LZMA header (version 9.20, 5 bytes of properties) and the raw LZMA1
// stream: with an end marker, or ending at the data's size without one.
std::string ZipLzma(const std::string& data, bool endMarker)
{
    lzma_options_lzma options{};
    EXPECT_FALSE(lzma_lzma_preset(&options, 6));
    options.ext_flags = 0;
    if (!endMarker) {
        options.ext_size_low = static_cast<uint32_t>(data.size());
        options.ext_size_high = 0;
    } else {
        options.ext_size_low = UINT32_MAX;
        options.ext_size_high = UINT32_MAX;
    }
    lzma_filter filters[] = {{endMarker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options},
                             {LZMA_VLI_UNKNOWN, nullptr}};
    std::string packed(data.size() + data.size() / 2 + 1024, '\0');
    size_t n = 0;
    EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                     reinterpret_cast<uint8_t*>(packed.data()), &n, packed.size()),
              LZMA_OK);
    packed.resize(n);
    uint8_t properties[5];
    filters[0].id = LZMA_FILTER_LZMA1;
    EXPECT_EQ(lzma_properties_encode(&filters[0], properties), LZMA_OK);
    std::string header = {9, 20, 5, 0};
    header.append(reinterpret_cast<const char*>(properties), sizeof properties);
    return header + packed;
}

std::vector<RawEntry> LibraryEntries()
{
    const auto files = Sources();
    const std::string& text = files[0].data;
    const std::string& far = files[2].data;
    const std::string half = text.substr(0, text.size() / 2);
    return {
        {"zstd.txt", 93, 0, Zstd(text, 3), text, "", {}},
        {"zstd-frames.bin", 93, 0, Zstd(half, 19) + Zstd(far, 1), half + far, "", {}},
        {"zstd-empty.dat", 93, 0, Zstd("", 3), "", "", {}},
        {"xz.txt", 95, 0, Xz(text), text, "", {}},
        {"xz-far.bin", 95, 0, Xz(far), far, "", {}},
        {"lzma-marker.txt", 14, 2, ZipLzma(text, true), text, "", {}},
        {"lzma-sized.bin", 14, 0, ZipLzma(far, false), far, "", {}},
    };
}

// With one worker, and with two decoding the entries ahead of the extraction.
class LibraryEntriesWorkers : public ::testing::TestWithParam<unsigned> {};

TEST_P(LibraryEntriesWorkers, ExtractBitForBit)
{
    TempDir dir;
    const auto entries = LibraryEntries();
    WriteFile(dir / "lib.zip", BuildZip(entries));
    const Extraction got = ExtractAll(dir / "lib.zip", dir / "out", "", GetParam());
    EXPECT_EQ(got.badCrc, 0);
    for (const RawEntry& e : entries)
        EXPECT_EQ(Contents(dir / ("out/" + e.name)), e.data) << e.name;
    EXPECT_EQ(got.methods.at("zstd.txt"), "Zstd");
    EXPECT_EQ(got.methods.at("xz.txt"), "XZ");
    EXPECT_EQ(got.methods.at("lzma-sized.bin"), "LZMA");
}

// Each entry cut short by a tenth of its packed bytes (the sizes in the headers say
// so too: nothing else shows the loss) ends damaged, with no file left.
TEST_P(LibraryEntriesWorkers, CutShortIsDamaged)
{
    TempDir dir;
    auto entries = LibraryEntries();
    entries.erase(entries.begin() + 2);  // an empty frame cannot lose a tenth
    for (RawEntry& e : entries)
        e.packed.resize(e.packed.size() - e.packed.size() / 10);
    WriteFile(dir / "cut.zip", BuildZip(entries));
    const Extraction got = ExtractAll(dir / "cut.zip", dir / "out", "", GetParam());
    EXPECT_EQ(got.badCrc, static_cast<int>(entries.size()));
    for (const RawEntry& e : entries)
        EXPECT_FALSE(fs::exists(dir / ("out/" + e.name))) << e.name;
}

INSTANTIATE_TEST_SUITE_P(Workers, LibraryEntriesWorkers, ::testing::Values(1u, 2u),
                         [](const auto& info) { return std::to_string(info.param) + "_workers"; });

}  // namespace

// The legacy decoders (and the dispatch by method) against real archives made by
// PKZIP and other tools, and against raw compressed streams with their originals.
// Archives under QUIBA_TEST_DATA/legacy are always there; the others live in the
// shared fixtures folder and their tests skip when it is absent.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "format/Crc32.h"
#include "codecs/DecoderDispatch.h"
#include "codecs/TraditionalCipher.h"
#include "read/VOZEvOvo.h"
#include "format/ZipRecords.h"

using namespace quiba;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const fs::path kLocalData = fs::path(QUIBA_TEST_DATA) / "legacy";
const fs::path kShared = fs::path(QUIBA_SHARED_FIXTURES) / "legacy";

#define SKIP_WITHOUT_SHARED()                                                                     \
    if (!fs::is_directory(kShared))                                                               \
    GTEST_SKIP() << "shared legacy fixtures not found at " << kShared.string()                    \
                 << " (GPL-licensed archives that are not part of the repository)"

Bytes ReadFile(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class TEntryReader : public TVOZEvOvo {
public:
    using TVOZEvOvo::EntryAt;
};

// One entry as the central directory describes it, with its compressed data (after
// the encryption header, decrypted, when a password is given).
struct TFixtureEntry {
    std::string name;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t size = 0;
    bool encrypted = false;
    bool readable = true;  // the data lies in this file (not another part of a set)
    Bytes data;
};

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::vector<TFixtureEntry> ReadEntries(const fs::path& archive, const std::string& password = {})
{
    TEntryReader zip;
    zip.SetZipName(archive.string());
    zip.ReadDirectory();
    Bytes file = ReadFile(archive);
    std::vector<TFixtureEntry> entries;
    for (int i = 0; i < zip.EntryCount(); ++i) {
        const TZipHeaderInfo& h = zip.EntryAt(i);
        TFixtureEntry e;
        e.name = h.StoredName();
        e.method = h.CompressionMethod;
        e.flags = h.Flags;
        e.crc = h.Crc32;
        e.size = h.UncompressedSize;
        e.encrypted = h.IsEncrypted();
        size_t at = h.LocalHeaderOffset;
        if (zip.DiskCount() > 1 || at + 30 > file.size()) {
            e.readable = false;
            entries.push_back(std::move(e));
            continue;
        }
        size_t start = at + 30 + Get16(&file[at + 26]) + Get16(&file[at + 28]);
        size_t n = std::min<size_t>(h.CompressedSize, file.size() - std::min(start, file.size()));
        e.data.assign(file.begin() + static_cast<ptrdiff_t>(std::min(start, file.size())),
                      file.begin() + static_cast<ptrdiff_t>(std::min(start, file.size()) + n));
        if (e.encrypted && !password.empty() && e.data.size() >= TTraditionalCipher::kHeaderSize) {
            TTraditionalCipher cipher(1);
            TTraditionalCipher::THeader header;
            std::copy_n(e.data.begin(), header.size(), header.begin());
            cipher.DecryptHeader(password, header);
            e.data.erase(e.data.begin(), e.data.begin() + TTraditionalCipher::kHeaderSize);
            cipher.DecryptBuffer(e.data.data(), e.data.size());
            e.encrypted = false;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

Bytes Decode(const TFixtureEntry& e, int& result)
{
    Bytes out;
    result = DecodeBuffer(e.method, e.flags, e.data.data(), e.data.size(), out, e.size);
    return out;
}

}  // namespace

namespace {

// Passwords of the encrypted fixtures (from the fixtures' manifest).
const std::map<std::string, std::string> kPasswords = {
    {"test_read_format_zip_traditional_encryption_data.zip", "12345678"},
    {"test_option_passphrase.zip", "pass1"},
    {"libzip-encrypt.zip", "foo"},
    {"libzip-encrypt-1234.zip", "1234"},
    {"libzip-broken.zip", "crypt"},
};

// Archives left out of the sweep, and why: their faults are the directory reader's
// business, not the decoders'.
const std::map<std::string, std::string> kNotSwept = {
    {"libzip-broken.zip", "entries damaged on purpose"},
    {"libzip-incons-local-crc.zip", "data does not match its stored CRC on purpose"},
    {"libzip-testfile-truncated.zip", "no central directory"},
    {"libzip-multidisk.zip", "a single piece of a multi-disk set"},
    {"zip4j-strong_encrypted.zip", "strong encryption, which the engine does not read"},
    {"split_zip_created_by_zip.zip", "data spread over .z01/.z02"},
};

// Larger entries (the PKZIP sets' 2.4 MB TEST.EXE) are left to LargeEntriesDecode,
// which takes one of each method, so that the sweep stays fast.
constexpr uint32_t kSweepMaxSize = 1u << 20;

struct TSweepCount {
    int decoded = 0;
    std::map<uint16_t, int> byMethod;
};

// Decodes every entry of every archive in folder whose method the engine knows and
// checks size and CRC against the central directory; method 7 must come back as
// unknown with nothing decoded.
void Sweep(const fs::path& folder, TSweepCount& count)
{
    struct TPrint {
        TSweepCount& c;
        ~TPrint()
        {
            std::string line = "entries by method:";
            for (auto [method, n] : c.byMethod)
                line += " " + std::to_string(method) + "=" + std::to_string(n);
            std::printf("%s\n", line.c_str());
        }
    } print{count};
    for (const auto& item : fs::directory_iterator(folder)) {
        std::string file = item.path().filename().string();
        std::string ext = item.path().extension().string();
        bool archive = ext == ".zip" || ext == ".ZIP" || file == "exe_with_zip" || file == "test_read_format_zip_sfx";
        if (!archive || kNotSwept.count(file))
            continue;
        SCOPED_TRACE(file);
        auto pw = kPasswords.find(file);
        std::vector<TFixtureEntry> entries = ReadEntries(item.path(), pw == kPasswords.end() ? "" : pw->second);
        for (const TFixtureEntry& e : entries) {
            SCOPED_TRACE(e.name);
            if (!e.readable || e.name.empty() || e.name.back() == '\\' || e.size > kSweepMaxSize)
                continue;
            ASSERT_FALSE(e.encrypted) << "no password for an encrypted entry";
            int result;
            Bytes out = Decode(e, result);
            if (!IsKnownMethod(e.method)) {
                EXPECT_EQ(result, drUnknownMethod);
                EXPECT_TRUE(out.empty());
                ++count.byMethod[e.method];
                continue;
            }
            EXPECT_EQ(result, drOk) << "method " << e.method;
            EXPECT_EQ(out.size(), e.size) << "method " << e.method;
            EXPECT_EQ(Crc32(out.data(), out.size()), e.crc) << "method " << e.method;
            ++count.decoded;
            ++count.byMethod[e.method];
        }
    }
}

Bytes EntryData(const fs::path& archive, const std::string& name)
{
    for (TFixtureEntry& e : ReadEntries(archive)) {
        if (e.name == name) {
            int result;
            Bytes out = Decode(e, result);
            EXPECT_EQ(result, drOk) << archive << " " << name;
            return out;
        }
    }
    ADD_FAILURE() << "no entry " << name << " in " << archive;
    return {};
}

}  // namespace

TEST(LegacyFixtures, EveryEntryOfTheRepositoryArchivesDecodes)
{
    TSweepCount count;
    Sweep(kLocalData, count);
    // The archives copied into the repository hold shrunk (also with flag bits 1-2
    // set), reduced (factor 4), imploded (4K/2 trees, 8K/3 trees) and tokenized entries.
    EXPECT_GE(count.byMethod[kMethodShrunk], 3);
    EXPECT_GE(count.byMethod[5], 1);
    EXPECT_GE(count.byMethod[kMethodImploded], 130);
    EXPECT_EQ(count.byMethod[7], 1);
}

TEST(LegacyFixtures, EveryEntryOfTheSharedArchivesDecodes)
{
    SKIP_WITHOUT_SHARED();
    TSweepCount count;
    Sweep(kShared, count);
    for (uint16_t method : {0, 1, 2, 3, 4, 5, 6, 8})
        EXPECT_GT(count.byMethod[method], 0) << "no entry of method " << method << " in the sweep";
}

// 2.4 MB of program code: many partial clears when shrunk, a compressed size past
// 200000 bytes when imploded (the distance tree's 8-bit root), factor 1 reduce.
TEST(LegacyFixtures, LargeEntriesDecode)
{
    SKIP_WITHOUT_SHARED();
    for (const char* archive : {"PKZ110ES.ZIP", "PKZ110.ZIP", "PKZ90B1.ZIP"}) {
        SCOPED_TRACE(archive);
        for (const TFixtureEntry& e : ReadEntries(kShared / archive)) {
            if (e.name != "TEST.EXE")
                continue;
            EXPECT_GT(e.size, kSweepMaxSize);
            int result;
            Bytes out = Decode(e, result);
            EXPECT_EQ(result, drOk);
            EXPECT_EQ(out.size(), e.size);
            EXPECT_EQ(Crc32(out.data(), out.size()), e.crc);
        }
    }
}

// A shrunk entry whose general purpose flag has bits 1 and 2 set (they mean something
// only for imploded entries) decodes like any other.
TEST(LegacyFixtures, ShrunkEntryIgnoresTheImplodeFlags)
{
    for (const TFixtureEntry& e : ReadEntries(kLocalData / "moby-imploded.zip")) {
        if (e.name != "moby.122")
            continue;
        ASSERT_EQ(e.method, kMethodShrunk);
        ASSERT_EQ(e.flags & 0x0006, 0x0006);
        int result;
        Bytes out = Decode(e, result);
        EXPECT_EQ(result, drOk);
        EXPECT_EQ(out.size(), e.size);
        EXPECT_EQ(Crc32(out.data(), out.size()), e.crc);
        return;
    }
    FAIL() << "moby.122 not found";
}

// Where the fixtures name the original file, the content must match it byte for byte.
TEST(LegacyFixtures, ContentMatchesTheOriginals)
{
    Bytes first = ReadFile(kLocalData / "zip2-first.txt");
    ASSERT_FALSE(first.empty());
    for (const char* archive : {"zip2-shrink.zip", "zip2-reduce.zip", "zip2-implode.zip"}) {
        std::vector<TFixtureEntry> entries = ReadEntries(kLocalData / archive);
        ASSERT_EQ(entries.size(), 1u) << archive;
        EXPECT_EQ(EntryData(kLocalData / archive, entries[0].name), first) << archive;
    }
}

TEST(LegacyFixtures, SharedContentMatchesTheOriginals)
{
    SKIP_WITHOUT_SHARED();
    for (const char* text : {"TESTDAT1.TXT", "TESTDAT3.TXT"}) {
        Bytes original = ReadFile(kShared / text);
        for (const char* archive : {"HWREDUCE.ZIP", "HWSHRINK.ZIP", "HWIMPODE.ZIP"})
            EXPECT_EQ(EntryData(kShared / archive, text), original) << archive << " " << text;
    }
    // The same file shrunk, reduced (factor 4) and imploded (4K, two trees).
    Bytes s = EntryData(kShared / "example-s.zip", "S.BIN");
    EXPECT_EQ(Crc32(s.data(), s.size()), 0x8314ddd9u);
    EXPECT_EQ(EntryData(kShared / "example-r.zip", "R.BIN"), s);
    EXPECT_EQ(EntryData(kShared / "example-i.zip", "I.BIN"), s);
    // Binaries reduced with every factor and shrunk, against the deflated copy that
    // every peer reads (the 2.4 MB TEST.EXE of the same sets is checked by CRC in the
    // sweep).
    for (const char* name : {"TEST.BMP", "TEST.PCX"}) {
        Bytes deflated = EntryData(kShared / "PKZ204EX.ZIP", name);
        ASSERT_FALSE(deflated.empty());
        for (const char* archive : {"PKZ90B1.ZIP", "PKZ90B2.ZIP", "PKZ90B3.ZIP", "PKZ90B4.ZIP", "PKZ110ES.ZIP"})
            EXPECT_EQ(EntryData(kShared / archive, name), deflated) << archive << " " << name;
    }
}

// Raw streams without zip headers, beside the file they were made from.
TEST(LegacyFixtures, RawStreamsDecodeToTheirOriginal)
{
    SKIP_WITHOUT_SHARED();
    const fs::path raw = kShared / "raw";
    Bytes original = ReadFile(raw / "CN_S.CHR");
    ASSERT_EQ(original.size(), 3584u);
    struct TRow {
        const char* suffix;
        uint16_t method;
        uint16_t flags;
    };
    for (TRow row : {TRow{".shrink", 1, 0}, TRow{".reduce1", 2, 0}, TRow{".reduce2", 3, 0}, TRow{".reduce3", 4, 0},
                     TRow{".reduce4", 5, 0}, TRow{".implode", 6, 0}}) {
        Bytes in = ReadFile(raw / (std::string("CN_S.CHR") + row.suffix));
        ASSERT_FALSE(in.empty()) << row.suffix;
        Bytes out;
        EXPECT_EQ(DecodeBuffer(row.method, row.flags, in.data(), in.size(), out, original.size()), drOk) << row.suffix;
        EXPECT_EQ(out, original) << row.suffix;
    }
}

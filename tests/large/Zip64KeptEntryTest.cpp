// An entry of 4 GiB and more kept while another one is removed, in the two local header
// layouts of the writers that make such entries: Info-ZIP zip (as Python and 7-Zip)
// puts the sizes in a Zip64 block of the local header; writers that stream (Java's
// ZipOutputStream, Go's archive/zip) write a local header with no block and sizes of 0,
// and the sizes after the data in a descriptor with 8-byte fields. The kept entry's new
// local header must describe it with a block, its descriptor must stay whole, and
// unzip and 7z must test the result (bsdtar also reads it as a stream, by its local
// headers). The big file is sparse zeros, deflated (label "large").

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LargeArchives.h"
#include "VUDEvuTestSupport.h"

using namespace quiba;
using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kBigSize = 0x100000001ull;
constexpr uint32_t kSaturated = 0xFFFFFFFFu;
const std::string kBigHead = "a disk image that ends in zeros";
const std::string kSmallData = "the entry that is removed\n";
const std::string kKeptData = "the entry after the big one\n";

// Java's ZipOutputStream layout, written with zlib: each entry has a local header of
// version 2.0 with flag 3 and no sizes, the deflated data, a signed descriptor (with
// 8-byte sizes when a size reaches 0xFFFFFFFF), and a central header whose Zip64 block
// holds the sizes that do not fit.
const char* const kStreamingWriter = R"(import sys, struct, zlib
out = open(sys.argv[1], 'wb')
central = b''
for name in sys.argv[2:]:
    offset = out.tell()
    encoded = name.encode()
    out.write(struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0x808, 8, 0, 0x5821, 0, 0, 0, len(encoded), 0) + encoded)
    deflate = zlib.compressobj(1, zlib.DEFLATED, -15)
    crc = size = packed = 0
    with open(name, 'rb') as f:
        while True:
            chunk = f.read(1 << 24)
            if not chunk:
                break
            crc = zlib.crc32(chunk, crc)
            size += len(chunk)
            data = deflate.compress(chunk)
            packed += len(data)
            out.write(data)
    data = deflate.flush()
    packed += len(data)
    out.write(data)
    wide = size >= 0xFFFFFFFF or packed >= 0xFFFFFFFF
    if wide:
        out.write(struct.pack('<IIQQ', 0x08074b50, crc, packed, size))
    else:
        out.write(struct.pack('<IIII', 0x08074b50, crc, packed, size))
    values = b''
    if size >= 0xFFFFFFFF:
        values += struct.pack('<Q', size)
    if packed >= 0xFFFFFFFF:
        values += struct.pack('<Q', packed)
    extra = struct.pack('<HH', 1, len(values)) + values if values else b''
    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 45 if wide else 20, 0x808, 8, 0, 0x5821, crc,
                           min(packed, 0xFFFFFFFF), min(size, 0xFFFFFFFF), len(encoded), len(extra), 0, 0, 0, 0,
                           offset) + encoded + extra
start = out.tell()
out.write(central)
count = len(sys.argv) - 2
out.write(struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(central), start, 0))
)";

struct TWriterRow {
    const char* name;
    std::string command;  // run in the source folder with the archive and the names
    bool localBlockBefore;  // the peer's own local header of the big file has a block
    uint64_t descriptor;    // bytes after the big file's data, before the next header
};

std::vector<TWriterRow> WriterRows()
{
    return {
        {"zip", "zip -q -1", true, 0},
        {"streaming", "python3 -c " + Quote(kStreamingWriter), false, 24},
    };
}

}  // namespace

TEST(Zip64KeptEntry, BigEntryKeptByARemoveStaysReadableByEveryPeer)
{
    if (!HavePeers())
        GTEST_SKIP() << "unzip, zip, 7z or python3 missing";
    PreferMemoryTempFolder(kBigSize);
    TempDir dir;
    const fs::path src = dir.Path() / "src";
    fs::create_directories(src);
    MakeSparseFile(src / "big.img", kBigSize, kBigHead);
    WriteFile((src / "small.txt").string(), kSmallData);
    WriteFile((src / "kept.txt").string(), kKeptData);
    const std::string archive = dir / "peer.zip";

    for (const TWriterRow& row : WriterRows()) {
        SCOPED_TRACE(row.name);
        fs::remove(archive);
        // The removed entry comes first, so the big one moves.
        const auto made =
            RunCommand("cd " + Quote(src.string()) + " && " + row.command + " " + Quote(archive) + " small.txt big.img kept.txt");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const TRawArchive before = ReadRawArchive(archive);
        const TRawEntry* peerBig = FindRawEntry(before, "big.img");
        ASSERT_NE(peerBig, nullptr);
        EXPECT_EQ(peerBig->LocalZip64.has_value(), row.localBlockBefore) << "the peer's own layout";

        TVUDEvu zip;
        zip.SetZipName(archive);
        zip.FilesList = {"small.txt"};
        ASSERT_EQ(zip.RemoveEntries(), 1);

        const TRawArchive raw = ReadRawArchive(archive);
        ASSERT_EQ(raw.Entries.size(), 2u);
        const TRawEntry* big = FindRawEntry(raw, "big.img");
        const TRawEntry* kept = FindRawEntry(raw, "kept.txt");
        ASSERT_TRUE(big && kept);
        // The central header's sizes, as the peer wrote them.
        ASSERT_TRUE(big->CentralZip64.has_value());
        ASSERT_EQ(big->CentralZip64->size(), 2u);
        EXPECT_EQ(big->CentralUncompressed, kSaturated);
        EXPECT_EQ(big->CentralZip64->at(0), kBigSize);
        const uint64_t packed = big->CentralZip64->at(1);
        EXPECT_EQ(packed, peerBig->CentralCompressed) << "4 GiB of zeros deflate to a few megabytes";
        // The local header describes the entry with a block holding both sizes.
        EXPECT_EQ(big->LocalUncompressed, kSaturated);
        EXPECT_EQ(big->LocalCompressed, kSaturated);
        EXPECT_EQ(big->LocalZip64, (std::optional<std::vector<uint64_t>>{{kBigSize, packed}}));
        EXPECT_EQ(big->LocalVersionNeeded, 45);
        // The descriptor after the data is whole, and the next header follows it.
        EXPECT_EQ(kept->Offset, big->DataStart + packed + row.descriptor);
        if (row.descriptor != 0) {
            TRawReader file(archive);
            const std::string descriptor = file.At(big->DataStart + packed, 24);
            ASSERT_EQ(descriptor.size(), 24u);
            EXPECT_EQ(descriptor.compare(0, 4, "PK\x07\x08"), 0);
            EXPECT_EQ(GetU64(U8(descriptor, 8)), packed);
            EXPECT_EQ(GetU64(U8(descriptor, 16)), kBigSize);
        }

        EXPECT_EQ(UnzipVerdict(archive), "ok");
        EXPECT_EQ(SevenZipVerdict(archive), "ok");
        EXPECT_EQ(RunCommand("unzip -p " + Quote(archive) + " kept.txt").output, kKeptData);
        // A reader that streams goes by the local headers and descriptors alone.
        if (HasTool("bsdtar")) {
            const auto streamed = RunCommand("bsdtar -xOf - big.img < " + Quote(archive) + " | wc -c");
            EXPECT_EQ(streamed.output, std::to_string(kBigSize) + "\n");
        }
        TVOZEvOvo reader;
        reader.SetZipName(archive);
        reader.ReadDirectory();
        ASSERT_EQ(reader.EntryCount(), 2);
        std::map<std::string, uint64_t> sizes;
        for (int i = 0; i < reader.EntryCount(); ++i)
            sizes[reader.EntryName(i)] = reader.EntrySize(i);
        EXPECT_EQ(sizes, (std::map<std::string, uint64_t>{{"big.img", kBigSize}, {"kept.txt", kKeptData.size()}}));
    }
}

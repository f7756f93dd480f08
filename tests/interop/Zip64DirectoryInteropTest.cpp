// Directories of archives past 4 GiB as the record classes write them, read by Info-ZIP's
// zipinfo and Python. The entries' data are holes of a sparse file (nothing is written
// for them, so the archives are listed, not tested): what matters is how the Zip64
// blocks of consecutive central headers are read. Info-ZIP 6.0 takes a value from a
// block also when the header before had 0xFFFFFFFF in that field, so an entry of
// exactly 0xFFFFFFFF bytes followed by a block without sizes is misread.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "format/EndCentral.h"
#include "format/ZipHeaderInfo.h"
#include "platform/FileStream.h"

using namespace quiba;
using namespace quiba::test;

namespace {

constexpr uint64_t k4GiB = 0x100000000ull;

struct THoleEntry {
    std::string name;
    uint64_t uncompressed, compressed;
};

struct TDirectoryRow {
    const char* name;
    std::vector<THoleEntry> entries;
};

// Writes the entries' local headers (with a reserved block for sizes near 4 GiB, as the
// writer does), their data as holes, the central directory and the end records. The
// local header offsets, in order.
std::vector<uint64_t> WriteHoleArchive(const std::string& path, const std::vector<THoleEntry>& entries)
{
    platform::TFileStream file(path, platform::fmCreate);
    std::vector<TZipHeaderInfo> headers(entries.size());
    std::vector<uint64_t> offsets;
    for (size_t i = 0; i < entries.size(); ++i) {
        TZipHeaderInfo& h = headers[i];
        h.SetFileName(entries[i].name);
        h.CompressionMethod = entries[i].uncompressed == entries[i].compressed ? 0 : 8;
        h.UncompressedSize = entries[i].uncompressed;
        h.CompressedSize = entries[i].compressed;
        if (entries[i].uncompressed >= 0xF0000000ull || entries[i].compressed >= 0xF0000000ull)
            ReserveZip64Local(h);
        h.StoreLocal(file);
        offsets.push_back(h.LocalHeaderOffset);
        file.SetPosition(file.Position() + static_cast<int64_t>(entries[i].compressed));
    }
    TEndCentral end;
    end.CentralOffset = static_cast<uint64_t>(file.Position());
    for (TZipHeaderInfo& h : headers)
        h.StoreCentral(file);
    end.CentralSize = static_cast<uint64_t>(file.Position()) - end.CentralOffset;
    end.TotalEntries = end.EntriesOnDisk = entries.size();
    end.Store(file);
    return offsets;
}

// The values zipinfo -v gives for every entry: "size packed offset", one line each,
// and whether it warned about anything.
std::string ZipInfoListing(const std::string& archive)
{
    const auto r = RunCommand("zipinfo -v " + Quote(archive));
    std::istringstream lines(r.output);
    std::string line, listing, size, packed;
    const auto valueOf = [](const std::string& text) {
        const size_t colon = text.find(':');
        std::istringstream value(text.substr(colon + 1));
        std::string number;
        value >> number;
        return number;
    };
    while (std::getline(lines, line)) {
        if (line.find("warning") != std::string::npos || line.find("error") != std::string::npos)
            listing += line + "\n";
        else if (line.find("offset of local header from start of archive:") != std::string::npos)
            listing += valueOf(line);
        else if (line.find("  compressed size:") != std::string::npos)
            listing += " " + valueOf(line);
        else if (line.find("  uncompressed size:") != std::string::npos)
            listing += " " + valueOf(line) + "\n";
    }
    return listing;
}

std::string ExpectedListing(const std::vector<THoleEntry>& entries, const std::vector<uint64_t>& offsets)
{
    std::string listing;
    for (size_t i = 0; i < entries.size(); ++i)
        listing += std::to_string(offsets[i]) + " " + std::to_string(entries[i].compressed) + " " +
                   std::to_string(entries[i].uncompressed) + "\n";
    return listing;
}

}  // namespace

TEST(Zip64DirectoryInterop, ConsecutiveBlocksAreReadByZipInfoAndPython)
{
    if (!HasTool("zipinfo") || !HasTool("python3"))
        GTEST_SKIP() << "zipinfo or python3 missing";
    const uint64_t mark = 0xFFFFFFFFull;
    const std::vector<TDirectoryRow> rows = {
        {"exactly 0xFFFFFFFF bytes, then a file past 4 GiB", {{"edge.bin", mark, mark}, {"after.txt", 13, 13}}},
        {"compressed to exactly 0xFFFFFFFF, then two past 4 GiB",
         {{"edge.bin", k4GiB + 100, mark}, {"a.txt", 20, 20}, {"b.txt", 30, 12}}},
        {"uncompressed exactly 0xFFFFFFFF, then one of 4 GiB",
         {{"edge.bin", mark, 1000}, {"big.bin", k4GiB, k4GiB}, {"after.txt", 5, 5}}},
        {"just below the mark", {{"edge.bin", mark - 1, mark - 1}, {"after.txt", 13, 13}}},
    };
    TempDir dir;
    for (const TDirectoryRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string archive = dir / "holes.zip";
        std::filesystem::remove(archive);
        const std::vector<uint64_t> offsets = WriteHoleArchive(archive, row.entries);
        const std::string expected = ExpectedListing(row.entries, offsets);
        EXPECT_EQ(ZipInfoListing(archive), expected);
        const auto python = RunCommand(
            "python3 -c 'import sys, zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): "
            "print(i.header_offset, i.compress_size, i.file_size)' " +
            Quote(archive));
        EXPECT_EQ(python.output, expected);
    }
}

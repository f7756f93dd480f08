#pragma once
// What the tests of archives past the classic limits share: where their gigabytes are
// written, sparse files, the peers' verdicts on an archive, and the records of an
// archive of any size read straight from its bytes (the headers of a 4 GiB archive,
// without reading its data).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include "TestSupport.h"
#include "format/ZipRecords.h"

namespace quiba::test {

// The archives are written where they cost least: in memory (/dev/shm) when it has
// room for three times the largest one, else in the temporary folder. Children (the
// peers) follow.
inline void PreferMemoryTempFolder(uint64_t largest)
{
    std::error_code ec;
    const auto space = std::filesystem::space("/dev/shm", ec);
    if (!ec && space.available > 3 * largest)
        setenv("TMPDIR", "/dev/shm", 1);
}

inline bool HavePeers()
{
    return HasTool("unzip") && HasTool("zip") && HasTool("7z") && HasTool("python3");
}

// A file of size bytes that starts with head and reads as zeros after it, taking no
// room on disk beyond its first block.
inline void MakeSparseFile(const std::filesystem::path& path, uint64_t size, const std::string& head)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << head;
    }
    std::filesystem::resize_file(path, size);
}

// A peer's test of an archive: "ok", or its complaint.
inline std::string Verdict(const CommandResult& r, bool ok)
{
    return ok ? std::string("ok") : r.output.substr(0, 2000);
}

inline std::string UnzipVerdict(const std::string& archive)
{
    const auto r = RunCommand("unzip -tq " + Quote(archive));
    return Verdict(r, r.exitCode == 0);
}

// Warnings count as complaints.
inline std::string SevenZipVerdict(const std::string& archive)
{
    const auto r = RunCommand("7z t -bd " + Quote(archive));
    return Verdict(r, r.exitCode == 0 && r.output.find("Everything is Ok") != std::string::npos &&
                          r.output.find("WARNING") == std::string::npos);
}

inline std::string PythonVerdict(const std::string& archive)
{
    const auto r =
        RunCommand("python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).testzip())' " + Quote(archive));
    return Verdict(r, r.exitCode == 0 && r.output == "None\n");
}

// The three peers' tests of an archive: unzip -t, 7z t and Python's testzip.
struct TPeerVerdicts {
    std::string unzip, sevenZip, python;
    bool operator==(const TPeerVerdicts&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TPeerVerdicts& v)
{
    return out << "unzip: " << v.unzip << "\n7z: " << v.sevenZip << "\npython: " << v.python;
}

inline TPeerVerdicts PeerVerdicts(const std::string& archive)
{
    return {UnzipVerdict(archive), SevenZipVerdict(archive), PythonVerdict(archive)};
}

inline const TPeerVerdicts kAllPeersAgree = {"ok", "ok", "ok"};

// ---- Records read from the bytes ----------------------------------------------------------

// The values of a Zip64 block (8 bytes each; a trailing disk number is not kept), none
// when the extra field has no block.
inline std::optional<std::vector<uint64_t>> RawZip64Values(const std::string& extra)
{
    for (size_t at = 0; at + 4 <= extra.size();) {
        const auto* p = reinterpret_cast<const uint8_t*>(extra.data() + at);
        const uint16_t id = GetU16(p);
        const size_t size = GetU16(p + 2);
        if (at + 4 + size > extra.size())
            break;
        if (id == 0x0001) {
            std::vector<uint64_t> values;
            for (size_t v = 0; v + 8 <= size; v += 8)
                values.push_back(GetU64(p + 4 + v));
            return values;
        }
        at += 4 + size;
    }
    return std::nullopt;
}

struct TRawEntry {
    std::string Name;
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    // The central header's classic fields and Zip64 values.
    uint32_t CentralCompressed = 0, CentralUncompressed = 0, CentralOffset = 0;
    std::optional<std::vector<uint64_t>> CentralZip64;
    // The local header's, found at Offset (the true one, from the block when saturated).
    uint64_t Offset = 0;
    uint16_t LocalVersionNeeded = 0;
    uint32_t LocalCompressed = 0, LocalUncompressed = 0;
    std::optional<std::vector<uint64_t>> LocalZip64;
    uint64_t DataStart = 0;  // the first byte after the local header
};

struct TRawEnd {
    uint16_t Entries = 0;
    uint32_t CentralSize = 0, CentralOffset = 0;
    bool Zip64 = false;  // a locator stands before the end record
    uint64_t Zip64Entries = 0, Zip64CentralSize = 0, Zip64CentralOffset = 0;
    uint64_t LocatorRecordOffset = 0, RecordAt = 0;  // where the locator says / where it is
};

struct TRawArchive {
    std::vector<TRawEntry> Entries;
    TRawEnd End;
};

class TRawReader {
public:
    explicit TRawReader(const std::string& path) : in_(path, std::ios::binary)
    {
        in_.seekg(0, std::ios::end);
        size_ = static_cast<uint64_t>(in_.tellg());
    }
    uint64_t Size() const { return size_; }
    std::string At(uint64_t position, size_t count)
    {
        std::string bytes(count, '\0');
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(position));
        in_.read(bytes.data(), static_cast<std::streamsize>(count));
        bytes.resize(static_cast<size_t>(in_.gcount()));
        return bytes;
    }

private:
    std::ifstream in_;
    uint64_t size_ = 0;
};

inline const uint8_t* U8(const std::string& bytes, size_t at)
{
    return reinterpret_cast<const uint8_t*>(bytes.data() + at);
}

// Reads the end record (and the Zip64 record its locator names), every central header
// and (unless the file is the last volume of a set, whose local headers are on the
// others) the local header each one points at. A record that is not where it should be
// fails the test and ends the walk.
inline TRawArchive ReadRawArchive(const std::string& path, bool localHeaders = true)
{
    TRawArchive archive;
    TRawReader file(path);
    const uint64_t tailStart = file.Size() > 65557 ? file.Size() - 65557 : 0;
    const std::string tail = file.At(tailStart, static_cast<size_t>(file.Size() - tailStart));
    const size_t endAt = tail.rfind(std::string("PK\x05\x06", 4));
    EXPECT_NE(endAt, std::string::npos) << path << " has no end record";
    if (endAt == std::string::npos)
        return archive;
    TRawEnd& end = archive.End;
    end.Entries = GetU16(U8(tail, endAt + 10));
    end.CentralSize = GetU32(U8(tail, endAt + 12));
    end.CentralOffset = GetU32(U8(tail, endAt + 16));
    uint64_t entries = end.Entries, centralOffset = end.CentralOffset;
    if (endAt >= 20 && tail.compare(endAt - 20, 4, "PK\x06\x07") == 0) {
        end.Zip64 = true;
        end.LocatorRecordOffset = GetU64(U8(tail, endAt - 20 + 8));
        end.RecordAt = tailStart + endAt - 20 - 56;
        const std::string record = file.At(end.LocatorRecordOffset, 56);
        EXPECT_EQ(record.compare(0, 4, "PK\x06\x06"), 0) << "no Zip64 end record where the locator says";
        if (record.size() < 56)
            return archive;
        end.Zip64Entries = GetU64(U8(record, 32));
        end.Zip64CentralSize = GetU64(U8(record, 40));
        end.Zip64CentralOffset = GetU64(U8(record, 48));
        entries = end.Zip64Entries;
        centralOffset = end.Zip64CentralOffset;
    }
    uint64_t at = centralOffset;
    for (uint64_t i = 0; i < entries; ++i) {
        const std::string c = file.At(at, 46);
        EXPECT_EQ(c.compare(0, 4, "PK\x01\x02"), 0) << "central header " << i;
        if (c.size() < 46 || c.compare(0, 4, "PK\x01\x02") != 0)
            return archive;
        TRawEntry entry;
        entry.VersionNeeded = GetU16(U8(c, 6));
        entry.Flags = GetU16(U8(c, 8));
        entry.CentralCompressed = GetU32(U8(c, 20));
        entry.CentralUncompressed = GetU32(U8(c, 24));
        entry.CentralOffset = GetU32(U8(c, 42));
        const size_t nameLength = GetU16(U8(c, 28)), extraLength = GetU16(U8(c, 30));
        const std::string rest = file.At(at + 46, nameLength + extraLength);
        entry.Name = rest.substr(0, nameLength);
        entry.CentralZip64 = RawZip64Values(rest.substr(nameLength));
        at += 46 + nameLength + extraLength + GetU16(U8(c, 32));
        // The offset is the block's value after any saturated sizes before it.
        entry.Offset = entry.CentralOffset;
        if (entry.CentralOffset == 0xFFFFFFFFu && entry.CentralZip64) {
            const size_t index = (entry.CentralUncompressed == 0xFFFFFFFFu) + (entry.CentralCompressed == 0xFFFFFFFFu);
            if (index < entry.CentralZip64->size())
                entry.Offset = (*entry.CentralZip64)[index];
        }
        if (!localHeaders) {
            archive.Entries.push_back(entry);
            continue;
        }
        const std::string l = file.At(entry.Offset, 30);
        EXPECT_EQ(l.compare(0, 4, "PK\x03\x04"), 0) << entry.Name << "'s local header";
        if (l.size() < 30)
            return archive;
        entry.LocalVersionNeeded = GetU16(U8(l, 4));
        entry.LocalCompressed = GetU32(U8(l, 18));
        entry.LocalUncompressed = GetU32(U8(l, 22));
        const size_t localName = GetU16(U8(l, 26)), localExtra = GetU16(U8(l, 28));
        entry.LocalZip64 = RawZip64Values(file.At(entry.Offset + 30 + localName, localExtra));
        entry.DataStart = entry.Offset + 30 + localName + localExtra;
        archive.Entries.push_back(entry);
    }
    return archive;
}

inline const TRawEntry* FindRawEntry(const TRawArchive& archive, const std::string& name)
{
    for (const TRawEntry& entry : archive.Entries)
        if (entry.Name == name)
            return &entry;
    return nullptr;
}

}  // namespace quiba::test

#pragma once
// Archives built to fill the disk, in miniature, and sound archives whose entries leave
// gaps: the cases of the overlap check. Shared by the engine's tests, the command
// line's, the window's and the writer of the fuzz seeds.
//
// Both bomb forms decode correctly entry by entry (each entry's CRC and sizes are
// right), so only the overlap of their entries tells them from a sound archive.

#include <cstdint>
#include <string>
#include <vector>

#include "ExtractTestArchive.h"
#include "TestSupport.h"
#include "base/Format.h"
#include "base/Stream.h"
#include "format/EndCentral.h"
#include "format/ZipHeaderInfo.h"

namespace quiba::test {

// Lays an archive out byte by byte: local headers with their data and filler between
// them where the test wants it, then whatever central records the test gives.
class ZipLayout {
public:
    // Filler bytes (a gap: a program in front, padding).
    void Gap(size_t count, char fill = '\x5A') { Append(std::string(count, fill)); }

    // A local header and data at the current end; returns the record that describes
    // them (its LocalHeaderOffset is where they start).
    TZipHeaderInfo Local(const std::string& name, const std::string& data, uint16_t method = 8)
    {
        const std::string payload = method == 8 ? RawDeflate(data) : data;
        TZipHeaderInfo entry = Record(name, method, CrcOf(data), payload.size(), data.size());
        entry.LocalHeaderOffset = static_cast<uint32_t>(bytes_.size());
        Append(LocalHeaderBytes(entry) + payload);
        return entry;
    }

    void Central(const TZipHeaderInfo& entry) { central_.push_back(entry); }
    void Append(const std::string& bytes) { bytes_ += bytes; }
    size_t Size() const { return bytes_.size(); }

    // The central directory of the records given, and the end record.
    std::string Finish()
    {
        TMemoryStream directory;
        for (TZipHeaderInfo& entry : central_)
            entry.StoreCentral(directory);
        TEndCentral end;
        end.CentralOffset = static_cast<uint32_t>(bytes_.size());
        end.CentralSize = static_cast<uint32_t>(directory.Bytes().size());
        end.TotalEntries = end.EntriesOnDisk = static_cast<uint16_t>(central_.size());
        TMemoryStream tail;
        end.Store(tail);
        return bytes_ + std::string(directory.Bytes().begin(), directory.Bytes().end()) +
               std::string(tail.Bytes().begin(), tail.Bytes().end());
    }

    static TZipHeaderInfo Record(const std::string& name, uint16_t method, uint32_t crc, size_t packed, size_t size)
    {
        TZipHeaderInfo entry;
        entry.SetOemNames(true);
        entry.SetStoredName(name);
        entry.CompressionMethod = method;
        entry.Flags = 0;
        entry.DosDateTime = 0x5A8B6C21;
        entry.Crc32 = crc;
        entry.CompressedSize = static_cast<uint32_t>(packed);
        entry.UncompressedSize = static_cast<uint32_t>(size);
        entry.ExternalAttributes = 0x20;
        entry.InternalAttributes = 0;
        return entry;
    }

    // The 30 fixed bytes and the name of entry's local header.
    static std::string LocalHeaderBytes(TZipHeaderInfo entry)
    {
        TMemoryStream stream;
        entry.StoreLocal(stream);
        return std::string(stream.Bytes().begin(), stream.Bytes().end());
    }

private:
    std::string bytes_;
    std::vector<TZipHeaderInfo> central_;
};

// The data an entry of a bomb expands to: zeros, which deflate packs about 1000 to 1.
inline std::string BombKernelData(size_t size)
{
    return std::string(size, '\0');
}

// The full overlap: one local header with its deflated kernel, and `records` central
// records (named f000, f001 ...) that all name it. Each record extracts the whole
// kernel again.
inline std::string FullOverlapBomb(int records, size_t kernelSize)
{
    ZipLayout layout;
    const TZipHeaderInfo kernel = layout.Local("f000", BombKernelData(kernelSize));
    for (int i = 0; i < records; ++i) {
        TZipHeaderInfo record = kernel;
        record.SetStoredName(Format("f%03d", i));
        layout.Central(record);
    }
    return layout.Finish();
}

// A non-final stored deflate block of length bytes: its 5-byte header (the block type
// bits, padding to the byte boundary, LEN and its complement). The bytes it quotes
// follow it.
inline std::string StoredBlockHeader(size_t length)
{
    const auto len = static_cast<uint16_t>(length);
    const auto nlen = static_cast<uint16_t>(~len);
    return std::string{'\0', static_cast<char>(len & 0xFF), static_cast<char>(len >> 8),
                       static_cast<char>(nlen & 0xFF), static_cast<char>(nlen >> 8)};
}

// The quoted overlap: `entries` deflated entries laid out header after header, the last
// one's data being a deflated kernel. Every other entry's data starts with a stored
// block that quotes the next entry's local header and then runs on into that entry's
// data, so entry k decodes to the local headers of all entries after it followed by
// the kernel: the archive stays a few kilobytes while its entries together expand to
// about entries times kernelSize.
inline std::string QuotedOverlapBomb(int entries, size_t kernelSize)
{
    const size_t n = static_cast<size_t>(entries);
    std::vector<TZipHeaderInfo> records(n);
    std::vector<std::string> headers(n);
    std::string data = RawDeflate(BombKernelData(kernelSize));  // entry k's data
    std::string output = BombKernelData(kernelSize);           // entry k's output
    for (size_t k = n; k-- > 0;) {
        if (k + 1 < n) {
            data = StoredBlockHeader(headers[k + 1].size()) + headers[k + 1] + data;
            output = headers[k + 1] + output;
        }
        records[k] = ZipLayout::Record(Format("f%03zu", k), 8, CrcOf(output), data.size(), output.size());
        headers[k] = ZipLayout::LocalHeaderBytes(records[k]);
    }
    // The file is the first header followed by the first entry's data, which holds
    // every other header and data in turn.
    ZipLayout layout;
    layout.Append(headers[0] + data);
    uint32_t offset = 0;
    for (size_t k = 0; k < n; ++k) {
        records[k].LocalHeaderOffset = offset;
        layout.Central(records[k]);
        offset += static_cast<uint32_t>(headers[k].size() + StoredBlockHeader(0).size());
    }
    return layout.Finish();
}

// The files of the sound archives below, by stored name.
inline std::vector<std::pair<std::string, std::string>> GapArchiveFiles()
{
    return {{"one.txt", "the first entry\n"}, {"two.bin", MixedBytes(5000, 7)}, {"three.txt", "and the last\n"}};
}

// A sound archive whose entries leave gaps: `before` bytes in front of the first local
// header and `between` bytes after every entry's data (the offsets say so).
inline std::string ArchiveWithGaps(size_t before, size_t between)
{
    ZipLayout layout;
    layout.Gap(before);
    std::vector<TZipHeaderInfo> records;
    for (const auto& [name, data] : GapArchiveFiles()) {
        records.push_back(layout.Local(name, data));
        layout.Gap(between);
    }
    for (const TZipHeaderInfo& record : records)
        layout.Central(record);
    return layout.Finish();
}

}  // namespace quiba::test

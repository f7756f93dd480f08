#pragma once
// A small archive in the Zip64 form: every classic size, offset and count saturated, the
// values in the local and central Zip64 blocks and in the Zip64 end record and locator,
// which can be made to lie. Read by the reader's tests; written as fuzz seeds.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/Crc32.h"
#include "format/ExtraFields.h"
#include "format/Zip64End.h"
#include "format/ZipRecords.h"

namespace quiba::test {

struct TStoredFile {
    std::string name;
    std::string data;
};

inline const std::vector<TStoredFile>& Zip64ArchiveFiles()
{
    static const std::vector<TStoredFile> files = {{"first.txt", "the first entry's bytes\n"},
                                                   {"dir/second.bin", std::string("\0\1\2\3 second", 11)}};
    return files;
}

// What may be wrong with the Zip64 end record the archive carries, or with the Zip64
// block of the first entry's central header.
struct TZip64Lie {
    uint64_t entries = 0;        // added to the true count
    uint64_t centralOffset = 0;  // added to the true offset
    uint64_t locatorOffset = 0;  // added to where the record is
    uint64_t firstSize = 0;      // when not 0, both sizes of the first entry
    uint64_t firstOffset = 0;    // added to the first entry's local header offset
};

inline void AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + size);
}

inline std::vector<uint8_t> Zip64Archive(const TZip64Lie& lie = {})
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> central;
    for (const TStoredFile& file : Zip64ArchiveFiles()) {
        const uint64_t offset = out.size();
        const uint32_t crc = ~Crc32Update(Crc32Initial, file.data.data(), file.data.size());
        std::vector<uint8_t> values(24);
        PutU64(values.data(), file.data.size());
        PutU64(values.data() + 8, file.data.size());
        PutU64(values.data() + 16, offset);
        std::vector<uint8_t> localExtra;
        AppendExtraBlock(localExtra, kExtraZip64, std::span<const uint8_t>(values.data(), 16));
        if (offset == 0 && lie.firstSize != 0) {
            PutU64(values.data(), lie.firstSize);
            PutU64(values.data() + 8, lie.firstSize);
        }
        if (offset == 0)
            PutU64(values.data() + 16, lie.firstOffset);
        std::vector<uint8_t> centralExtra;
        AppendExtraBlock(centralExtra, kExtraZip64, values);

        uint8_t h[kLocalHeaderSize] = {};
        PutU32(h, kLocalHeaderSignature);
        PutU16(h + 4, 45);
        PutU32(h + 14, crc);
        PutU32(h + 18, 0xFFFFFFFFu);
        PutU32(h + 22, 0xFFFFFFFFu);
        PutU16(h + 26, static_cast<uint16_t>(file.name.size()));
        PutU16(h + 28, static_cast<uint16_t>(localExtra.size()));
        AppendBytes(out, h, sizeof h);
        AppendBytes(out, file.name.data(), file.name.size());
        AppendBytes(out, localExtra.data(), localExtra.size());
        AppendBytes(out, file.data.data(), file.data.size());

        uint8_t c[kCentralHeaderSize] = {};
        PutU32(c, kCentralHeaderSignature);
        PutU16(c + 4, 45);
        PutU16(c + 6, 45);
        PutU32(c + 16, crc);
        PutU32(c + 20, 0xFFFFFFFFu);
        PutU32(c + 24, 0xFFFFFFFFu);
        PutU16(c + 28, static_cast<uint16_t>(file.name.size()));
        PutU16(c + 30, static_cast<uint16_t>(centralExtra.size()));
        PutU32(c + 38, 0x20);
        PutU32(c + 42, 0xFFFFFFFFu);
        AppendBytes(central, c, sizeof c);
        AppendBytes(central, file.name.data(), file.name.size());
        AppendBytes(central, centralExtra.data(), centralExtra.size());
    }
    const uint64_t centralOffset = out.size();
    AppendBytes(out, central.data(), central.size());
    const uint64_t recordOffset = out.size();
    const uint64_t count = Zip64ArchiveFiles().size();
    uint8_t r[kZip64EndSize + kZip64LocatorSize + kEndCentralSize] = {};
    PutU32(r, kZip64EndSignature);
    PutU64(r + 4, 44);
    PutU16(r + 12, 45);
    PutU16(r + 14, 45);
    PutU64(r + 24, count + lie.entries);
    PutU64(r + 32, count + lie.entries);
    PutU64(r + 40, central.size());
    PutU64(r + 48, centralOffset + lie.centralOffset);
    uint8_t* l = r + kZip64EndSize;
    PutU32(l, kZip64LocatorSignature);
    PutU64(l + 8, recordOffset + lie.locatorOffset);
    PutU32(l + 16, 1);
    uint8_t* e = l + kZip64LocatorSize;
    PutU32(e, kEndCentralSignature);
    PutU16(e + 8, 0xFFFF);
    PutU16(e + 10, 0xFFFF);
    PutU32(e + 12, 0xFFFFFFFFu);
    PutU32(e + 16, 0xFFFFFFFFu);
    AppendBytes(out, r, sizeof r);
    return out;
}

// The lies the reader must refuse, by name.
inline std::vector<std::pair<std::string, TZip64Lie>> Zip64Lies()
{
    return {
        {"locator past the end of the file", {0, 0, uint64_t{1} << 62}},
        {"2^62 entries", {uint64_t{1} << 62, 0, 0}},
        {"more entries than the directory has room for", {100, 0, 0}},
        {"directory offset past the record", {0, 1000, 0}},
        {"directory offset of 2^63", {0, uint64_t{1} << 63, 0}},
    };
}

// Lies of the first entry's central Zip64 block: the directory reads, the entry is
// damaged (its data cannot be where and what the block says).
inline std::vector<std::pair<std::string, TZip64Lie>> Zip64EntryLies()
{
    return {
        {"sizes of 2^63", {0, 0, 0, uint64_t{1} << 63, 0}},
        {"sizes of 2^64 - 1", {0, 0, 0, ~uint64_t{0}, 0}},
        {"sizes of 1 TiB, past the end of the file", {0, 0, 0, uint64_t{1} << 40, 0}},
        {"local header offset of 2^62", {0, 0, 0, 0, uint64_t{1} << 62}},
        {"local header offset of 2^64 - 1", {0, 0, 0, 0, ~uint64_t{0}}},
    };
}

}  // namespace quiba::test

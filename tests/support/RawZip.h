#pragma once
// Builds a zip archive byte by byte from entries whose packed data the caller made
// (with a library, or by hand): local headers, central directory and end record,
// no data descriptors. For entries in methods the engine does not write.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quiba::test {

struct RawEntry {
    std::string name;
    uint16_t method = 0;
    uint16_t flags = 0;
    std::string packed;  // the entry's data as stored
    std::string data;    // what it unpacks to (its CRC and size go in the headers)
    std::string extra;   // the same extra field in both headers
    std::optional<uint32_t> crc;  // instead of the data's CRC (AE-2 stores 0)
};

inline void PutU16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

inline void PutU32(std::string& s, uint32_t v)
{
    PutU16(s, v & 0xFFFF);
    PutU16(s, v >> 16);
}

// One extra block: id, size, data.
inline std::string ExtraBlock(uint16_t id, const std::string& data)
{
    std::string block;
    PutU16(block, id);
    PutU16(block, static_cast<uint32_t>(data.size()));
    return block + data;
}

// The archive, version 6.3 to extract, every entry dated 2024-01-01 00:00.
inline std::string BuildZip(const std::vector<RawEntry>& entries)
{
    std::string zip, central;
    for (const RawEntry& e : entries) {
        const uint32_t crc = e.crc ? *e.crc
                                   : static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                                 static_cast<uInt>(e.data.size())));
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        std::string fields;
        PutU16(fields, 63);
        PutU16(fields, e.flags);
        PutU16(fields, e.method);
        PutU32(fields, (44u << 25) | (1u << 21) | (1u << 16));
        PutU32(fields, crc);
        PutU32(fields, static_cast<uint32_t>(e.packed.size()));
        PutU32(fields, static_cast<uint32_t>(e.data.size()));
        PutU16(fields, static_cast<uint32_t>(e.name.size()));
        PutU16(fields, static_cast<uint32_t>(e.extra.size()));
        PutU32(zip, 0x04034b50);
        zip += fields + e.name + e.extra + e.packed;
        PutU32(central, 0x02014b50);
        PutU16(central, 63);
        central += fields;
        PutU16(central, 0);  // comment length
        PutU16(central, 0);  // disk
        PutU16(central, 0);  // internal attributes
        PutU32(central, 0);  // external attributes
        PutU32(central, offset);
        central += e.name + e.extra;
    }
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip += central;
    PutU32(zip, 0x06054b50);
    PutU16(zip, 0);
    PutU16(zip, 0);
    PutU16(zip, static_cast<uint32_t>(entries.size()));
    PutU16(zip, static_cast<uint32_t>(entries.size()));
    PutU32(zip, static_cast<uint32_t>(central.size()));
    PutU32(zip, centralOffset);
    PutU16(zip, 0);
    return zip;
}

}  // namespace quiba::test

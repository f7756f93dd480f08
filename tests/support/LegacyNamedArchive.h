#pragma once
// An archive as an old MS-DOS or Windows tool wrote it: stored entries whose names are
// the raw bytes of a legacy code page, without flag bit 11, made by MS-DOS. Built by
// hand, byte by byte, so that it does not depend on how the engine writes names.

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace quiba::test {

inline void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct LegacyEntry {
    std::string name;  // raw bytes
    std::string data;
    std::string centralExtra = {};
    std::string comment = {};  // raw bytes
};

inline std::string LegacyNamedArchive(const std::vector<LegacyEntry>& entries)
{
    constexpr uint32_t kDosDate = (44u << 25) | (3u << 21) | (14u << 16) | (12u << 11);  // 2024-03-14 12:00
    std::string archive;
    std::string central;
    for (const auto& [name, data, extra, comment] : entries) {
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const auto offset = static_cast<uint32_t>(archive.size());
        PutLe(archive, 0x04034b50, 4);
        PutLe(archive, 10, 2);  // version needed
        PutLe(archive, 0, 2);   // flags: no bit 11
        PutLe(archive, 0, 2);   // stored
        PutLe(archive, kDosDate, 4);
        PutLe(archive, crc, 4);
        PutLe(archive, static_cast<uint32_t>(data.size()), 4);
        PutLe(archive, static_cast<uint32_t>(data.size()), 4);
        PutLe(archive, static_cast<uint32_t>(name.size()), 2);
        PutLe(archive, 0, 2);
        archive += name + data;
        PutLe(central, 0x02014b50, 4);
        PutLe(central, 20, 2);  // made by MS-DOS
        PutLe(central, 10, 2);
        PutLe(central, 0, 2);
        PutLe(central, 0, 2);
        PutLe(central, kDosDate, 4);
        PutLe(central, crc, 4);
        PutLe(central, static_cast<uint32_t>(data.size()), 4);
        PutLe(central, static_cast<uint32_t>(data.size()), 4);
        PutLe(central, static_cast<uint32_t>(name.size()), 2);
        PutLe(central, static_cast<uint32_t>(extra.size()), 2);
        PutLe(central, static_cast<uint32_t>(comment.size()), 2);
        PutLe(central, 0, 2);   // disk
        PutLe(central, 0, 2);   // internal attributes
        PutLe(central, 0x20, 4);
        PutLe(central, offset, 4);
        central += name + extra + comment;
    }
    const auto centralOffset = static_cast<uint32_t>(archive.size());
    archive += central;
    PutLe(archive, 0x06054b50, 4);
    PutLe(archive, 0, 4);
    PutLe(archive, static_cast<uint32_t>(entries.size()), 2);
    PutLe(archive, static_cast<uint32_t>(entries.size()), 2);
    PutLe(archive, static_cast<uint32_t>(central.size()), 4);
    PutLe(archive, centralOffset, 4);
    PutLe(archive, 0, 2);
    return archive;
}

// Two Cyrillic names in CP866 ("Привет.txt" and "Документы/отчёт.txt"), as a Russian DOS
// tool stored them, and the names they stand for.
inline std::vector<LegacyEntry> Cp866Entries()
{
    return {{"\x8F\xE0\xA8\xA2\xA5\xE2.txt", "privet\n"},
            {"\x84\xAE\xAA\xE3\xAC\xA5\xAD\xE2\xEB/\xAE\xE2\xE7\xF1\xE2.txt", "otchet\n"}};
}
inline const char* const kCp866Names[] = {"\u041F\u0440\u0438\u0432\u0435\u0442.txt",
                                           "\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B/"
                                           "\u043E\u0442\u0447\u0451\u0442.txt"};

}  // namespace quiba::test

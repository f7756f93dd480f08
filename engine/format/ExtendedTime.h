#pragma once
// The extended timestamp block 0x5455 ("UT"): a flags byte (bit 0 modification, bit 1
// access, bit 2 creation time present) followed by the times it announces, each a
// signed 32-bit count of seconds since 1970-01-01 UTC. A local header's block carries
// every time its flags announce; a central header's carries the modification time only
// (its flags still tell which the local block holds).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quiba {

struct TExtendedTime {
    std::optional<int64_t> Modified;
    std::optional<int64_t> Accessed;
    std::optional<int64_t> Created;
};

// The times of the first 0x5455 block in extra; a block too short for what its flags
// announce gives the times that are whole. Without one, the times of an NTFS block
// (0x000A, as 7-Zip writes it: 100-nanosecond counts since 1601), to the second.
TExtendedTime ReadExtendedTime(std::span<const uint8_t> extra);

// Block data (without id and size) for a local and for a central header. A time
// outside the signed 32-bit range is left out.
std::vector<uint8_t> LocalExtendedTimeData(int64_t modified, std::optional<int64_t> accessed);
std::vector<uint8_t> CentralExtendedTimeData(int64_t modified, std::optional<int64_t> accessed);

}  // namespace quiba

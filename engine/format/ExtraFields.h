#pragma once
// The extra field of a local or central header: a run of blocks, each a 16-bit id, a
// 16-bit size and that many bytes. Every reader of a particular block (Zip64 sizes,
// Unicode names, timestamps, encryption) finds it here, so a damaged run is handled in
// one place: a block whose size runs past the end ends the walk.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quiba {

// Well-known block ids.
inline constexpr uint16_t kExtraZip64 = 0x0001;
inline constexpr uint16_t kExtraExtendedTime = 0x5455;  // "UT"
inline constexpr uint16_t kExtraUnixInfoZip = 0x7875;   // "ux"
inline constexpr uint16_t kExtraUnicodePath = 0x7075;   // "up"
inline constexpr uint16_t kExtraUnicodeComment = 0x6375;  // "uc"
inline constexpr uint16_t kExtraAes = 0x9901;

struct TExtraBlock {
    uint16_t Id = 0;
    std::span<const uint8_t> Data;
};

// The blocks in order; stops at the first block that does not fit.
std::vector<TExtraBlock> ExtraBlocks(std::span<const uint8_t> extra);

// The data of the first block with this id.
std::optional<std::span<const uint8_t>> FindExtraBlock(std::span<const uint8_t> extra, uint16_t id);

// Appends one block; false (and nothing appended) when the result would exceed the
// 65535 bytes a header can hold.
bool AppendExtraBlock(std::vector<uint8_t>& extra, uint16_t id, std::span<const uint8_t> data);

// The run without any block of this id; bytes after a damaged block are kept as they are.
std::vector<uint8_t> WithoutExtraBlock(std::span<const uint8_t> extra, uint16_t id);

}  // namespace quiba

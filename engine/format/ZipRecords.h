#pragma once
// On-disk constants of the classic zip layout and the checked little-endian helpers
// every record reader and writer goes through.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quiba {

inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50;    // "PK" 03 04
inline constexpr uint32_t kCentralHeaderSignature = 0x02014B50;  // "PK" 01 02
inline constexpr uint32_t kEndCentralSignature = 0x06054B50;     // "PK" 05 06
inline constexpr uint32_t kDataDescriptorSignature = 0x08074B50; // "PK" 07 08
// Records of PKWARE's strong encryption and signing that may stand around the directory.
inline constexpr uint32_t kArchiveExtraDataSignature = 0x08064B50;  // "PK" 06 08: the directory is encrypted
inline constexpr uint32_t kDigitalSignatureSignature = 0x05054B50;  // "PK" 05 05: follows the last header

inline constexpr size_t kLocalHeaderSize = 30;
inline constexpr size_t kCentralHeaderSize = 46;
inline constexpr size_t kEndCentralSize = 22;
inline constexpr size_t kDataDescriptorSize = 16;
inline constexpr size_t kMaxCommentLength = 65535;
// The end record can only be this far from the end of the file: its own size plus the
// longest comment.
inline constexpr size_t kEndCentralSearchWindow = kEndCentralSize + kMaxCommentLength;
static_assert(kEndCentralSearchWindow == 65557);

// General purpose flag bits.
inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagOption1 = 0x0002;  // implode 8K window / deflate maximum
inline constexpr uint16_t kFlagOption2 = 0x0004;  // implode 3 trees / deflate fastest
inline constexpr uint16_t kFlagDescriptor = 0x0008;
inline constexpr uint16_t kFlagStrongEncryption = 0x0040;
inline constexpr uint16_t kFlagUtf8 = 0x0800;     // name and comment are UTF-8
// Set in the local headers of an archive whose central directory is encrypted: their
// names, sizes and CRCs are masked.
inline constexpr uint16_t kFlagMaskedLocal = 0x2000;

// Host system byte (high byte of "version made by").
inline constexpr uint8_t kHostMsDos = 0;
inline constexpr uint8_t kHostUnix = 3;

// How many comment bytes a record may write: the recorded length, but never more than
// the text actually held (a comment not loaded yet writes as none).
inline uint16_t HeldCommentLength(uint16_t recordedLength, size_t heldLength, bool held)
{
    if (!held)
        return 0;
    return heldLength < recordedLength ? static_cast<uint16_t>(heldLength) : recordedLength;
}

inline uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint64_t GetU64(const uint8_t* p)
{
    return static_cast<uint64_t>(GetU32(p)) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}

inline void PutU64(uint8_t* p, uint64_t v)
{
    PutU32(p, static_cast<uint32_t>(v));
    PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The value a classic 32- or 16-bit field holds: the value itself when it fits below
// the all-ones mark, else the mark, which tells readers to take it from a Zip64 record.
inline uint32_t Classic32(uint64_t v)
{
    return v >= 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

inline uint16_t Classic16(uint64_t v)
{
    return v >= 0xFFFFu ? static_cast<uint16_t>(0xFFFFu) : static_cast<uint16_t>(v);
}

}  // namespace quiba

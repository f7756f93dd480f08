#pragma once
// TZipHeaderInfo: one archive entry as the engine holds it, read from and written to a
// local or central header.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Stream.h"
#include "platform/NameEncoding.h"

namespace quiba {

struct EncodedName;  // format/ZipNames.h

// Asked by LoadCentral when the central directory continues on the next disk of a set:
// replaces stream by the next disk's stream (positioned at its start). Returns false
// when there is no next disk.
using TNextDiskFunc = std::function<bool(TStream*& stream)>;

class TZipHeaderInfo {
public:
    TZipHeaderInfo() = default;

    // Copies every field but OemNames; the comment text only when the source holds it.
    void Assign(const TZipHeaderInfo& source);
    void AssignTo(TZipHeaderInfo& target) const { target.Assign(*this); }

    const std::string& FileName() const { return fileName_; }
    const std::string& Directory() const { return directory_; }
    void SetFileName(std::string_view name);
    // A non-empty directory always ends in "\".
    void SetDirectory(std::string_view directory);
    // Directory + FileName, "\" separated.
    std::string StoredName() const { return directory_ + fileName_; }
    void SetStoredName(std::string_view name);

    bool OemNames() const { return oemNames_; }
    void SetOemNames(bool on);
    // The code page OemNames reads and writes names in (CP437 unless chosen otherwise).
    platform::TNameEncoding NameEncoding() const { return nameEncoding_; }
    void SetNameEncoding(platform::TNameEncoding encoding);

    // The comment text, or none while it is not loaded (CommentLength may still be > 0).
    const std::optional<std::string>& Comment() const { return comment_; }
    void SetComment(std::string_view text);
    // Keeps CommentLength: used when the text is loaded lazily from the archive.
    void SetLoadedComment(std::string text) { comment_ = std::move(text); }

    // Reads a central header at the stream position; the stream is left after the name.
    // On failure the position is restored and false returned; nothing is raised.
    bool LoadCentral(TStream*& stream, const TNextDiskFunc& nextDisk = {});
    bool LoadCentral(TStream& stream);
    // Reads a local header; leaves the stream after the name.
    bool LoadLocal(TStream& stream);

    // Writes the 46 fixed bytes, the name, CentralExtra and the comment;
    // CentralExtraLength is set from CentralExtra.
    void StoreCentral(TStream& stream);
    // Sets LocalHeaderOffset to the position, writes the 30 fixed bytes, the name and
    // LocalExtra; LocalExtraLength is set from LocalExtra.
    void StoreLocal(TStream& stream);

    // The name as it goes on disk, and the flags that go with it (bit 11 follows it).
    std::string EncodedName() const;
    uint16_t FlagsForStore() const;

    uint32_t LocalRecordSize() const { return 30u + NameLength + LocalExtraLength; }
    uint32_t CentralRecordSize() const { return 46u + NameLength + CentralExtraLength + CommentLength; }

    bool IsEncrypted() const { return (Flags & 0x0001) != 0; }
    bool UsesDescriptor() const { return (Flags & 0x0008) != 0; }
    bool HasComment() const { return CommentLength != 0; }
    bool IsDirectory() const { return fileName_.empty() && !directory_.empty(); }
    uint8_t HostSystem() const { return static_cast<uint8_t>(VersionMadeBy >> 8); }

    uint16_t VersionMadeBy = 20;
    uint16_t VersionNeeded = 20;
    uint16_t Flags = 0;
    uint16_t CompressionMethod = 8;
    uint32_t DosDateTime = 0;
    uint32_t Crc32 = 0xFFFFFFFFu;
    uint64_t CompressedSize = 0;    // includes the 12-byte encryption header
    uint64_t UncompressedSize = 0;
    // Length of the name as stored on disk (which may differ from the UTF-8 length
    // held in memory): offsets into the archive are computed from it.
    uint16_t NameLength = 0;
    uint16_t CentralExtraLength = 0;
    // The extra fields the headers carry: the central one as read with the directory,
    // the local one as read by whoever copies the entry's local header. A writer adds its
    // blocks here before the header is stored; format/ExtraFields.h finds them.
    std::vector<uint8_t> CentralExtra;
    std::vector<uint8_t> LocalExtra;
    uint16_t LocalExtraLength = 0;
    uint16_t CommentLength = 0;
    uint16_t DiskStart = 0;
    uint16_t InternalAttributes = 1;
    uint32_t ExternalAttributes = 32;  // archive attribute
    uint64_t LocalHeaderOffset = 0;
    uint64_t CentralHeaderOffset = 0;
    bool MatchedForRun = false;
    uint8_t TestState = 0;  // 0 untested, 1 passed, 2 failed
    bool Selected = false;

private:
    // The name's bytes and flag as StoreLocal and StoreCentral write them: encoded once
    // for both the name and the flags.
    quiba::EncodedName EncodeName() const;
    uint16_t FlagsFor(const quiba::EncodedName& name) const;
    void RecomputeNameLength();
    // host: the header's host (a local header names none: MS-DOS).
    void SetNameFromDisk(std::string_view raw, uint8_t host);

    std::string fileName_;
    std::string directory_;
    std::optional<std::string> comment_;
    bool oemNames_ = false;
    platform::TNameEncoding nameEncoding_ = platform::TNameEncoding::Cp437;
};

// ---- The Zip64 extended information block (id 0x0001) -------------------------------
// The block of local and central headers that holds the 64-bit values of the fields
// whose classic value is saturated (0xFFFFFFFF, or 0xFFFF for the disk number), in a
// fixed order: uncompressed size, compressed size, local header offset, disk number. A
// local header that has the block holds both sizes. Part of the entry record (storing a
// header refreshes it); implemented in Zip64Extra.cpp.

// The version a reader needs to understand Zip64 records (4.5).
inline constexpr uint16_t kVersionZip64 = 45;

// Replaces the saturated sizes, offset and disk number of an entry just read from a
// central header with the block's values. Fields the block is too short for keep their
// classic values. False when a saturated field found no value.
bool ApplyZip64Central(TZipHeaderInfo& entry, std::span<const uint8_t> extra);

// The same for a local header: both sizes, when either is saturated.
bool ApplyZip64Local(TZipHeaderInfo& entry, std::span<const uint8_t> extra);

// True when a value of the entry does not fit its classic central header field.
bool NeedsZip64Central(const TZipHeaderInfo& entry);

// True when a size of the entry does not fit its classic field.
bool NeedsZip64Sizes(const TZipHeaderInfo& entry);

// Puts the central header's block into the entry's CentralExtra: the block any earlier
// writer left is dropped, and a new one is placed first when a value does not fit. It
// holds both sizes (the header's classic size fields then say 0xFFFFFFFF), then the
// offset when that does not fit; the version needed is raised to 4.5.
void RefreshZip64Central(TZipHeaderInfo& entry);

// Gives the local extra field a block with room for both sizes, so that a file whose
// size is not known to fit (it may grow, or compress badly) can be described once its
// data is written. The local header's length then stays the same. A block too short
// for both sizes is replaced; the other blocks follow when the field can hold them all.
void ReserveZip64Local(TZipHeaderInfo& entry);

// True when the local extra field holds a Zip64 block.
bool HasZip64Local(const TZipHeaderInfo& entry);

// Writes the entry's sizes into its local Zip64 block (when it has one).
void RefreshZip64Local(TZipHeaderInfo& entry);

}  // namespace quiba

#pragma once
// TEndCentral: the end of central directory record and the archive comment.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Stream.h"
#include "format/Zip64End.h"

namespace quiba {

class TEndCentral : public TEndRecordValues {
public:
    TEndCentral() { Reset(); }

    void Reset();
    // Copies signature, counters, comment length, the comment text when the source
    // holds it, and CommentOffset; CommentChanged is not copied.
    void Assign(const TEndCentral& source);
    void AssignTo(TEndCentral& target) const { target.Assign(*this); }

    // Finds the end record searching backwards from the end of the stream (at most
    // 65557 bytes back). An empty stream is a new, empty archive (true). Loads the
    // counters, the comment length and CommentOffset, not the comment text. The Zip64
    // record, when a locator stands before the end record, gives the counters instead
    // (Zip64 says how that went); place says where that record's directory lies.
    bool Locate(TStream& stream, TDirectoryPlace place = TDirectoryPlace::AsRecorded);
    // Writes the Zip64 record and locator when the values need them, then the 22 fixed
    // bytes and the comment.
    void Store(TStream& stream) const;

    const std::optional<std::string>& ArchiveComment() const { return comment_; }
    void SetComment(std::string_view text);
    // Keeps the comment length: the text loaded lazily from the archive.
    void SetLoadedComment(std::string text) { comment_ = std::move(text); }
    bool HasComment() const { return CommentLength != 0; }
    // The bytes Store writes before the classic end record (0 or the Zip64 record and
    // its locator), and all it writes.
    uint32_t Zip64Size() const { return NeedsZip64End(*this) ? kZip64EndSize + kZip64LocatorSize : 0u; }
    uint32_t RecordSize() const { return Zip64Size() + 22u + CommentLength; }

    uint32_t Signature = 0;
    uint16_t CommentLength = 0;
    // Absolute position of the first comment byte (the record's position plus 22).
    int64_t CommentOffset = 0;
    bool CommentChanged = false;
    TZip64EndState Zip64 = TZip64EndState::Absent;
    // The classic record's own count, size and offset as read, before a Zip64 record's
    // values replaced them (the reader compares the two), and where that Zip64 record
    // was found (when Zip64 is Applied).
    uint64_t ClassicTotalEntries = 0;
    uint64_t ClassicCentralSize = 0;
    uint64_t ClassicCentralOffset = 0;


private:
    std::optional<std::string> comment_;
};

}  // namespace quiba

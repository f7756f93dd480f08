#pragma once
// TEndCentral: the end of central directory record and the archive comment.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Stream.h"

namespace quiba {

class TEndCentral {
public:
    TEndCentral() { Reset(); }

    void Reset();
    // Copies signature, counters, comment length, the comment text when the source
    // holds it, and CommentOffset; CommentChanged is not copied.
    void Assign(const TEndCentral& source);
    void AssignTo(TEndCentral& target) const { target.Assign(*this); }

    // Finds the end record searching backwards from the end of the stream (at most
    // 65557 bytes back). An empty stream is a new, empty archive (true). Loads the
    // counters, the comment length and CommentOffset, not the comment text.
    bool Locate(TStream& stream);
    // Writes the 22 fixed bytes and the comment.
    void Store(TStream& stream) const;

    const std::optional<std::string>& ArchiveComment() const { return comment_; }
    void SetComment(std::string_view text);
    // Keeps the comment length: the text loaded lazily from the archive.
    void SetLoadedComment(std::string text) { comment_ = std::move(text); }
    bool HasComment() const { return CommentLength != 0; }
    uint32_t RecordSize() const { return 22u + CommentLength; }

    uint32_t Signature = 0;
    uint16_t ThisDisk = 0;
    uint16_t CentralDisk = 0;
    uint64_t EntriesOnDisk = 0;
    uint64_t TotalEntries = 0;
    uint64_t CentralSize = 0;
    uint64_t CentralOffset = 0;
    uint16_t CommentLength = 0;
    // Absolute position of the first comment byte (the record's position plus 22).
    int64_t CommentOffset = 0;
    bool CommentChanged = false;

private:
    std::optional<std::string> comment_;
};

}  // namespace quiba

/*
 * Reads and writes the end of central directory record that closes a zip archive. Locate reads a
 * tail window of the stream, scans it backwards for the record's signature, loads the counters and
 * the comment's position, keeps the classic values, and then lets ReadZip64End replace the
 * counters from a Zip64 record. The comment text is held apart from CommentLength, so a located
 * record knows the comment's length and offset but holds no text until SetLoadedComment or
 * SetComment supplies it. Store writes any Zip64 record first, then the fixed record and the
 * comment text it holds.
 */
#include "format/EndCentral.h"

#include <algorithm>
#include <vector>

#include "format/ZipRecords.h"

namespace quiba {

void TEndCentral::Reset()
{
    Signature = kEndCentralSignature;
    ThisDisk = CentralDisk = EntriesOnDisk = TotalEntries = 0;
    CentralSize = CentralOffset = 0;
    CommentLength = 0;
    comment_.reset();
    CommentOffset = 0;
    CommentChanged = false;
    Zip64 = TZip64EndState::Absent;
    ClassicTotalEntries = ClassicCentralSize = ClassicCentralOffset = 0;
    Zip64Position = 0;
}

void TEndCentral::Assign(const TEndCentral& source)
{
    if (&source == this)
        return;
    Signature = source.Signature;
    ThisDisk = source.ThisDisk;
    CentralDisk = source.CentralDisk;
    EntriesOnDisk = source.EntriesOnDisk;
    TotalEntries = source.TotalEntries;
    CentralSize = source.CentralSize;
    CentralOffset = source.CentralOffset;
    CommentLength = source.CommentLength;
    Zip64 = source.Zip64;
    ClassicTotalEntries = source.ClassicTotalEntries;
    ClassicCentralSize = source.ClassicCentralSize;
    ClassicCentralOffset = source.ClassicCentralOffset;
    Zip64Position = source.Zip64Position;
    if (source.comment_)
        comment_ = source.comment_;
    else
        comment_.reset();
    CommentOffset = source.CommentOffset;
}

bool TEndCentral::Locate(TStream& stream, TDirectoryPlace place)
{
    const int64_t size = stream.Size();
    // A stream shorter than one record has no end record: only an empty stream counts as a new
    // archive.
    if (size < static_cast<int64_t>(kEndCentralSize))
        return size == 0;

    // For example, a 100-byte stream gives a window of 100, so the whole stream is searched.
    const int64_t window = std::min<int64_t>(size, kEndCentralSearchWindow);
    std::vector<uint8_t> buffer(static_cast<size_t>(window));
    stream.Seek(-window, soEnd);
    int64_t got = 0;
    while (got < window) {
        const int64_t n = stream.Read(buffer.data() + got, window - got);
        // A read that returns nothing or fails ends the search before the window is complete.
        if (n <= 0)
            return false;
        got += n;
    }

    // The first signature found from the end wins, even one inside the comment.
    for (int64_t i = window - static_cast<int64_t>(kEndCentralSize); i >= 0; --i) {
        const uint8_t* p = buffer.data() + i;
        // The single-byte test rules out most positions before the four-byte compare.
        if (p[0] != 'P' || GetU32(p) != kEndCentralSignature)
            continue;
        Signature = kEndCentralSignature;
        ThisDisk = GetU16(p + 4);
        CentralDisk = GetU16(p + 6);
        EntriesOnDisk = GetU16(p + 8);
        TotalEntries = GetU16(p + 10);
        CentralSize = GetU32(p + 12);
        CentralOffset = GetU32(p + 16);
        CommentLength = GetU16(p + 20);
        // The record starts at size - window + i; for example, size 1000, window 1000 and i 978
        // give a comment offset of 1000.
        CommentOffset = size - window + i + static_cast<int64_t>(kEndCentralSize);
        comment_.reset();
        // These are saved before ReadZip64End can overwrite the counters, so the reader can
        // compare the two sets.
        ClassicTotalEntries = TotalEntries;
        ClassicCentralSize = CentralSize;
        ClassicCentralOffset = CentralOffset;
        Zip64Position = 0;
        Zip64 = ReadZip64End(stream, size - window + i, *this, place);
        return true;
    }
    return false;
}

void TEndCentral::Store(TStream& stream) const
{
    // Only text actually held is written, and the stored length always says how much.
    const uint16_t commentLength =
        HeldCommentLength(CommentLength, comment_ ? comment_->size() : 0, comment_.has_value());
    // The Zip64 record and its locator must come before the classic record.
    if (NeedsZip64End(*this))
        StoreZip64End(stream, *this);
    uint8_t h[kEndCentralSize];
    PutU32(h, Signature);
    PutU16(h + 4, ThisDisk);
    PutU16(h + 6, CentralDisk);
    PutU16(h + 8, Classic16(EntriesOnDisk));
    PutU16(h + 10, Classic16(TotalEntries));
    PutU32(h + 12, Classic32(CentralSize));
    PutU32(h + 16, Classic32(CentralOffset));
    PutU16(h + 20, commentLength);
    stream.WriteBuffer(h, sizeof h);
    if (commentLength != 0)
        stream.WriteBuffer(comment_->data(), commentLength);
}

void TEndCentral::SetComment(std::string_view text)
{
    // Text longer than the limit is cut; empty text drops the comment and sets the length to zero.
    const size_t length = std::min(text.size(), kMaxCommentLength);
    if (length == 0)
        comment_.reset();
    else
        comment_ = std::string(text.substr(0, length));
    CommentLength = static_cast<uint16_t>(length);
}

}  // namespace quiba

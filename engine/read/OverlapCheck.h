#pragma once
// Entries that share bytes: the mark of an archive built to fill the disk. Two forms
// are known. In the first, many central records name one local header, so one piece of
// compressed data is extracted under many names. In the second, each entry's
// compressed data begins with stored deflate blocks that quote the next entry's local
// header and then run on into that entry's data, so every entry decodes everything
// after it and a few kilobytes expand to gigabytes. A sound archive's entries follow
// one another: each entry's span (local header, name, extra field, data and data
// descriptor) ends at or before the next entry's local header. Gaps (a self-extractor
// program in front, padding, comments) are allowed.

#include <cstdint>
#include <unordered_set>

#include "base/ZipExceptions.h"
#include "format/SortedZip.h"

namespace quiba {

inline constexpr const char* kOverlappingEntries =
    "The archive's entries overlap: it may be built to fill the disk (a zip bomb)";

// Raised when an archive's entries overlap. A damaged archive as far as callers that
// only know EBadZipFile are concerned; callers that can offer a read-only listing
// catch it by name.
class EOverlappingEntries : public EBadZipFile {
public:
    EOverlappingEntries() : EBadZipFile(kOverlappingEntries) {}
};

// The size of the fixed part of a local header, and the smallest data descriptor (CRC
// and both sizes, without the optional signature) that flag bit 3 promises.
inline constexpr uint64_t kLocalFixedSize = 30;
inline constexpr uint64_t kSmallestDescriptor = 12;

// The part of an entry's span its central record vouches for: the local header's
// fixed bytes, the compressed data and the smallest descriptor. The local name and
// extra field may differ in length from the central ones, so they are left out here:
// this is the least the span can be, and an overlap found with it is certain.
uint64_t CentralSpanLength(const TZipHeaderInfo& entry);

// The entries of a directory that overlap another one.
class TOverlapVerdict {
public:
    bool Found() const { return found_; }
    bool Overlaps(const TZipHeaderInfo& entry) const { return overlapping_.count(&entry) != 0; }
    void Clear();
    // Records that entry shares its bytes with another one (it may be null when the
    // entry that was shared is not in the list).
    void Mark(const TZipHeaderInfo* entry);

private:
    bool found_ = false;
    std::unordered_set<const TZipHeaderInfo*> overlapping_;
};

// Checks a master list (physical order: part, then local header offset) in one pass;
// building that order is the linear-logarithmic step. An entry whose span, as far as
// its central record vouches for it, reaches past the next local header on its part
// is marked, and so is the entry it runs into.
TOverlapVerdict CheckEntrySpans(const TSortedZip& master);

// What the central directory claimed when two of its records named one local header.
// The reader then rebuilds the list by scanning the local headers (a record with a
// wrong offset is repaired that way); this is kept across the rebuild for the verdict.
struct TSharedHeaderClaim {
    uint64_t claimedEntries = 0;  // the entries the directory claims; 0: no shared header
    uint32_t disk = 0;            // the local header named twice
    uint64_t offset = 0;
};

// The verdict on a directory that named one local header twice, taken on the list the
// scan rebuilt. The scan finds every local header once, one after another. When it
// found as many as the directory claims entries, a record had a wrong offset and the
// rebuilt list stands. When it found fewer, records can only have been sharing
// headers: the archive overlaps, and the entry whose header was named twice is marked.
void JudgeSharedHeaderClaim(const TSortedZip& rebuilt, const TSharedHeaderClaim& claim, TOverlapVerdict& verdict);

// The local header offset of the entry that follows entry on its part in master, or
// nothing when entry is the last one there. Found by bisection.
bool NextLocalHeader(const TSortedZip& master, const TZipHeaderInfo& entry, uint64_t& next);

// True when the data of entry, starting at dataStart as its local header says, runs
// (with its descriptor) past the next entry's local header: the check that sees the
// local name and extra field, made when the local header has been read anyway.
bool DataReachesNextHeader(const TSortedZip& master, const TZipHeaderInfo& entry, uint64_t dataStart);

}  // namespace quiba

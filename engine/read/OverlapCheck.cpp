#include "read/OverlapCheck.h"

namespace quiba {

namespace {

// Entries are ordered by part, then by local header offset. Sizes and offsets are
// taken as 64-bit unsigned values, so a span can be added up without overflow
// whatever width the entry record keeps them in.
uint64_t HeaderOffset(const TZipHeaderInfo& entry)
{
    return static_cast<uint64_t>(entry.LocalHeaderOffset);
}

// The index of the first entry of master at or after the given part and offset, by
// bisection (Count() when there is none).
int FirstAtOrAfter(const TSortedZip& master, uint32_t disk, uint64_t offset)
{
    int low = 0;
    int high = master.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const TZipHeaderInfo& item = *master.Get(middle);
        const bool before = item.DiskStart != disk ? item.DiskStart < disk : HeaderOffset(item) < offset;
        if (before)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

uint64_t DescriptorLength(const TZipHeaderInfo& entry)
{
    return entry.UsesDescriptor() ? kSmallestDescriptor : 0;
}

}  // namespace

uint64_t CentralSpanLength(const TZipHeaderInfo& entry)
{
    return kLocalFixedSize + static_cast<uint64_t>(entry.CompressedSize) + DescriptorLength(entry);
}

void TOverlapVerdict::Clear()
{
    found_ = false;
    overlapping_.clear();
}

void TOverlapVerdict::Mark(const TZipHeaderInfo* entry)
{
    found_ = true;
    if (entry)
        overlapping_.insert(entry);
}

// Contract: master is in physical order (the master list's own order), so comparing
// each entry with the one after it on the same part finds every overlap: a span that
// reaches past its neighbour's header overlaps at least that neighbour.
TOverlapVerdict CheckEntrySpans(const TSortedZip& master)
{
    TOverlapVerdict verdict;
    for (int i = 0; i + 1 < master.Count(); ++i) {
        const TZipHeaderInfo& entry = *master.Get(i);
        const TZipHeaderInfo& next = *master.Get(i + 1);
        if (next.DiskStart != entry.DiskStart)
            continue;  // the last entry of a part may continue on the next part
        if (HeaderOffset(entry) + CentralSpanLength(entry) > HeaderOffset(next)) {
            verdict.Mark(&entry);
            verdict.Mark(&next);
        }
    }
    return verdict;
}

bool NextLocalHeader(const TSortedZip& master, const TZipHeaderInfo& entry, uint64_t& next)
{
    const int after = FirstAtOrAfter(master, entry.DiskStart, HeaderOffset(entry) + 1);
    if (after >= master.Count() || master.Get(after)->DiskStart != entry.DiskStart)
        return false;
    next = HeaderOffset(*master.Get(after));
    return true;
}

void JudgeSharedHeaderClaim(const TSortedZip& rebuilt, const TSharedHeaderClaim& claim, TOverlapVerdict& verdict)
{
    if (claim.claimedEntries <= static_cast<uint64_t>(rebuilt.Count()))
        return;
    const int at = FirstAtOrAfter(rebuilt, claim.disk, claim.offset);
    const bool found = at < rebuilt.Count() && rebuilt.Get(at)->DiskStart == claim.disk &&
                       HeaderOffset(*rebuilt.Get(at)) == claim.offset;
    verdict.Mark(found ? rebuilt.Get(at) : nullptr);
}

bool DataReachesNextHeader(const TSortedZip& master, const TZipHeaderInfo& entry, uint64_t dataStart)
{
    uint64_t next = 0;
    if (!NextLocalHeader(master, entry, next))
        return false;
    return dataStart + static_cast<uint64_t>(entry.CompressedSize) + DescriptorLength(entry) > next;
}

}  // namespace quiba

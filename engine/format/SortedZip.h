#pragma once
// TSortedZip: the engine's entry list, kept in one of eight orders.

#include "io/SortedObjectList.h"
#include "format/ZipHeaderInfo.h"

namespace quiba {

enum TZipSortMode : uint8_t {
    ByName,
    ByFileName,
    ByDirectoryName,
    ByDate,
    ByCompressedSize,
    ByUnCompressedSize,
    ByRate,
    ByNone,
};

// Case-insensitive comparison folding a-z to A-Z, byte order otherwise.
int CompareNamesNoCase(std::string_view a, std::string_view b);
// Compressed size as a percentage of the uncompressed size: nearest integer (ties to
// even), at most 100, 0 when the uncompressed size is 0.
int CompressionPercent(uint64_t compressedSize, uint64_t uncompressedSize);

class TSortedZip : public TSortedObjectList<TZipHeaderInfo> {
public:
    explicit TSortedZip(TDuplicates duplicates, bool ownsItems = true)
        : TSortedObjectList<TZipHeaderInfo>(duplicates, ownsItems)
    {
    }

    // Entries mostly arrive in the list's order (a directory read in physical order, a
    // run writing one entry after another): one comparison with the last item then
    // places an entry where bisection would take about twenty. The position is the one
    // bisection gives, the list being in order.
    int Add(TZipHeaderInfo* item) override
    {
        if (!Empty() && Compare(Last(), item) < 0) {
            InsertAt(Count(), item);
            return Count() - 1;
        }
        return TSortedObjectList<TZipHeaderInfo>::Add(item);
    }

    // Negative when item goes before key. The date and size orders never report
    // equality, so a new key goes after every item it ties with (insertion order).
    int Compare(const TZipHeaderInfo* item, const TZipHeaderInfo* key) const override;

    TZipSortMode SortType = ByNone;
    // In name order, names that differ only in letter case are still different names
    // (a byte comparison breaks the tie). The writer's duplicate check uses this: on
    // this system "a.h" and "A.h" are two files, and both belong in the archive.
    bool CaseSensitiveNames = false;
};

}  // namespace quiba

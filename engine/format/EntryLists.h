#pragma once
// Building the entry lists of a directory read without quadratic work.
//
// TSortedZip keeps its order by bisection and vector insertion, which is quadratic
// when items arrive out of order (an archive written back to front inserts every
// entry at the front). These helpers produce exactly the lists that adding the
// items one by one would, in O(n log n).

#include <cstdint>
#include <memory>
#include <utility>
#include <unordered_set>
#include <vector>

#include "format/SortedZip.h"

namespace quiba {

// Collects the entries of a directory read in the order the central directory lists
// them, refusing a second entry with the same disk and local offset at once (the
// moment adding it to the master list would raise), and hands them over in physical
// order at the end.
class TMasterListBuilder {
public:
    // Takes the entry unless one with the same disk and local header offset is
    // already there; returns false (and frees nothing: the caller keeps it) then.
    bool Add(std::unique_ptr<TZipHeaderInfo>& entry);
    int Count() const { return static_cast<int>(entries_.size()); }
    // Moves every entry into master (empty, ByNone order, owning) in physical order.
    void MoveInto(TSortedZip& master);

private:
    // Disk and local header offset: where the entry's data lies.
    using TPlace = std::pair<uint16_t, uint64_t>;
    static TPlace Key(const TZipHeaderInfo& entry) { return {entry.DiskStart, entry.LocalHeaderOffset}; }
    struct TPlaceHash {
        size_t operator()(const TPlace& place) const
        {
            return std::hash<uint64_t>()(place.second * 0x9E3779B97F4A7C15ull ^ place.first);
        }
    };

    std::vector<std::unique_ptr<TZipHeaderInfo>> entries_;
    // While the entries arrive in physical order (nearly every archive lists them so)
    // a new place is new when it lies beyond the last: no set is kept. The first entry
    // out of order fills the set with every place so far, and the set decides after.
    bool inOrder_ = true;
    std::unordered_set<TPlace, TPlaceHash> keys_;
};

// A non-owning view of master's entries in the given order, with the duplicate policy
// accept: the same sequence as adding every entry of master, in master order, with
// TSortedZip::Add. For ByNone the caller uses master itself.
std::unique_ptr<TSortedZip> BuildSortedView(const TSortedZip& master, TZipSortMode mode);

// The same view built the plain way, one bisection insertion per entry (quadratic in
// the worst case): the reference the fast build is checked against.
std::unique_ptr<TSortedZip> BuildSortedViewByInsertion(const TSortedZip& master, TZipSortMode mode);

}  // namespace quiba

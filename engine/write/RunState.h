#pragma once
// TRunState: what an update run (UpdateRun.h) shares with the pieces it drives, the
// code that adds one file (AddFile.h) and multi-volume output (MultiVolumeWriter.h):
// the output, the compressor, the new archive's lists and end record, and the
// progress counters.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Stream.h"
#include "codecs/deflate/DeflateCompressor.h"
#include "format/EndCentral.h"
#include "format/SortedZip.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipNames.h"

namespace quiba {

class TMultiVolumeWriter;

// The stored names of the new archive's entries, exact: names that differ in letter
// case alone are two entries. The set holds the entries themselves (NewMaster owns
// them, and a name does not change once its entry is in the new archive) rather than
// copies of their names, and is looked up with a whole name or an entry's parts. It is
// one open-addressed table: a run copying 50,000 entries makes no allocation per name,
// and freeing it is freeing one block.
class TNewNames {
public:
    // Takes the entry's name; false when an entry of that name is there already.
    bool Insert(const TZipHeaderInfo& entry);
    bool Contains(std::string_view name) const;
    // Answers as a set of names does (0 or 1), for callers written against one.
    size_t count(std::string_view name) const { return Contains(name) ? 1 : 0; }
    void Reserve(size_t count);

private:
    struct TSlot {
        size_t hash = 0;
        const TZipHeaderInfo* entry = nullptr;  // none: the slot is free
    };
    // The slot holding the name, or the free slot where it would go.
    size_t Probe(const TJoinedName& name, size_t hash) const;
    void Rehash(size_t slotCount);

    std::vector<TSlot> slots_;  // a power of two long, never more than half full
    size_t count_ = 0;
};

struct TRunState {
    TRunState();

    TStream* Output = nullptr;  // the guarded archive output
    // The volumes of a multi-volume run; none otherwise.
    TMultiVolumeWriter* Volumes = nullptr;
    // Made on first use: its tables take time to clear, and a run that only copies
    // entries (remove, comment) never compresses.
    TDeflateCompressor& Compressor();
    // The new archive's entries in physical order, and their stored names (exact: names
    // that differ in letter case alone are two entries).
    std::unique_ptr<TSortedZip> NewMaster;
    TNewNames NewNames;
    TEndCentral NewEnd;
    uint64_t TotalBytes = 0;
    uint64_t BytesDone = 0;
    int CurrentDisk = 0;

private:
    std::unique_ptr<TDeflateCompressor> compressor_;
};

// done as a whole percentage of total, rounded to the nearest, at most 100 (0 when
// total is 0): the value every progress event of a run carries.
inline int Percent(uint64_t done, uint64_t total)
{
    if (total == 0)
        return 0;
    return static_cast<int>(std::min<uint64_t>(100, (done * 100 + total / 2) / total));
}

}  // namespace quiba

#pragma once
// TRunState: what an update run (UpdateRun.h) shares with the pieces it drives, the
// code that adds one file (AddFile.h) and multi-volume output (MultiVolumeWriter.h):
// the output, the compressor, the new archive's lists and end record, and the
// progress counters.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/Stream.h"
#include "codecs/deflate/DeflateCompressor.h"
#include "format/EndCentral.h"
#include "format/SortedZip.h"
#include "format/ZipHeaderInfo.h"

namespace quiba {

class TMultiVolumeWriter;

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
    std::unordered_set<std::string> NewNames;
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

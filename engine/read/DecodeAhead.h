#pragma once
// TDecodeAhead: while a test or extraction run handles one entry, workers already
// decode the entries that come after it. The run's own thread reads each such entry's
// local header and compressed data from the archive and hands them to a worker, which
// decodes them into memory with a decompression frame of its own and keeps the sizes
// of the pieces its frame delivered. The run then handles the entry as it always does
// (events, questions, the output file, all in entry order on its own thread) and, in
// place of decoding, writes those pieces and raises the progress events they give.
//
// Only entries that need nobody's answer go ahead: not encrypted, on a single-part
// archive, of a method whose decoder keeps no shared state, and small (kEntryLimit);
// a large entry is decoded by the run itself, on one core. A failure of any kind
// leaves the entry to the run, which then meets it and reports it as always.
//
// Memory: the compressed and decoded bytes of the entries handed out stay below
// kBudget (one entry may be handed out alone whatever its size up to kEntryLimit),
// and at most kPerWorker entries per worker wait ahead. As when adding, the count is
// generous so that a larger entry on one worker does not leave the others idle.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Stream.h"
#include "io/AheadQueue.h"

namespace quiba {

class TDecompressFrame;
class TZipHeaderInfo;

// An entry as a worker decoded it.
struct TDecodedEntry {
    std::vector<uint8_t> Data;
    std::vector<uint32_t> Pieces;  // the sizes the frame's sink was called with, in order
    int Result = 0;                // the decoder's TDecodeResult
    bool TooBig = false;           // the data decoded to more than the stated size
    uint32_t Crc = 0;              // finished CRC-32 of Data
};

class TDecodeAhead {
public:
    static constexpr uint64_t kEntryLimit = uint64_t(16) << 20;
    static constexpr uint64_t kBudget = uint64_t(48) << 20;
    static constexpr unsigned kPerWorker = 32;

    // archive: the open archive the run reads (single part). whileWaiting runs every
    // few milliseconds on the run's thread while it waits for a worker.
    TDecodeAhead(unsigned workers, TStream& archive, std::function<void()> whileWaiting);
    ~TDecodeAhead();
    TDecodeAhead(const TDecodeAhead&) = delete;
    TDecodeAhead& operator=(const TDecodeAhead&) = delete;

    // Whether an entry may be decoded ahead at all (by its record alone).
    static bool Suits(const TZipHeaderInfo& entry);

    // The run's entries in the order it visits them (view indexes), each with its
    // record when it may be decoded ahead, else null.
    void Start(std::vector<int> order, std::vector<const TZipHeaderInfo*> candidates);
    // The run is at position pos of its order: earlier results go, later entries are
    // handed out.
    void MoveTo(size_t pos);
    // The current entry's decoded form when index is the current entry and it was
    // decoded ahead; none when the run is to decode it itself.
    std::unique_ptr<TDecodedEntry> Take(int index);

private:
    struct TJob;
    std::optional<uint64_t> Measure(size_t pos) const;
    std::unique_ptr<TJob> Prepare(size_t pos);
    bool ReadCompressed(const TZipHeaderInfo& entry, std::vector<uint8_t>& data);
    void Decode(TJob& job, unsigned worker);

    TStream& archive_;
    std::atomic<bool> stop_{false};
    struct TWorkerDecoder;
    std::vector<std::unique_ptr<TWorkerDecoder>> decoders_;  // one per worker, made on first use
    std::vector<int> order_;
    std::vector<const TZipHeaderInfo*> candidates_;
    // Declared last: its workers end before anything they use goes.
    std::unique_ptr<TAheadQueue<TJob>> queue_;
};

}  // namespace quiba

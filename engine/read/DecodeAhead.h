#pragma once
// TDecodeAhead: while a test or extraction run handles one entry, workers already
// decode the entries that come after it. The run's own thread hands a worker the
// records of such entries; the worker reads their local headers and compressed data,
// decodes them into memory with a decompression frame of its own and keeps the sizes of
// the pieces its frame delivered. The run then handles the entry as it always does
// (events, questions, the output file, all in entry order on its own thread) and, in
// place of decoding, writes those pieces and raises the progress events they give.
//
// Only entries that need nobody's answer go ahead: not encrypted, on a single-part
// archive, of a method whose decoder keeps no shared state, and small (kEntryLimit); a
// large entry is decoded by the run itself while the workers go on with the entries
// after it. A failure of any kind leaves the entry to the run, which then meets it and
// reports it as always.
//
// Going ahead must not cost the run time. A tiny entry (below kTinyEntry of compressed
// and decoded bytes) decodes in less time than it takes to hand it over and take its
// result back, and an entry whose data is barely compressed (saving less than one part
// in kBarelyCompressed, such as a compressed file deflated again) decodes at the speed
// of a copy, faster than its decoded bytes can be passed through memory: the run
// decodes those itself. A run whose other entries hold less than kWorthBytes starts no
// worker at all. The rest go out in batches of about kBatchBytes (TAheadQueue). Each
// worker reads its entries' local headers and data itself, front to back through a
// large window of its own (TReadWindow, by position on the archive's descriptor, beside
// the run's own reading), into a buffer of its own. The buffers entries are decoded
// into are used again (TBufferPool), and the budget is a few batches, so that the
// memory in use stays small: memory touched for the first time costs a page fault per
// 4 KiB, as much as decoding the same bytes when they were stored.
//
// Memory: the compressed and decoded bytes of the entries handed out stay below kBudget
// (one entry may be handed out alone whatever its size up to kEntryLimit), and at most
// kTasksPerWorker batches per worker wait ahead.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Stream.h"
#include "io/AheadQueue.h"
#include "io/BufferPool.h"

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
    static constexpr uint64_t kEntryLimit = uint64_t(1) << 20;
    static constexpr uint64_t kBudget = uint64_t(4) << 20;
    static constexpr uint64_t kTinyEntry = 2048;
    static constexpr uint64_t kBarelyCompressed = 16;
    static constexpr uint64_t kBatchBytes = uint64_t(32) << 10;
    static constexpr uint64_t kWorthBytes = uint64_t(1) << 20;
    static constexpr unsigned kTasksPerWorker = 4;
    static constexpr size_t kKeepBytes = size_t(8) << 20;

    // archive: the open archive the run reads (single part); without a descriptor
    // nothing goes ahead. whileWaiting runs every few milliseconds on the run's thread
    // while it waits for a worker.
    TDecodeAhead(unsigned workers, TStream& archive, std::function<void()> whileWaiting);
    ~TDecodeAhead();
    TDecodeAhead(const TDecodeAhead&) = delete;
    TDecodeAhead& operator=(const TDecodeAhead&) = delete;

    // Whether an entry may be decoded ahead at all (by its record alone).
    static bool Suits(const TZipHeaderInfo& entry);
    // Whether entries that suit it, holding bytes (compressed and decoded) together,
    // are worth starting workers for.
    static bool Pays(uint64_t bytes) { return bytes >= kWorthBytes; }

    // The run's entries in the order it visits them (view indexes), each with its
    // record when it may be decoded ahead, else null.
    void Start(std::vector<int> order, std::vector<const TZipHeaderInfo*> candidates);
    // The run is at position pos of its order: earlier results go, later entries are
    // handed out.
    void MoveTo(size_t pos);
    // The current entry's decoded form when index is the current entry and it was
    // decoded ahead; none when the run is to decode it itself.
    std::unique_ptr<TDecodedEntry> Take(int index);
    // The run is done with an entry it took: its memory serves a later one.
    void Recycle(TDecodedEntry& entry);

private:
    struct TJob;
    std::optional<uint64_t> Measure(size_t pos) const;
    std::unique_ptr<TJob> Prepare(size_t pos);
    struct TWorkerDecoder;
    bool ReadCompressed(TWorkerDecoder& decoder, const TJob& job);
    void Decode(TJob& job, unsigned worker);

    TStream& archive_;
    std::atomic<bool> stop_{false};
    std::vector<std::unique_ptr<TWorkerDecoder>> decoders_;  // one per worker, made on first use
    std::vector<int> order_;
    std::vector<const TZipHeaderInfo*> candidates_;
    TBufferPool buffers_{kKeepBytes};
    // Declared last: its workers end before anything they use goes.
    std::unique_ptr<TAheadQueue<TJob>> queue_;
};

}  // namespace quiba

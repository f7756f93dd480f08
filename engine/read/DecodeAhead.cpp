#include "read/DecodeAhead.h"

#include <bit>
#include <cstring>

#include "base/ZipExceptions.h"
#include "codecs/DecoderDispatch.h"
#include "codecs/DecompressFrame.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"
#include "io/ReadWindow.h"

namespace quiba {

namespace {

// The decoders whose state lives in their frame or their own objects alone. PPMd's
// does too, but its model may take up to 256 MiB per decoder, beyond any budget here:
// it stays on the run's thread. Stored data is no work to hand out: "decoding" it is a
// copy, which a worker would only make twice.
bool MethodGoesAhead(uint16_t method)
{
    switch (method) {
    case kMethodDeflated:
    case kMethodDeflate64:
    case kMethodBzip2:
    case kMethodLzma:
    case kMethodZstd:
    case kMethodXz:
        return true;
    default:
        return false;
    }
}

// The frame's host on a worker: compressed bytes from memory, decoded bytes to memory.
class TMemoryHost : public TDecompressHost {
public:
    explicit TMemoryHost(const std::atomic<bool>& stop) : stop_(stop) {}
    void Begin(const std::vector<uint8_t>& input, TDecodedEntry& output)
    {
        in_ = input.data();
        left_ = input.size();
        out_ = &output;
    }
    size_t ReadArchive(uint8_t* buffer, size_t n) override
    {
        const size_t piece = std::min(n, left_);
        std::memcpy(buffer, in_, piece);
        in_ += piece;
        left_ -= piece;
        return piece;
    }
    bool TakeCancelRequest() override { return stop_; }
    size_t WriteOutput(const uint8_t* data, size_t n) override
    {
        out_->Data.insert(out_->Data.end(), data, data + n);
        out_->Pieces.push_back(static_cast<uint32_t>(n));
        return n;
    }

private:
    const std::atomic<bool>& stop_;
    const uint8_t* in_ = nullptr;
    size_t left_ = 0;
    TDecodedEntry* out_ = nullptr;
};

}  // namespace

// A worker's own means: its frame, its window on the archive and the buffer its
// entries' compressed data is read into, all used again from entry to entry.
struct TDecodeAhead::TWorkerDecoder {
    TWorkerDecoder(const std::atomic<bool>& stop, int archive) : host(stop), frame(host), window(archive) {}
    TMemoryHost host;
    TDecompressFrame frame;
    TReadWindow window;
    std::vector<uint8_t> compressed;
};

// Copied from the record on the run's thread: the worker reads nothing shared.
struct TDecodeAhead::TJob {
    uint64_t localHeaderOffset = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint16_t method = 0;
    uint16_t flags = 0;
    TDecodedEntry decoded;
};

TDecodeAhead::TDecodeAhead(unsigned workers, TStream& archive, std::function<void()> whileWaiting)
    : archive_(archive)
{
    // Every worker reads the archive by position on its descriptor: without one (an
    // archive in memory) the run is left to read it alone.
    if (archive.Handle() < 0)
        workers = 0;
    decoders_.resize(workers);
    TAheadQueue<TJob>::TSteps steps;
    steps.measure = [this](size_t pos) { return Measure(pos); };
    steps.prepare = [this](size_t pos) { return Prepare(pos); };
    steps.work = [this](TJob& job, unsigned worker) { Decode(job, worker); };
    TAheadQueue<TJob>::TLimits limits;
    limits.budget = kBudget;
    limits.batchBytes = kBatchBytes;
    limits.tasksPerWorker = kTasksPerWorker;
    queue_ = std::make_unique<TAheadQueue<TJob>>(workers, limits, std::move(whileWaiting), std::move(steps));
}

TDecodeAhead::~TDecodeAhead()
{
    stop_ = true;
    queue_.reset();
}

bool TDecodeAhead::Suits(const TZipHeaderInfo& entry)
{
    // Each size on its own first: a damaged record's sizes can wrap around when added.
    return !entry.IsEncrypted() && !entry.FileName().empty() && MethodGoesAhead(entry.CompressionMethod) &&
           entry.UncompressedSize > 0 && entry.CompressedSize <= kEntryLimit &&
           entry.UncompressedSize <= kEntryLimit && entry.CompressedSize + entry.UncompressedSize <= kEntryLimit &&
           entry.CompressedSize + entry.UncompressedSize >= kTinyEntry &&
           entry.CompressedSize < entry.UncompressedSize - entry.UncompressedSize / kBarelyCompressed;
}

void TDecodeAhead::Start(std::vector<int> order, std::vector<const TZipHeaderInfo*> candidates)
{
    order_ = std::move(order);
    candidates_ = std::move(candidates);
    queue_->Start(order_.size());
}

void TDecodeAhead::MoveTo(size_t pos)
{
    queue_->MoveTo(pos);
}

std::optional<uint64_t> TDecodeAhead::Measure(size_t pos) const
{
    const TZipHeaderInfo* entry = candidates_[pos];
    if (!entry)
        return std::nullopt;
    return entry->CompressedSize + entry->UncompressedSize;
}

std::unique_ptr<TDecodeAhead::TJob> TDecodeAhead::Prepare(size_t pos)
{
    const TZipHeaderInfo& entry = *candidates_[pos];
    auto job = std::make_unique<TJob>();
    job->localHeaderOffset = entry.LocalHeaderOffset;
    job->compressedSize = entry.CompressedSize;
    job->uncompressedSize = entry.UncompressedSize;
    job->method = entry.CompressionMethod;
    job->flags = entry.Flags;
    return job;
}

// The local header says where the data starts (its name and extra field may differ in
// length from the central ones). False when the archive does not hold it all: the run
// meets that itself.
bool TDecodeAhead::ReadCompressed(TWorkerDecoder& decoder, const TJob& job)
{
    uint8_t local[kLocalHeaderSize];
    if (!decoder.window.Read(job.localHeaderOffset, local, sizeof local))
        return false;
    const auto size = static_cast<size_t>(job.compressedSize);
    if (decoder.compressed.capacity() < size)
        decoder.compressed.reserve(std::bit_ceil(size));  // grows seldom, in whole steps
    decoder.compressed.resize(size);
    return decoder.window.Read(job.localHeaderOffset + kLocalHeaderSize + GetU16(local + 26) + GetU16(local + 28),
                               decoder.compressed.data(), decoder.compressed.size());
}

// Runs on a worker. An entry whose data cannot be read is left to the run.
void TDecodeAhead::Decode(TJob& job, unsigned worker)
{
    if (!decoders_[worker])
        decoders_[worker] = std::make_unique<TWorkerDecoder>(stop_, archive_.Handle());
    TWorkerDecoder& decoder = *decoders_[worker];
    if (!ReadCompressed(decoder, job))
        throw EStreamError("The entry's data cannot be read ahead");
    job.decoded.Data = buffers_.Take(static_cast<size_t>(job.uncompressedSize));
    decoder.host.Begin(decoder.compressed, job.decoded);
    TDecompressFrame::TEntry entry;
    entry.compressedSize = decoder.compressed.size();
    entry.uncompressedSize = static_cast<int64_t>(job.uncompressedSize);
    decoder.frame.BeginEntry(entry);
    try {
        job.decoded.Result = DecodeEntry(decoder.frame, job.method, job.flags);
    } catch (const EBiggerThanUncompressed&) {
        job.decoded.TooBig = true;
    }
    job.decoded.Crc = decoder.frame.Crc();
}

std::unique_ptr<TDecodedEntry> TDecodeAhead::Take(int index)
{
    const size_t current = queue_->Current();
    if (current >= order_.size() || order_[current] != index)
        return nullptr;
    const std::unique_ptr<TJob> job = queue_->Take();
    if (!job)
        return nullptr;
    return std::make_unique<TDecodedEntry>(std::move(job->decoded));
}

void TDecodeAhead::Recycle(TDecodedEntry& entry)
{
    buffers_.Give(std::move(entry.Data));
}

}  // namespace quiba

#include "read/DecodeAhead.h"

#include <cstring>

#include "base/ZipExceptions.h"
#include "codecs/DecoderDispatch.h"
#include "codecs/DecompressFrame.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"

namespace quiba {

namespace {

// The decoders whose state lives in their frame or their own objects alone. PPMd's
// does too, but its model may take up to 256 MiB per decoder, beyond any budget here:
// it stays on the run's thread.
bool MethodGoesAhead(uint16_t method)
{
    switch (method) {
    case kMethodStored:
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

struct TDecodeAhead::TWorkerDecoder {
    explicit TWorkerDecoder(const std::atomic<bool>& stop) : host(stop), frame(host) {}
    TMemoryHost host;
    TDecompressFrame frame;
};

struct TDecodeAhead::TJob {
    const TZipHeaderInfo* entry = nullptr;
    std::vector<uint8_t> compressed;
    TDecodedEntry decoded;
    // Copied from the record on the run's thread: the worker reads nothing shared.
    uint16_t method = 0;
    uint16_t flags = 0;
    uint64_t uncompressedSize = 0;
};

TDecodeAhead::TDecodeAhead(unsigned workers, TStream& archive, std::function<void()> whileWaiting)
    : archive_(archive)
{
    decoders_.resize(workers);
    TAheadQueue<TJob>::TSteps steps;
    steps.measure = [this](size_t pos) { return Measure(pos); };
    steps.prepare = [this](size_t pos) { return Prepare(pos); };
    steps.work = [this](TJob& job, unsigned worker) { Decode(job, worker); };
    queue_ = std::make_unique<TAheadQueue<TJob>>(workers, kPerWorker, kBudget, std::move(whileWaiting),
                                                 std::move(steps));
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
           entry.UncompressedSize <= kEntryLimit && entry.CompressedSize + entry.UncompressedSize <= kEntryLimit;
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
    if (!ReadCompressed(entry, job->compressed))
        return nullptr;
    job->entry = &entry;
    job->method = entry.CompressionMethod;
    job->flags = entry.Flags;
    job->uncompressedSize = entry.UncompressedSize;
    return job;
}

// The local header says where the data starts (its name and extra field may differ in
// length from the central ones). False when the archive does not hold it all: the run
// meets that itself.
bool TDecodeAhead::ReadCompressed(const TZipHeaderInfo& entry, std::vector<uint8_t>& data)
{
    try {
        uint8_t local[kLocalHeaderSize];
        archive_.SetPosition(static_cast<int64_t>(entry.LocalHeaderOffset));
        archive_.ReadBuffer(local, sizeof local);
        archive_.SetPosition(static_cast<int64_t>(entry.LocalHeaderOffset + kLocalHeaderSize + GetU16(local + 26) +
                                                  GetU16(local + 28)));
        data.resize(static_cast<size_t>(entry.CompressedSize));
        archive_.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

// Runs on a worker.
void TDecodeAhead::Decode(TJob& job, unsigned worker)
{
    if (!decoders_[worker])
        decoders_[worker] = std::make_unique<TWorkerDecoder>(stop_);
    TWorkerDecoder& decoder = *decoders_[worker];
    job.decoded.Data.reserve(static_cast<size_t>(job.uncompressedSize));
    decoder.host.Begin(job.compressed, job.decoded);
    TDecompressFrame::TEntry entry;
    entry.compressedSize = job.compressed.size();
    entry.uncompressedSize = static_cast<int64_t>(job.uncompressedSize);
    decoder.frame.BeginEntry(entry);
    try {
        job.decoded.Result = DecodeEntry(decoder.frame, job.method, job.flags);
    } catch (const EBiggerThanUncompressed&) {
        job.decoded.TooBig = true;
    }
    job.decoded.Crc = decoder.frame.Crc();
    std::vector<uint8_t>().swap(job.compressed);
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

}  // namespace quiba

#include "write/CompressAhead.h"

#include "base/Exception.h"
#include "codecs/deflate/DeflateIO.h"
#include "format/Crc32.h"
#include "io/BufferStream.h"
#include "io/LFNFileStream.h"
#include "platform/FileAttributes.h"
#include "platform/FileStream.h"

namespace quiba {

namespace {

class EStopped : public Exception {
public:
    EStopped() : Exception("stopped") {}
};

}  // namespace

TCompressedFile::TCompressedFile(const std::string& tempFolder) : Data(tempFolder, TCompressAhead::kSpillLimit) {}

TCompressAhead::TCompressAhead(unsigned workers, int level, std::string tempFolder,
                               std::function<void()> whileWaiting)
    : level_(level), tempFolder_(std::move(tempFolder))
{
    compressors_.resize(workers);
    TAheadQueue<TJob>::TSteps steps;
    steps.measure = [this](size_t index) { return Measure(index); };
    steps.prepare = [this](size_t index) { return Prepare(index); };
    steps.work = [this](TJob& job, unsigned worker) { Compress(job.path, *job.file, worker); };
    TAheadQueue<TJob>::TLimits limits;
    limits.budget = kAheadBytes;
    limits.batchBytes = kBatchBytes;
    limits.tasksPerWorker = kTasksPerWorker;
    queue_ = std::make_unique<TAheadQueue<TJob>>(workers, limits, std::move(whileWaiting), std::move(steps));
}

TCompressAhead::~TCompressAhead()
{
    stop_ = true;
    queue_.reset();
}

void TCompressAhead::Start(std::vector<std::string> items, std::function<bool(const std::string&)> compressible)
{
    items_ = std::move(items);
    compressible_ = std::move(compressible);
    queue_->Start(items_.size());
}

void TCompressAhead::MoveTo(size_t index)
{
    queue_->MoveTo(index);
}

// A folder, a file the run would not compress, anything but a regular file, and a
// tiny file stay with the writing thread.
std::optional<uint64_t> TCompressAhead::Measure(size_t index) const
{
    const std::string& path = items_[index];
    const bool folder = !path.empty() && path.back() == '\\';
    if (folder || !compressible_(path))
        return std::nullopt;
    const platform::TFileInfo info = platform::GetFileInfo(path);
    if (info.Kind != platform::TFileKind::Regular || info.Size < kTinyFile)
        return std::nullopt;
    return info.Size;
}

std::unique_ptr<TCompressAhead::TJob> TCompressAhead::Prepare(size_t index)
{
    auto job = std::make_unique<TJob>();
    job->path = items_[index];
    job->file = std::make_unique<TCompressedFile>(tempFolder_);
    return job;
}

std::unique_ptr<TCompressedFile> TCompressAhead::Take(const std::string& path)
{
    const size_t current = queue_->Current();
    if (current >= items_.size() || items_[current] != path)
        return nullptr;
    const std::unique_ptr<TJob> job = queue_->Take();
    return job ? std::move(job->file) : nullptr;
}

// Runs on a worker: the file read in full counts (the compressed bytes depend on it),
// exactly as the writing thread reads it.
void TCompressAhead::Compress(const std::string& path, TCompressedFile& file, unsigned worker)
{
    if (!compressors_[worker])
        compressors_[worker] = std::make_unique<TDeflateCompressor>();
    // The file's access time goes into its entry, read by the writing thread when it
    // comes to the file: reading it here first must not change it. A file that became
    // a pipe is not waited for.
    TLFNFileStream source(path, TS_BufferStream::DefaultBufferSize, false,
                          platform::fmOpenRead | platform::fmQuietRead);
    uint32_t crc = Crc32Initial;
    const auto read = [&](uint8_t* dest, uint32_t count) -> uint32_t {
        if (stop_)
            throw EStopped();
        const uint32_t done = ReadFullCount(source, dest, count);
        if (done == 0)
            return 0;
        crc = Crc32Update(crc, dest, done);
        file.BytesRead += done;
        file.Moves.push_back({false, done});
        return done;
    };
    const auto write = [&](const uint8_t* data, uint32_t count) {
        file.Data.Append(data, count);
        file.Moves.push_back({true, count});
    };
    // 2: text or binary is for the compressor to decide, as for every new file.
    file.Result = compressors_[worker]->Compress(level_, 2, read, write);
    file.Crc = crc;
}

}  // namespace quiba

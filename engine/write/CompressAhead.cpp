#include "write/CompressAhead.h"

#include <chrono>

#include "base/Exception.h"
#include "codecs/deflate/DeflateIO.h"
#include "format/Crc32.h"
#include "io/BufferStream.h"
#include "io/LFNFileStream.h"
#include "platform/FileAttributes.h"
#include "platform/FileStream.h"

namespace quiba {

namespace {

constexpr auto kWaitTurn = std::chrono::milliseconds(20);

class EStopped : public Exception {
public:
    EStopped() : Exception("stopped") {}
};

}  // namespace

TCompressedFile::TCompressedFile(const std::string& tempFolder) : Data(tempFolder, TCompressAhead::kSpillLimit) {}

TCompressAhead::TCompressAhead(unsigned workers, int level, std::string tempFolder,
                               std::function<void()> whileWaiting)
    : level_(level), tempFolder_(std::move(tempFolder)), whileWaiting_(std::move(whileWaiting))
{
    compressors_.resize(workers);
    pool_ = std::make_unique<TWorkerPool>(workers);
}

TCompressAhead::~TCompressAhead()
{
    stop_ = true;
    pool_.reset();
}

void TCompressAhead::Start(std::vector<std::string> items, std::function<bool(const std::string&)> compressible)
{
    items_ = std::move(items);
    compressible_ = std::move(compressible);
    slots_.clear();
    slots_.resize(items_.size());
    current_ = next_ = 0;
    pending_ = 0;
    pendingBytes_ = 0;
}

void TCompressAhead::MoveTo(size_t index)
{
    for (size_t i = current_; i < index && i < slots_.size(); ++i)
        Release(i);
    current_ = index;
    if (next_ < current_)
        next_ = current_;
    HandOut();
}

// An item's result is dropped (its worker may still be at it: the ticket is waited
// for, so that nothing of it is left running).
void TCompressAhead::Release(size_t index)
{
    TSlot& slot = slots_[index];
    if (!slot.Scheduled)
        return;
    if (slot.Ticket)
        slot.Ticket->Wait();
    slot.Ticket.reset();
    slot.File.reset();
    slot.Scheduled = false;
    --pending_;
    pendingBytes_ -= slot.Bytes;
}

void TCompressAhead::HandOut()
{
    const unsigned most = pool_->Size() * kPerWorker + 1;  // the current item and those ahead
    while (next_ < items_.size() && pending_ < most) {
        const std::string& path = items_[next_];
        const bool folder = !path.empty() && path.back() == '\\';
        if (folder || !compressible_(path)) {
            ++next_;
            continue;
        }
        const platform::TFileInfo info = platform::GetFileInfo(path);
        if (info.Kind != platform::TFileKind::Regular || info.Size == 0) {
            ++next_;
            continue;
        }
        if (pending_ > 0 && pendingBytes_ + info.Size > kAheadBytes)
            break;
        TSlot& slot = slots_[next_];
        slot.Scheduled = true;
        slot.Bytes = info.Size;
        slot.File = std::make_unique<TCompressedFile>(tempFolder_);
        TCompressedFile* file = slot.File.get();
        slot.Ticket = pool_->Submit([this, path, file](unsigned worker) { Compress(path, *file, worker); });
        ++pending_;
        pendingBytes_ += info.Size;
        ++next_;
    }
}

std::unique_ptr<TCompressedFile> TCompressAhead::Take(const std::string& path)
{
    if (current_ >= slots_.size() || items_[current_] != path)
        return nullptr;
    TSlot& slot = slots_[current_];
    if (!slot.Scheduled)
        return nullptr;
    while (!slot.Ticket->WaitFor(kWaitTurn))
        whileWaiting_();
    std::unique_ptr<TCompressedFile> file;
    if (slot.Ticket->Ran() && !slot.Ticket->Error())
        file = std::move(slot.File);
    Release(current_);
    // A result taken frees room for more work.
    HandOut();
    return file;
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

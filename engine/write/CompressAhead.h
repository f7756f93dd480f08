#pragma once
// TCompressAhead: while the writing thread adds one file, workers already compress the
// files that come after it. A worker opens the file itself, reads it, computes its
// CRC-32 and compresses it with a compressor of its own; it keeps the compressed bytes
// (TSpillBuffer: in memory, or in a temporary file past kSpillLimit) and the exact
// sequence of reads and writes the compressor made. The writing thread then adds the
// file as it always does, except that it replays that sequence instead of compressing:
// every progress event, encryption step, write and cancel check happens on it, in the
// same order and with the same bytes as when it compresses the file itself.
//
// Only what the workers can do without a question to anyone is done ahead: a regular
// file, read whole, at the run's level. Anything else (a failure to open or read, a
// file that is stored, a handler that changed the entry) leaves the file to the writing
// thread, which then meets the same condition and reacts as it always does.
//
// Going ahead must not cost the run time: a file below kTinyFile compresses in less
// time than handing it over takes (a worker opening and reading it a second time
// among them), so the writing thread compresses it itself; the others go out in
// batches of about kBatchBytes (TAheadQueue).
//
// Memory stays bounded: no more than kAheadBytes of sources are handed out ahead of
// the file being written (a larger file is handed out only when nothing else is
// pending), and at most kTasksPerWorker batches per worker. The count is generous on
// purpose: while one worker compresses a large file the writing thread waits for it,
// and the other workers must be able to go on with the files after it rather than
// stand idle once a handful are done.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codecs/deflate/DeflateCompressor.h"
#include "io/SpillBuffer.h"
#include "io/AheadQueue.h"

namespace quiba {

// A file compressed by a worker, and how its compressor moved the bytes.
struct TCompressedFile {
    explicit TCompressedFile(const std::string& tempFolder);

    // One call of the compressor's input (Write false) or output routine.
    struct TMove {
        bool Write;
        uint32_t Count;
    };
    std::vector<TMove> Moves;
    TSpillBuffer Data;
    TDeflateResult Result;
    uint32_t Crc = 0;  // the running value, not yet inverted
    uint64_t BytesRead = 0;
};

class TCompressAhead {
public:
    static constexpr uint64_t kAheadBytes = uint64_t(32) << 20;
    static constexpr uint64_t kTinyFile = 1024;
    static constexpr uint64_t kBatchBytes = uint64_t(1) << 20;
    static constexpr unsigned kTasksPerWorker = 8;
    static constexpr size_t kSpillLimit = size_t(64) << 20;

    // whileWaiting runs every few milliseconds on the writing thread while it waits
    // for a worker (the run's cancel check, which also lets the user interface run).
    TCompressAhead(unsigned workers, int level, std::string tempFolder, std::function<void()> whileWaiting);
    ~TCompressAhead();
    TCompressAhead(const TCompressAhead&) = delete;
    TCompressAhead& operator=(const TCompressAhead&) = delete;

    // The files the run is about to add, in order (engine paths; a folder ends in "\").
    // compressible tells which ones may be compressed ahead.
    void Start(std::vector<std::string> items, std::function<bool(const std::string&)> compressible);
    // The run is at item index: earlier results go, later items are handed out.
    void MoveTo(size_t index);
    // The current item's compressed form, when it was compressed ahead from path;
    // none when the writing thread is to compress it itself.
    std::unique_ptr<TCompressedFile> Take(const std::string& path);

private:
    struct TJob {
        std::string path;
        std::unique_ptr<TCompressedFile> file;
    };
    std::optional<uint64_t> Measure(size_t index) const;
    std::unique_ptr<TJob> Prepare(size_t index);
    void Compress(const std::string& path, TCompressedFile& file, unsigned worker);

    int level_;
    std::string tempFolder_;
    std::vector<std::unique_ptr<TDeflateCompressor>> compressors_;  // one per worker
    std::atomic<bool> stop_{false};
    std::vector<std::string> items_;
    std::function<bool(const std::string&)> compressible_;
    // Declared last: its workers end before anything they use goes.
    std::unique_ptr<TAheadQueue<TJob>> queue_;
};

}  // namespace quiba

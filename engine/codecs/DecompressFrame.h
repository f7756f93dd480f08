#pragma once
// The decompression frame every decoder of the engine runs in: compressed input fetched
// in blocks of up to 32 KiB (with decryption, part switching and cancellation), an
// LSB-first bit buffer over it, a sliding window that is flushed into a 32 KiB output
// buffer, and the output sink (size guard, writing, CRC-32, progress).
//
// The frame knows nothing of archives or files. The archive component implements
// TDecompressHost: the frame applies the fetching rules itself (block size, the
// "Premature end of file reached" and cancel decisions, decrypting each block) and
// calls back only for the primitive steps (read bytes, load the next part, decrypt,
// write, report progress). That keeps every message and every ordering rule in one
// place and lets tests drive the frame from memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace quiba {

// What the archive component supplies to the frame.
class TDecompressHost {
public:
    enum class TNextPart {
        NotMultiDisk,  // no further part can exist: a short read is a premature end
        Loaded,        // the next part is open; reading continues from it
        NoStream,      // the next part was asked for but did not come (user gave up)
    };

    virtual ~TDecompressHost() = default;

    // Reads up to n bytes of compressed data from the current archive part; returns
    // how many arrived (fewer only at the end of the part).
    virtual size_t ReadArchive(uint8_t* buffer, size_t n) = 0;
    // Asked after a short read. The host may raise its own EUserCanceled.
    virtual TNextPart LoadNextPart() { return TNextPart::NotMultiDisk; }

    // Lets the user interface process pending messages (a no-op when the component's
    // DoProcessMessages is off), then reports and clears a pending cancel request.
    virtual void ProcessMessages() {}
    virtual bool TakeCancelRequest() { return false; }

    // Decrypts n bytes in place, continuing the entry's key state (OnDecrypt or the
    // built-in cipher). Called only for entries marked encrypted.
    virtual void Decrypt(uint8_t* /*buffer*/, size_t /*n*/) {}

    // Writes n decoded bytes; returns how many were written. A host that only tests
    // the entry discards the bytes and returns n.
    virtual size_t WriteOutput(const uint8_t* data, size_t n) = 0;

    // Progress in percent, after every output block. Hosts without the events leave
    // these empty.
    virtual void FilePercentDone(int /*percent*/) {}
    virtual void TotalPercentDone(int /*percent*/) {}
};

// Percentage of done over total: nearest integer (halves round up), at most 100, 0 when
// total is 0 or less.
int PercentOf(int64_t done, int64_t total);

class TDecompressFrame {
public:
    static constexpr size_t kBlockSize = 32768;       // input and output block
    static constexpr size_t kWindowSize = 32768;      // deflate window, legacy work area
    static constexpr size_t kWindowSlack = 12;        // used by the unshrink layout
    static constexpr size_t kInputBufferSize = 32769;
    static constexpr size_t kOutputBufferSize = 32769;

    // Inflate decodes into one linear area instead of a circular window: 32 KiB of
    // history followed by kInflateChunks output chunks of 32 KiB. The legacy decoders
    // see its first kWindowSize + kWindowSlack bytes as their window.
    static constexpr size_t kInflateChunks = 8;
    static constexpr size_t kInflateSlack = 64;  // room for copies that overrun by a word
    static constexpr size_t kWorkAreaSize = kWindowSize * (1 + kInflateChunks) + kInflateSlack;
    static_assert(kWorkAreaSize >= kWindowSize + kWindowSlack);

    // The entry being decoded, as the extraction run sees it after the local header
    // (and after the encryption header, which is already excluded from compressedSize).
    struct TEntry {
        uint64_t compressedSize = 0;
        int64_t uncompressedSize = 0;
        bool decryptInput = false;  // encrypted and compressed: each input block
        bool decryptOutput = false; // encrypted and stored: each block in the sink
    };

    // Allocates the run's buffers (window, input and output).
    explicit TDecompressFrame(TDecompressHost& host);
    ~TDecompressFrame();
    TDecompressFrame(const TDecompressFrame&) = delete;
    TDecompressFrame& operator=(const TDecompressFrame&) = delete;

    TDecompressHost& Host() { return host_; }

    // Run totals for OnTotalPercentDone.
    void SetRunTotal(int64_t totalBytes) { runTotal_ = totalBytes; }
    void SetRunDone(int64_t doneBytes) { runDone_ = doneBytes; }
    int64_t RunDone() const { return runDone_; }

    // Resets the per-entry state: input counters, bit buffer, output buffer, CRC.
    void BeginEntry(const TEntry& entry);
    const TEntry& Entry() const { return entry_; }

    // --- input -------------------------------------------------------------------
    // The next input byte; false (and no byte) when the entry's compressed data is
    // used up. May raise EUserCanceled or EFatalUnzipError when a block is read.
    bool FetchByte(uint8_t& byte);

    // The bit buffer, least significant bit first. NeedBits tops it up until at least
    // n bits (n <= 32) are held; past the end of the data it is topped up with the
    // last byte fetched (only damaged data gets there).
    void NeedBits(unsigned n)
    {
        while (bitCount_ < n)
            PushByte();
    }
    uint32_t PeekBits(unsigned n) const { return static_cast<uint32_t>(bitBuf_ & ((uint64_t{1} << n) - 1)); }
    void DumpBits(unsigned n) { bitBuf_ >>= n; bitCount_ -= n; }
    uint32_t GetBits(unsigned n)
    {
        NeedBits(n);
        uint32_t v = PeekBits(n);
        DumpBits(n);
        return v;
    }
    // For decoders that take their input in pieces (the library-backed ones): the
    // unread rest of the current input block, reading the next block when that is
    // used up; empty when the entry's data is used up. What it returns is consumed.
    std::span<const uint8_t> FetchInput();
    // Reads, and decrypts, whatever of the entry's data the decoder left unread, so
    // that a cipher that authenticates the data has seen all of it.
    void DrainInput();
    // Reads n bytes that follow the entry's data (an authentication code), moving on
    // to the next part of a set like the data's own reads.
    void ReadTrailer(uint8_t* buffer, size_t n) { ReadBlock(buffer, n); }

    // Bytes fed past the end of the data so far (for decoders that bound it).
    uint64_t PastEndBytes() const { return pastEnd_; }
    // True when the decoder consumed bits the data does not hold: some of the bytes
    // fed past the end left the bit buffer. (Bits still buffered were only looked at.)
    bool ConsumedPastEnd() const { return pastEnd_ * 8 > bitCount_; }

    // --- window and output ---------------------------------------------------------
    uint8_t* Window() { return work_.get(); }
    uint8_t* OutputBuffer() { return out_.get(); }
    size_t& OutputFill() { return outFill_; }

    // Moves window[0, n) into the output buffer, emptying it into the sink whenever
    // it reaches 32768 bytes.
    void FlushWindow(size_t n) { FlushBytes(Window(), n); }
    void FlushBytes(const uint8_t* data, size_t n);
    // Hands the buffered output to the sink; nothing happens when it is empty.
    void EmptyOutput();
    // The sink itself, for decoders that hold whole blocks of output: decrypts (stored
    // encrypted entries), applies the size guard, writes, updates CRC and progress.
    // The output buffer must be empty so that the order of bytes is kept.
    void Sink(uint8_t* data, size_t n);

    // Copies a stored entry: the compressed data block by block straight into the
    // output buffer and on to the sink.
    void CopyStored();

    // The finished CRC-32 of the bytes handed to the sink for this entry.
    uint32_t Crc() const { return ~crc_; }
    uint64_t Produced() const { return produced_; }

private:
    friend class TInflater;  // the hot loop reads the input buffer directly

    void PushByte();
    bool RefillInput();
    void ReadBlock(uint8_t* buffer, size_t n);
    void CheckCancel();

    TDecompressHost& host_;
    std::unique_ptr<uint8_t[]> work_;
    std::unique_ptr<uint8_t[]> in_;
    std::unique_ptr<uint8_t[]> out_;

    TEntry entry_;
    int64_t runTotal_ = 0;
    int64_t runDone_ = 0;

    // Input: [inPos_, inEnd_) is what is left of the block read last; unread_ counts
    // the compressed bytes not yet read from the archive.
    const uint8_t* inPos_ = nullptr;
    const uint8_t* inEnd_ = nullptr;
    uint64_t unread_ = 0;
    uint8_t lastByte_ = 0;
    uint64_t pastEnd_ = 0;

    uint64_t bitBuf_ = 0;
    unsigned bitCount_ = 0;

    size_t outFill_ = 0;
    uint64_t produced_ = 0;
    uint32_t crc_ = 0xFFFFFFFFu;
};

}  // namespace quiba

#pragma once
// TDeflateCompressor: turns the data of one file into a raw deflate stream (the data
// of a zip entry of method 8) with the classic hash-chain matcher: a fast matcher for
// levels 1-3 and a lazy one for levels 4-9, per-block Huffman coding, and a fall-back
// to storing when compression does not pay. Its rules fix the output byte for byte:
// the same input at the same level always gives the same bytes.
//
// One object compresses any number of files, one at a time; it owns the work buffers
// (window, hash chains, block buffers) so that no allocation happens per file. Input
// and output move through the two routines of DeflateIO.h. Nothing of one file stays
// behind for the next: the window is cleared at the end of every file and every other
// buffer is only read where this file wrote it.

#include <cstdint>
#include <memory>

#include "codecs/deflate/DeflateIO.h"
#include "codecs/deflate/DeflateTables.h"
#include "codecs/deflate/DeflateTrees.h"

namespace quiba {

class TZipHeaderInfo;

// General-purpose flag bits the compressor sets: the compression option of levels 1-2
// (fast) and 8-9 (maximum).
inline constexpr uint16_t kDeflateFlagMaximum = 0x0002;
inline constexpr uint16_t kDeflateFlagFast = 0x0004;

struct TDeflateResult {
    uint64_t CompressedSize = 0;      // bytes written through the output routine
    uint16_t CompressionMethod = 8;   // 8, or 0 when the whole file was stored as is
    uint16_t FlagBits = 0;            // to be or-ed into the entry's flags
    uint16_t InternalAttributes = 0;  // 1 text, 0 binary (or the value passed when decided)
};

class TDeflateCompressor {
public:
    TDeflateCompressor();
    ~TDeflateCompressor();
    TDeflateCompressor(const TDeflateCompressor&) = delete;
    TDeflateCompressor& operator=(const TDeflateCompressor&) = delete;

    // Compresses one file at packLevel (1..9; anything else raises Exception).
    // internalAttributes is the entry's current value: 2 means undecided, and the
    // compressor then classifies the data as text (1) or binary (0). Errors of the
    // routines propagate unchanged.
    TDeflateResult Compress(int packLevel, uint16_t internalAttributes,
                            const TDeflateReadRoutine& input, const TDeflateWriteRoutine& output);

    // The same for an entry record: reads its InternalAttributes, then sets its flag
    // bits, internal attributes, compressed size and (when stored) method.
    uint64_t CompressEntry(TZipHeaderInfo& entry, int packLevel,
                           const TDeflateReadRoutine& input, const TDeflateWriteRoutine& output);

private:
    void StartFile(int level);
    void FillWindow();
    void SlideWindow();
    unsigned InsertString(unsigned pos)
    {
        insH_ = ((insH_ << flate::kHashShift) ^ window_[pos + flate::kMinMatch - 1]) &
                flate::kHashMask;
        const unsigned head = head_[insH_];
        prev_[pos & flate::kWMask] = static_cast<uint16_t>(head);
        head_[insH_] = static_cast<uint16_t>(pos);
        if (useQuadChains_)
            InsertQuad(pos);
        return head;
    }
    void InsertQuad(unsigned pos);
    unsigned LongestMatch(unsigned curMatch, bool quadChains);
    unsigned QuadWalk(unsigned firstMatch, unsigned below, unsigned chainLength, unsigned bestLen);
    uint32_t Span() const { return static_cast<uint32_t>(static_cast<int32_t>(strstart_) - blockStart_); }
    void FlushBlock(bool eof);
    void WeighQuadChains();
    void DeflateFast();
    void DeflateLazy();
    void ClearWindow();

    // Work buffers.
    std::unique_ptr<uint8_t[]> window_;   // two window units plus a zeroed tail (see .cpp)
    std::unique_ptr<uint16_t[]> prev_;    // chain links, indexed by position & kWMask
    std::unique_ptr<uint16_t[]> head_;    // chain heads by hash; 0 is the empty chain
    // Search aid of the long-chain levels (see LongestMatch): chains of positions by a
    // hash of their first four bytes, and each position's rank in its 3-byte chain.
    std::unique_ptr<uint16_t[]> quadHead_;
    std::unique_ptr<uint16_t[]> quadPrev_;
    std::unique_ptr<uint16_t[]> chainCount_;  // insertions per 3-byte hash (mod 65536)
    std::unique_ptr<uint16_t[]> chainRank_;   // a position's insertion number in its chain
    flate::TDeflateTrees trees_;

    // Per-file state.
    const TDeflateReadRoutine* input_ = nullptr;
    int level_ = 6;
    unsigned goodMatch_ = 0;
    unsigned maxLazy_ = 0;
    unsigned niceMatch_ = 0;
    unsigned maxChain_ = 0;
    bool useQuadChains_ = false;
    // Whether the search aid pays on this file (WeighQuadChains): input positions are
    // counted from the file's start (slid plus strstart_).
    uint64_t slid_ = 0;          // bytes the window slid by
    uint64_t quadCheckFrom_ = 0;
    uint64_t quadMatched_ = 0;   // bytes covered by matches since quadCheckFrom_
    unsigned strstart_ = 0;      // current position P in the window
    unsigned matchStart_ = 0;
    unsigned lookahead_ = 0;
    unsigned prevLength_ = 0;
    unsigned insH_ = 0;
    int32_t blockStart_ = 0;     // negative once the block's start slid out of the window
    bool eofile_ = false;
    unsigned windowHigh_ = 0;    // bytes of the window this file has written (to clear)
    uint64_t compressedSize_ = 0;
};

}  // namespace quiba

#pragma once
// TDeflateTrees: the block half of the deflate compressor. It records the literals and
// matches the matcher finds (the tally), decides where a block should end, builds the
// Huffman trees of a block, picks stored, fixed or dynamic coding, and writes the block
// through the bit writer.
//
// Every rule here shapes the output bytes: the heap order with its depth tie rule, the
// overflow repair of over-long codes, the code-length run-length coding, the block-end
// estimate and the choice between block kinds. They follow the classic hash-chain
// deflate of the zip tools exactly.

#include <array>
#include <cstdint>
#include <memory>

#include "codecs/deflate/DeflateBitWriter.h"
#include "codecs/deflate/DeflateTables.h"

namespace quiba::flate {

// Internal attributes of an entry: text, binary, or not yet decided.
inline constexpr uint16_t kFileTypeBinary = 0;
inline constexpr uint16_t kFileTypeText = 1;
inline constexpr uint16_t kFileTypeUnknown = 2;

class TDeflateTrees {
public:
    TDeflateTrees();

    // Start of a file. fileType is the entry's internal attributes; it is decided on
    // the first block when it is kFileTypeUnknown.
    void StartFile(int level, uint16_t fileType, const TDeflateWriteRoutine& output);

    // Record a literal or a match. span is the input consumed since the block started
    // (current position - block start), used by the block-end estimate. Returns true
    // when the block must end now.
    bool TallyLiteral(uint8_t c, uint32_t span)
    {
        litBuf_[lastLit_++] = c;
        ltree_.Freq[c]++;
        return AfterTally(span);
    }
    // dist is the match distance (1..32506), lc the match length - 3.
    bool TallyMatch(unsigned dist, unsigned lc, uint32_t span)
    {
        litBuf_[lastLit_++] = static_cast<uint8_t>(lc);
        dist--;
        ltree_.Freq[kCodeTables.LengthCode[lc] + kLiterals + 1]++;
        dtree_.Freq[DCode(dist)]++;
        distBuf_[lastDist_++] = static_cast<uint16_t>(dist);
        flags_ |= flagBit_;
        return AfterTally(span);
    }

    // Ends the current block. buf is the block's input when it is still in the window
    // (else null), storedLen its length. For the last block the bit buffer is flushed
    // and the total compressed size in bytes is returned (else 0).
    uint64_t FlushBlock(const uint8_t* buf, uint32_t storedLen, bool eof);

    // Results of the file once its last block is out.
    bool StoredFile() const { return storedFile_; }
    uint16_t FileType() const { return fileType_; }

private:
    struct TTree {
        std::array<uint16_t, kHeapSize> Freq;  // frequency, also of inner nodes
        std::array<uint16_t, kHeapSize> Dad;   // father node while building
        std::array<uint16_t, kHeapSize> Len;   // code length
        std::array<uint16_t, kHeapSize> Code;  // bit-reversed code
    };
    struct TTreeDesc {
        TTree* Tree;
        const uint8_t* StaticLen;  // the fixed tree's lengths, or null
        const uint8_t* ExtraBits;
        int ExtraBase;             // first symbol with extra bits
        int Elems;
        int MaxLength;
        int MaxCode;               // largest symbol with non-zero frequency
    };

    bool AfterTally(uint32_t span)
    {
        flagBit_ <<= 1;
        if ((lastLit_ & 7) == 0) {
            flagBuf_[lastFlags_++] = flags_;
            flags_ = 0;
            flagBit_ = 1;
        }
        if (level_ > 2 && (lastLit_ & 0xFFF) == 0 && EstimateSaysEnd(span))
            return true;
        return lastLit_ == kLitBufSize - 1 || lastDist_ == kDistBufSize;
    }
    bool EstimateSaysEnd(uint32_t span) const;

    void InitBlock();
    void SetFileType();
    void BuildTree(TTreeDesc& desc);
    void PqDownHeap(const TTree& tree, int k);
    void GenBitLen(TTreeDesc& desc);
    void GenCodes(TTree& tree, int maxCode);
    void ScanTree(TTree& tree, int maxCode);
    void SendTree(const TTree& tree, int maxCode);
    int BuildBLTree();
    void SendAllTrees(int lcodes, int dcodes, int blcodes);
    void CompressBlock(const uint16_t* lcode, const uint8_t* llen, const uint16_t* dcode,
                       const uint8_t* dlen);
    void CopyBlock(const uint8_t* buf, uint32_t len, bool header);
    void SendCode(int c, const TTree& tree) { writer_.PutBits(tree.Code[c], tree.Len[c]); }

    // Block buffers, allocated once.
    std::unique_ptr<uint8_t[]> litBuf_;    // literal, or match length - 3
    std::unique_ptr<uint16_t[]> distBuf_;  // match distance - 1
    std::unique_ptr<uint8_t[]> flagBuf_;   // bit set: the literal-buffer entry is a match
    unsigned lastLit_ = 0;
    unsigned lastDist_ = 0;
    unsigned lastFlags_ = 0;
    uint8_t flags_ = 0;
    unsigned flagBit_ = 1;

    TTree ltree_{};
    TTree dtree_{};
    TTree bltree_{};
    TTreeDesc lDesc_{};
    TTreeDesc dDesc_{};
    TTreeDesc blDesc_{};
    std::array<uint16_t, kMaxBits + 1> blCount_{};
    std::array<int, kHeapSize> heap_{};
    int heapLen_ = 0;
    int heapMax_ = 0;
    std::array<uint8_t, kHeapSize> depth_{};

    // Bit lengths: optimal (dynamic) and fixed coding of the current block; all blocks
    // of the file so far. 64-bit so that files over 512 MiB keep a true count.
    int64_t optLen_ = 0;
    int64_t staticLen_ = 0;
    uint64_t compressedLen_ = 0;

    int level_ = 6;
    uint16_t fileType_ = kFileTypeUnknown;
    bool storedFile_ = false;
    TDeflateBitWriter writer_;
};

}  // namespace quiba::flate

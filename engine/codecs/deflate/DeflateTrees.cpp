#include "codecs/deflate/DeflateTrees.h"

#include <algorithm>

namespace quiba::flate {

namespace {

constexpr int kSmallest = 1;  // heap index of the least frequent node

}  // namespace

TDeflateTrees::TDeflateTrees()
    : litBuf_(new uint8_t[kLitBufSize]()),
      distBuf_(new uint16_t[kDistBufSize]()),
      flagBuf_(new uint8_t[kFlagBufSize]())
{
    lDesc_ = {&ltree_, kCodeTables.StaticLLen.data(), kExtraLBits.data(), kLiterals + 1,
              kLCodes, kMaxBits, 0};
    dDesc_ = {&dtree_, kCodeTables.StaticDLen.data(), kExtraDBits.data(), 0, kDCodes, kMaxBits, 0};
    blDesc_ = {&bltree_, nullptr, kExtraBLBits.data(), 0, kBLCodes, kMaxBLBits, 0};
}

void TDeflateTrees::StartFile(int level, uint16_t fileType, const TDeflateWriteRoutine& output)
{
    level_ = level;
    fileType_ = fileType;
    storedFile_ = false;
    compressedLen_ = 0;
    writer_.Start(output);
    InitBlock();
}

void TDeflateTrees::InitBlock()
{
    for (int n = 0; n < kLCodes; n++)
        ltree_.Freq[n] = 0;
    for (int n = 0; n < kDCodes; n++)
        dtree_.Freq[n] = 0;
    for (int n = 0; n < kBLCodes; n++)
        bltree_.Freq[n] = 0;
    ltree_.Freq[kEndBlock] = 1;
    optLen_ = staticLen_ = 0;
    lastLit_ = lastDist_ = lastFlags_ = 0;
    flags_ = 0;
    flagBit_ = 1;
}

// An upper bound of the block's coded size: 8 bits per entry plus the distance codes
// at 5 bits each with their extra bits. End the block when matches are few but the
// data still halves, so that the next part gets trees of its own.
bool TDeflateTrees::EstimateSaysEnd(uint32_t span) const
{
    uint32_t outLength = lastLit_ * 8u;
    for (int dcode = 0; dcode < kDCodes; dcode++)
        outLength += dtree_.Freq[dcode] * (5u + kExtraDBits[dcode]);
    outLength >>= 3;
    return lastDist_ < lastLit_ / 2 && outLength < span / 2;
}

// Text when the printable-range literals outweigh the others four to one.
void TDeflateTrees::SetFileType()
{
    unsigned asciiFreq = 0;
    unsigned binFreq = 0;
    int n = 0;
    while (n < 7)
        binFreq += ltree_.Freq[n++];
    while (n < 128)
        asciiFreq += ltree_.Freq[n++];
    while (n < kLiterals)
        binFreq += ltree_.Freq[n++];
    fileType_ = binFreq > (asciiFreq >> 2) ? kFileTypeBinary : kFileTypeText;
}

// Restores the heap property below k. Ties in frequency go to the shallower subtree,
// which keeps the code lengths short.
void TDeflateTrees::PqDownHeap(const TTree& tree, int k)
{
    const auto smaller = [&](int n, int m) {
        return tree.Freq[n] < tree.Freq[m] ||
               (tree.Freq[n] == tree.Freq[m] && depth_[n] <= depth_[m]);
    };
    const int v = heap_[k];
    int j = k << 1;
    while (j <= heapLen_) {
        if (j < heapLen_ && smaller(heap_[j + 1], heap_[j]))
            j++;
        if (smaller(v, heap_[j]))
            break;
        heap_[k] = heap_[j];
        k = j;
        j <<= 1;
    }
    heap_[k] = v;
}

// Code lengths from the tree, capped at the limit, with the classic repair: every
// node (leaf or inner) found deeper than the limit counts as an overflow, and each
// repair step makes room for two of them. Counting inner nodes too is what makes the
// repair exact: a capped subtree of k leaves needs k - 1 steps, and its 2k - 2 capped
// nodes give exactly that; counting leaves alone would leave the code oversubscribed.
void TDeflateTrees::GenBitLen(TTreeDesc& desc)
{
    TTree& tree = *desc.Tree;
    const int maxCode = desc.MaxCode;
    const int maxLength = desc.MaxLength;
    int overflow = 0;

    blCount_.fill(0);
    tree.Len[heap_[heapMax_]] = 0;  // root

    int h;
    for (h = heapMax_ + 1; h < kHeapSize; h++) {
        const int n = heap_[h];
        int bits = tree.Len[tree.Dad[n]] + 1;
        if (bits > maxLength) {
            bits = maxLength;
            overflow++;
        }
        tree.Len[n] = static_cast<uint16_t>(bits);
        if (n > maxCode)
            continue;  // inner node
        blCount_[bits]++;
        const int xbits = n >= desc.ExtraBase ? desc.ExtraBits[n - desc.ExtraBase] : 0;
        const int64_t f = tree.Freq[n];
        optLen_ += f * (bits + xbits);
        if (desc.StaticLen)
            staticLen_ += f * (desc.StaticLen[n] + xbits);
    }
    if (overflow == 0)
        return;

    do {
        int bits = maxLength - 1;
        while (blCount_[bits] == 0)
            bits--;
        blCount_[bits]--;       // a leaf moves one level down
        blCount_[bits + 1] += 2;  // with an overflowed code as its sibling
        blCount_[maxLength]--;
        overflow -= 2;
    } while (overflow > 0);

    // Hand the lengths out again, longest first to the least frequent symbols (the
    // nodes sit in the heap's upper part in order of increasing frequency).
    h = kHeapSize;
    for (int bits = maxLength; bits != 0; bits--) {
        int n = blCount_[bits];
        while (n != 0) {
            const int m = heap_[--h];
            if (m > maxCode)
                continue;
            if (tree.Len[m] != bits) {
                optLen_ += (static_cast<int64_t>(bits) - tree.Len[m]) * tree.Freq[m];
                tree.Len[m] = static_cast<uint16_t>(bits);
            }
            n--;
        }
    }
}

void TDeflateTrees::GenCodes(TTree& tree, int maxCode)
{
    std::array<unsigned, kMaxBits + 1> nextCode{};
    unsigned code = 0;
    for (int bits = 1; bits <= kMaxBits; bits++) {
        code = (code + blCount_[bits - 1]) << 1;
        nextCode[bits] = code;
    }
    for (int n = 0; n <= maxCode; n++) {
        const int len = tree.Len[n];
        if (len == 0)
            continue;
        tree.Code[n] = static_cast<uint16_t>(BitReverse(nextCode[len]++, len));
    }
}

void TDeflateTrees::BuildTree(TTreeDesc& desc)
{
    TTree& tree = *desc.Tree;
    const int elems = desc.Elems;
    int maxCode = -1;
    int node = elems;

    heapLen_ = 0;
    heapMax_ = kHeapSize;
    for (int n = 0; n < elems; n++) {
        if (tree.Freq[n] != 0) {
            heap_[++heapLen_] = maxCode = n;
            depth_[n] = 0;
        } else {
            tree.Len[n] = 0;
        }
    }

    // At least two codes: a block always sends one distance code, and a code must
    // have one bit. The added symbols do not count in the block lengths.
    while (heapLen_ < 2) {
        const int added = heap_[++heapLen_] = (maxCode < 2 ? ++maxCode : 0);
        tree.Freq[added] = 1;
        depth_[added] = 0;
        optLen_--;
        if (desc.StaticLen)
            staticLen_ -= desc.StaticLen[added];
    }
    desc.MaxCode = maxCode;

    for (int n = heapLen_ / 2; n >= 1; n--)
        PqDownHeap(tree, n);

    do {
        const int n = heap_[kSmallest];
        heap_[kSmallest] = heap_[heapLen_--];
        PqDownHeap(tree, kSmallest);
        const int m = heap_[kSmallest];

        heap_[--heapMax_] = n;  // keep the nodes sorted by frequency
        heap_[--heapMax_] = m;

        tree.Freq[node] = static_cast<uint16_t>(tree.Freq[n] + tree.Freq[m]);
        depth_[node] = static_cast<uint8_t>(std::max(depth_[n], depth_[m]) + 1);
        tree.Dad[n] = tree.Dad[m] = static_cast<uint16_t>(node);
        heap_[kSmallest] = node++;
        PqDownHeap(tree, kSmallest);
    } while (heapLen_ >= 2);

    heap_[--heapMax_] = heap_[kSmallest];

    GenBitLen(desc);
    GenCodes(tree, maxCode);
}

// Counts the code-length symbols of one tree's run-length coding into the bit-length
// tree. The run rules must match SendTree exactly.
void TDeflateTrees::ScanTree(TTree& tree, int maxCode)
{
    int prevlen = -1;
    int nextlen = tree.Len[0];
    int count = 0;
    int maxCount = 7;
    int minCount = 4;

    if (nextlen == 0) {
        maxCount = 138;
        minCount = 3;
    }
    tree.Len[maxCode + 1] = 0xFFFF;  // guard: ends the last run

    for (int n = 0; n <= maxCode; n++) {
        const int curlen = nextlen;
        nextlen = tree.Len[n + 1];
        if (++count < maxCount && curlen == nextlen)
            continue;
        if (count < minCount) {
            bltree_.Freq[curlen] = static_cast<uint16_t>(bltree_.Freq[curlen] + count);
        } else if (curlen != 0) {
            if (curlen != prevlen)
                bltree_.Freq[curlen]++;
            bltree_.Freq[kRep3To6]++;
        } else if (count <= 10) {
            bltree_.Freq[kRepZ3To10]++;
        } else {
            bltree_.Freq[kRepZ11To138]++;
        }
        count = 0;
        prevlen = curlen;
        if (nextlen == 0) {
            maxCount = 138;
            minCount = 3;
        } else if (curlen == nextlen) {
            maxCount = 6;
            minCount = 3;
        } else {
            maxCount = 7;
            minCount = 4;
        }
    }
}

// Sends one tree's code lengths with the run-length coding counted by ScanTree (whose
// guard after maxCode is still in place).
void TDeflateTrees::SendTree(const TTree& tree, int maxCode)
{
    int prevlen = -1;
    int nextlen = tree.Len[0];
    int count = 0;
    int maxCount = 7;
    int minCount = 4;

    if (nextlen == 0) {
        maxCount = 138;
        minCount = 3;
    }
    for (int n = 0; n <= maxCode; n++) {
        const int curlen = nextlen;
        nextlen = tree.Len[n + 1];
        if (++count < maxCount && curlen == nextlen)
            continue;
        if (count < minCount) {
            do {
                SendCode(curlen, bltree_);
            } while (--count != 0);
        } else if (curlen != 0) {
            if (curlen != prevlen) {
                SendCode(curlen, bltree_);
                count--;
            }
            SendCode(kRep3To6, bltree_);
            writer_.PutBits(static_cast<uint32_t>(count - 3), 2);
        } else if (count <= 10) {
            SendCode(kRepZ3To10, bltree_);
            writer_.PutBits(static_cast<uint32_t>(count - 3), 3);
        } else {
            SendCode(kRepZ11To138, bltree_);
            writer_.PutBits(static_cast<uint32_t>(count - 11), 7);
        }
        count = 0;
        prevlen = curlen;
        if (nextlen == 0) {
            maxCount = 138;
            minCount = 3;
        } else if (curlen == nextlen) {
            maxCount = 6;
            minCount = 3;
        } else {
            maxCount = 7;
            minCount = 4;
        }
    }
}

// Builds the bit-length tree and returns the index in kBLOrder of the last code to
// send (never fewer than four codes are sent).
int TDeflateTrees::BuildBLTree()
{
    ScanTree(ltree_, lDesc_.MaxCode);
    ScanTree(dtree_, dDesc_.MaxCode);
    BuildTree(blDesc_);

    int maxBlindex;
    for (maxBlindex = kBLCodes - 1; maxBlindex >= 3; maxBlindex--) {
        if (bltree_.Len[kBLOrder[maxBlindex]] != 0)
            break;
    }
    optLen_ += 3 * (maxBlindex + 1) + 5 + 5 + 4;
    return maxBlindex;
}

void TDeflateTrees::SendAllTrees(int lcodes, int dcodes, int blcodes)
{
    writer_.PutBits(static_cast<uint32_t>(lcodes - 257), 5);
    writer_.PutBits(static_cast<uint32_t>(dcodes - 1), 5);
    writer_.PutBits(static_cast<uint32_t>(blcodes - 4), 4);
    for (int rank = 0; rank < blcodes; rank++)
        writer_.PutBits(bltree_.Len[kBLOrder[rank]], 3);
    SendTree(ltree_, lcodes - 1);
    SendTree(dtree_, dcodes - 1);
}

void TDeflateTrees::CompressBlock(const uint16_t* lcode, const uint8_t* llen,
                                  const uint16_t* dcode, const uint8_t* dlen)
{
    unsigned lx = 0;
    unsigned dx = 0;
    unsigned fx = 0;
    unsigned flag = 0;
    // One symbol at a time into the writer's accumulator, then its whole bytes out: a
    // literal takes at most 15 bits, a match at most 15 + 5 + 15 + 13.
    writer_.StoreBytes();
    if (lastLit_ != 0) {
        do {
            if ((lx & 7) == 0)
                flag = flagBuf_[fx++];
            unsigned lc = litBuf_[lx++];
            if ((flag & 1) == 0) {
                writer_.Append(lcode[lc], llen[lc]);
            } else {
                unsigned code = kCodeTables.LengthCode[lc];
                const unsigned lsym = code + kLiterals + 1;
                writer_.Append(lcode[lsym] | (uint64_t{lc - kCodeTables.BaseLength[code]} << llen[lsym]),
                               llen[lsym] + kExtraLBits[code]);
                const unsigned dist = distBuf_[dx++];
                code = DCode(dist);
                writer_.Append(dcode[code] | (uint64_t{dist - kCodeTables.BaseDist[code]} << dlen[code]),
                               dlen[code] + kExtraDBits[code]);
            }
            writer_.StoreBytes();
            flag >>= 1;
        } while (lx < lastLit_);
    }
    writer_.PutBits(lcode[kEndBlock], llen[kEndBlock]);
}

// A block written as it is: aligned, with its length and the length's complement
// when it is a stored block, without them when the whole file is stored.
void TDeflateTrees::CopyBlock(const uint8_t* buf, uint32_t len, bool header)
{
    writer_.Windup();
    if (header) {
        writer_.PutBits(len & 0xFFFF, 16);
        writer_.PutBits(~len & 0xFFFF, 16);
        writer_.Windup();
    }
    writer_.WriteRaw(buf, len);
}

uint64_t TDeflateTrees::FlushBlock(const uint8_t* buf, uint32_t storedLen, bool eof)
{
    flagBuf_[lastFlags_] = flags_;  // the flags of the last, incomplete group

    if (fileType_ == kFileTypeUnknown)
        SetFileType();

    BuildTree(lDesc_);
    BuildTree(dDesc_);
    const int maxBlindex = BuildBLTree();

    uint64_t optLenb = static_cast<uint64_t>(optLen_ + 3 + 7) >> 3;
    const uint64_t staticLenb = static_cast<uint64_t>(staticLen_ + 3 + 7) >> 3;
    if (staticLenb <= optLenb)
        optLenb = staticLenb;

    // A stored block's length field has 16 bits; a block still in the window is never
    // longer than that, the check only keeps the length field honest.
    const bool inWindow = buf != nullptr && storedLen <= 0xFFFF;

    if (storedLen <= optLenb && eof && compressedLen_ == 0 && inWindow) {
        // The first and last block does not shrink: the whole file is stored as is.
        CopyBlock(buf, storedLen, false);
        compressedLen_ = static_cast<uint64_t>(storedLen) << 3;
        storedFile_ = true;
    } else if (storedLen + 4 <= optLenb && inWindow) {
        writer_.PutBits((kStoredBlock << 1) + (eof ? 1 : 0), 3);
        compressedLen_ = (compressedLen_ + 3 + 7) & ~uint64_t{7};
        compressedLen_ += static_cast<uint64_t>(storedLen + 4) << 3;
        CopyBlock(buf, storedLen, true);
    } else if (staticLenb == optLenb) {
        writer_.PutBits((kStaticTrees << 1) + (eof ? 1 : 0), 3);
        CompressBlock(kCodeTables.StaticLCode.data(), kCodeTables.StaticLLen.data(),
                      kCodeTables.StaticDCode.data(), kCodeTables.StaticDLen.data());
        compressedLen_ += 3 + static_cast<uint64_t>(staticLen_);
    } else {
        writer_.PutBits((kDynTrees << 1) + (eof ? 1 : 0), 3);
        SendAllTrees(lDesc_.MaxCode + 1, dDesc_.MaxCode + 1, maxBlindex + 1);
        std::array<uint8_t, kLCodes> llen;
        std::array<uint8_t, kDCodes> dlen;
        for (int n = 0; n < kLCodes; n++)
            llen[n] = static_cast<uint8_t>(n <= lDesc_.MaxCode ? ltree_.Len[n] : 0);
        for (int n = 0; n < kDCodes; n++)
            dlen[n] = static_cast<uint8_t>(n <= dDesc_.MaxCode ? dtree_.Len[n] : 0);
        CompressBlock(ltree_.Code.data(), llen.data(), dtree_.Code.data(), dlen.data());
        compressedLen_ += 3 + static_cast<uint64_t>(optLen_);
    }
    InitBlock();

    if (!eof)
        return 0;
    writer_.Windup();
    compressedLen_ += 7;
    return compressedLen_ >> 3;
}

}  // namespace quiba::flate

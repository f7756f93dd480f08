#include "codecs/deflate/DeflateCompressor.h"

#include <algorithm>
#include <cstring>

#include "base/Exception.h"
#include "base/Format.h"
#include "format/ZipHeaderInfo.h"

namespace quiba {

using namespace flate;

namespace {

// The match search compares up to kMaxMatch bytes from any position below the end of
// the window, so near the end of the input it reads past the window's 65536 bytes. The
// window carries a tail of zeros for those reads: it is never written, so what such a
// comparison sees is fixed and the output stays a function of the input alone.
constexpr unsigned kWindowTail = 512;

// The long-chain levels keep the search aid of LongestMatch.
constexpr unsigned kQuadMinChain = 128;
constexpr unsigned kQuadMinFile = 16384;
constexpr unsigned kQuadHashBits = 15;
constexpr unsigned kQuadHashSize = 1u << kQuadHashBits;
// The search aid is weighed every kQuadCheckBytes of input and dropped for the rest of
// the file when matches covered less than one byte in kQuadMinMatchedShare.
constexpr unsigned kQuadCheckBytes = 65536;
constexpr unsigned kQuadMinMatchedShare = 16;

uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Number of equal leading bytes of a and b, at most kMaxMatch. Reads up to 264 bytes
// from each (the window's tail covers reads past its end).
unsigned CommonPrefix(const uint8_t* a, const uint8_t* b)
{
    for (unsigned n = 0; n < kMaxMatch; n += 8) {
        const uint64_t x = Load64(a + n) ^ Load64(b + n);
        if (x != 0)
            return std::min(kMaxMatch, n + (static_cast<unsigned>(__builtin_ctzll(x)) >> 3));
    }
    return kMaxMatch;
}

// Runs on every way out of a file, so that no plain data stays in the window.
struct TWindowClearer {
    TDeflateCompressor* owner;
    void (*clear)(TDeflateCompressor*);
    ~TWindowClearer() { clear(owner); }
};

}  // namespace

TDeflateCompressor::TDeflateCompressor()
    : window_(new uint8_t[kWindowBytes + kWindowTail]()),
      prev_(new uint16_t[kWSize]()),
      head_(new uint16_t[kHashSize]()),
      quadHead_(new uint16_t[kQuadHashSize]()),
      quadPrev_(new uint16_t[kWSize]()),
      chainCount_(new uint16_t[kHashSize]()),
      chainRank_(new uint16_t[kWSize]())
{
}

TDeflateCompressor::~TDeflateCompressor() = default;

TDeflateResult TDeflateCompressor::Compress(int packLevel, uint16_t internalAttributes,
                                            const TDeflateReadRoutine& input,
                                            const TDeflateWriteRoutine& output)
{
    if (packLevel < 1 || packLevel > 9)
        throw Exception(Format("Invalid compression level %d", packLevel));

    TDeflateResult result;
    if (packLevel <= 2)
        result.FlagBits = kDeflateFlagFast;
    else if (packLevel >= 8)
        result.FlagBits = kDeflateFlagMaximum;

    input_ = &input;
    windowHigh_ = 0;
    const TWindowClearer clearer{this, [](TDeflateCompressor* c) { c->ClearWindow(); }};
    trees_.StartFile(packLevel, internalAttributes, output);
    StartFile(packLevel);
    if (packLevel <= 3)
        DeflateFast();
    else
        DeflateLazy();

    result.CompressedSize = compressedSize_;
    result.CompressionMethod = trees_.StoredFile() ? 0 : 8;
    result.InternalAttributes = trees_.FileType();
    return result;
}

uint64_t TDeflateCompressor::CompressEntry(TZipHeaderInfo& entry, int packLevel,
                                           const TDeflateReadRoutine& input,
                                           const TDeflateWriteRoutine& output)
{
    const TDeflateResult r = Compress(packLevel, entry.InternalAttributes, input, output);
    entry.Flags |= r.FlagBits;
    entry.InternalAttributes = r.InternalAttributes;
    entry.CompressionMethod = r.CompressionMethod;
    entry.CompressedSize = r.CompressedSize;
    return r.CompressedSize;
}

// Clears every window byte this file wrote, the last one included, so that no plain
// data stays in memory and a later file's search past its own end sees only zeros.
void TDeflateCompressor::ClearWindow()
{
    std::memset(window_.get(), 0, windowHigh_);
    windowHigh_ = 0;
    input_ = nullptr;
}

void TDeflateCompressor::StartFile(int level)
{
    const TDeflateLevelConfig& cfg = kLevelConfig[static_cast<size_t>(level)];
    level_ = level;
    goodMatch_ = cfg.GoodLength;
    maxLazy_ = cfg.MaxLazy;
    niceMatch_ = cfg.NiceLength;
    maxChain_ = cfg.MaxChain;
    useQuadChains_ = false;
    slid_ = 0;
    quadCheckFrom_ = 0;
    quadMatched_ = 0;
    compressedSize_ = 0;

    std::memset(head_.get(), 0, kHashSize * sizeof(uint16_t));
    strstart_ = 0;
    matchStart_ = 0;
    blockStart_ = 0;
    insH_ = 0;
    prevLength_ = kMinMatch - 1;

    const uint32_t n = (*input_)(window_.get(), kWSize);
    if (n == 0 || n == kDeflateEndOfInput) {
        eofile_ = true;
        lookahead_ = 0;
        return;
    }
    if (n > kWSize)
        throw Exception("Input routine delivered more than asked");
    eofile_ = false;
    lookahead_ = n;
    windowHigh_ = n;
    while (lookahead_ < kMinLookahead && !eofile_)
        FillWindow();
    // The search aid pays at the long-chain levels, but not for a small file: clearing
    // its heads would cost more than it saves. It never changes the output.
    // (Insertion numbers need no clearing: only their differences count.)
    useQuadChains_ = maxChain_ >= kQuadMinChain && !(eofile_ && lookahead_ < kQuadMinFile);
    if (useQuadChains_)
        std::memset(quadHead_.get(), 0, kQuadHashSize * sizeof(uint16_t));
    for (unsigned j = 0; j < kMinMatch - 1; j++)
        insH_ = ((insH_ << kHashShift) ^ window_[j]) & kHashMask;
}

// Moves the upper window unit down and rebases every position by 32768; chain entries
// that fall out of reach become 0 (the empty chain).
void TDeflateCompressor::SlideWindow()
{
    std::memcpy(window_.get(), window_.get() + kWSize, kWSize);
    slid_ += kWSize;
    matchStart_ -= kWSize;
    strstart_ -= kWSize;
    blockStart_ -= static_cast<int32_t>(kWSize);
    uint16_t* h = head_.get();
    for (unsigned n = 0; n < kHashSize; n++)
        h[n] = static_cast<uint16_t>(h[n] >= kWSize ? h[n] - kWSize : 0);
    uint16_t* p = prev_.get();
    for (unsigned n = 0; n < kWSize; n++)
        p[n] = static_cast<uint16_t>(p[n] >= kWSize ? p[n] - kWSize : 0);
    if (useQuadChains_) {
        uint16_t* qh = quadHead_.get();
        for (unsigned n = 0; n < kQuadHashSize; n++)
            qh[n] = static_cast<uint16_t>(qh[n] >= kWSize ? qh[n] - kWSize : 0);
        uint16_t* qp = quadPrev_.get();
        for (unsigned n = 0; n < kWSize; n++)
            qp[n] = static_cast<uint16_t>(qp[n] >= kWSize ? qp[n] - kWSize : 0);
    }
}

// Enters pos in its 4-byte chain and records its insertion number in its 3-byte chain
// (the hash just computed by InsertString).
void TDeflateCompressor::InsertQuad(unsigned pos)
{
    chainRank_[pos & kWMask] = chainCount_[insH_]++;
    const unsigned q = (Load32(window_.get() + pos) * 2654435761u) >> (32 - kQuadHashBits);
    quadPrev_[pos & kWMask] = quadHead_[q];
    quadHead_[q] = static_cast<uint16_t>(pos);
}

// Reads more input when the lookahead is short. The free space is reckoned in 16 bits
// (so a request never exceeds 65534 bytes); the window slides once the position is
// past the upper unit's reach.
void TDeflateCompressor::FillWindow()
{
    do {
        unsigned more = (kWindowBytes - lookahead_ - strstart_) & 0xFFFF;
        if (more == 0xFFFF) {
            more = 0xFFFE;
        } else if (strstart_ >= kWSize + kMaxDist) {
            SlideWindow();
            more += kWSize;
        }
        if (eofile_)
            return;
        const uint32_t n = (*input_)(window_.get() + strstart_ + lookahead_, more);
        if (n == 0 || n == kDeflateEndOfInput) {
            eofile_ = true;
        } else {
            if (n > more)
                throw Exception("Input routine delivered more than asked");
            lookahead_ += n;
            windowHigh_ = std::max(windowHigh_, strstart_ + lookahead_);
        }
    } while (lookahead_ < kMinLookahead && !eofile_);
}

// Walks the hash chain from curMatch for the longest match at the current position,
// starting from the previous match length as the best so far. The first candidate that
// is longer than the best so far replaces it; the walk ends at the level's nice length,
// after its chain budget (a quarter of it once the previous match is good), or at a
// candidate at or below the distance limit.
//
// On entry: 0 < curMatch < strstart_. The comparison may run up to kMaxMatch bytes past
// the current position, beyond the input's end (the caller caps the result at the
// lookahead; the window's cleared bytes and its zero tail make such reads fixed). The
// nice length applies as it is near the end of the input too (Info-ZIP zip 3.0 cuts it
// to the lookahead there, so its last block can differ from ours).
//
// Shape: the walk is bound by the chain of dependent loads, so each candidate gets one
// cheap test before any longer comparison. The test only looks at bytes a longer
// match must share with the current string (bytes 0 .. best length), so it never
// rejects a candidate the byte-by-byte rule would accept: below a best length of 8 it
// is one masked 8-byte compare of bytes 0 .. best length; from 8 on, the 8 bytes
// ending at the best length and the first 4 bytes. The full comparison then runs 8
// bytes at a time. (The classic test of two 2-byte pairs lets more candidates through
// to the full comparison; the results are the same.)
unsigned TDeflateCompressor::LongestMatch(unsigned curMatch, bool quadChains)
{
    unsigned chainLength = maxChain_;
    const uint8_t* const window = window_.get();
    const uint8_t* const scan = window + strstart_;
    const uint16_t* const prev = prev_.get();
    unsigned bestLen = prevLength_;
    const unsigned limit = strstart_ > kMaxDist ? strstart_ - kMaxDist : 0;
    const unsigned nice = niceMatch_;

    if (prevLength_ >= goodMatch_)
        chainLength >>= 2;
    if (quadChains && bestLen >= kMinMatch)
        return QuadWalk(curMatch, curMatch + 1, chainLength, bestLen);

    const unsigned firstMatch = curMatch;
    const unsigned budget = chainLength;
    const uint64_t scanHead = Load64(scan);
    const uint32_t scanHead4 = static_cast<uint32_t>(scanHead);
    for (;;) {
        if (bestLen < 8) {
            // Short best: bytes 0 .. bestLen in one compare.
            const uint64_t mask = ~uint64_t{0} >> (8 * (7 - bestLen));
            do {
                const uint8_t* const match = window + curMatch;
                if (((Load64(match) ^ scanHead) & mask) == 0)
                    goto candidate;
            } while ((curMatch = prev[curMatch & kWMask]) > limit && --chainLength != 0);
            return bestLen;
        }
        {
            const uint64_t scanEnd = Load64(scan + bestLen - 7);
            do {
                const uint8_t* const match = window + curMatch;
                if (Load64(match + bestLen - 7) == scanEnd && Load32(match) == scanHead4)
                    goto candidate;
            } while ((curMatch = prev[curMatch & kWMask]) > limit && --chainLength != 0);
            return bestLen;
        }
    candidate: {
            const unsigned len = CommonPrefix(scan, window + curMatch);
            if (len > bestLen) {
                matchStart_ = curMatch;
                bestLen = len;
                if (len >= nice)
                    return bestLen;
                if (quadChains)
                    return QuadWalk(firstMatch, curMatch, budget, bestLen);
            }
        }
        if ((curMatch = prev[curMatch & kWMask]) <= limit || --chainLength == 0)
            return bestLen;
    }
}

// The rest of a chain walk once the best length is 3 or more, at the long-chain
// levels. From then on only candidates sharing the current string's first four bytes
// can win, and those are exactly the members of the 4-byte chain whose first four
// bytes are equal (all of them lie on the 3-byte chain, in the same order). The walk
// visits those below position `below` (the candidates before it were examined) and
// ends where the 3-byte walk would have ended: at a candidate at or below the distance
// limit (the first candidate excepted, which is always examined), or at the first
// candidate whose number in the 3-byte chain is chainLength or more after the first's
// (insertion numbers along a 3-byte chain are consecutive; 16 bits suffice, as a chain
// within reach never holds 65536 positions). The result is that of the full walk, at
// half its cost or less on most data.
unsigned TDeflateCompressor::QuadWalk(unsigned firstMatch, unsigned below,
                                      unsigned chainLength, unsigned bestLen)
{
    const uint8_t* const window = window_.get();
    const uint8_t* const scan = window + strstart_;
    const uint16_t* const quadPrev = quadPrev_.get();
    const uint16_t* const rank = chainRank_.get();
    const unsigned limit = strstart_ > kMaxDist ? strstart_ - kMaxDist : 0;
    const unsigned nice = niceMatch_;
    const uint16_t firstRank = rank[firstMatch & kWMask];
    const uint32_t scanHead4 = Load32(scan);

    unsigned cur = quadPrev[strstart_ & kWMask];
    while (cur >= below)
        cur = quadPrev[cur & kWMask];
    for (;;) {
        if (cur == 0 || (cur <= limit && cur != firstMatch))
            return bestLen;
        const uint8_t* const match = window + cur;
        if (Load32(match) == scanHead4) {
            if (static_cast<uint16_t>(firstRank - rank[cur & kWMask]) >= chainLength)
                return bestLen;
            bool pass;
            if (bestLen < 8) {
                const uint64_t mask = ~uint64_t{0} >> (8 * (7 - bestLen));
                pass = ((Load64(match) ^ Load64(scan)) & mask) == 0;
            } else {
                pass = Load64(match + bestLen - 7) == Load64(scan + bestLen - 7);
            }
            if (pass) {
                const unsigned len = CommonPrefix(scan, match);
                if (len > bestLen) {
                    matchStart_ = cur;
                    bestLen = len;
                    if (len >= nice)
                        return bestLen;
                }
            }
        }
        cur = quadPrev[cur & kWMask];
    }
}

// The search aid speeds up the walks only where matches are found. On data that barely
// compresses (an already compressed file) the walks are short anyway, and entering
// every position in the 4-byte chains costs a fifth of the time: where matches covered
// less than one byte in kQuadMinMatchedShare of the last kQuadCheckBytes, the aid is
// left off for the rest of the file. The output does not change: the walk without it
// finds the same matches (see QuadWalk), and one that stops using it needs nothing of
// what it would have entered from then on.
void TDeflateCompressor::WeighQuadChains()
{
    const uint64_t at = slid_ + strstart_;
    if (at - quadCheckFrom_ < kQuadCheckBytes)
        return;
    if (quadMatched_ * kQuadMinMatchedShare < at - quadCheckFrom_)
        useQuadChains_ = false;
    quadCheckFrom_ = at;
    quadMatched_ = 0;
}

void TDeflateCompressor::FlushBlock(bool eof)
{
    const uint8_t* buf = blockStart_ >= 0 ? window_.get() + blockStart_ : nullptr;
    const uint64_t size = trees_.FlushBlock(buf, Span(), eof);
    if (eof)
        compressedSize_ = size;
}

// Levels 1-3: no lazy evaluation. A match is taken at once; its positions are entered
// in the hash only when it is no longer than the level's insertion limit.
void TDeflateCompressor::DeflateFast()
{
    unsigned hashHead = 0;
    unsigned matchLength = 0;
    prevLength_ = kMinMatch - 1;

    while (lookahead_ != 0) {
        // Below three bytes of lookahead nothing is inserted and the previous head
        // stays; any match found then is cut below three by the lookahead cap.
        if (lookahead_ >= kMinMatch)
            hashHead = InsertString(strstart_);

        if (hashHead != 0 && strstart_ - hashHead <= kMaxDist) {
            matchLength = LongestMatch(hashHead, false);
            if (matchLength > lookahead_)
                matchLength = lookahead_;
        }
        bool flush;
        if (matchLength >= kMinMatch) {
            flush = trees_.TallyMatch(strstart_ - matchStart_, matchLength - kMinMatch, Span());
            lookahead_ -= matchLength;
            if (matchLength <= maxLazy_) {
                matchLength--;  // the string at strstart_ is already in the hash
                do {
                    strstart_++;
                    hashHead = InsertString(strstart_);
                } while (--matchLength != 0);
                strstart_++;
            } else {
                strstart_ += matchLength;
                matchLength = 0;
                insH_ = window_[strstart_];
                insH_ = ((insH_ << kHashShift) ^ window_[strstart_ + 1]) & kHashMask;
            }
        } else {
            flush = trees_.TallyLiteral(window_[strstart_], Span());
            lookahead_--;
            strstart_++;
        }
        if (flush) {
            FlushBlock(false);
            blockStart_ = static_cast<int32_t>(strstart_);
        }
        while (lookahead_ < kMinLookahead && !eofile_)
            FillWindow();
    }
    FlushBlock(true);
}

// Levels 4-9: lazy evaluation. A match found at P is held back one position; when the
// match at P + 1 is longer, the byte at P goes out as a literal instead.
void TDeflateCompressor::DeflateLazy()
{
    unsigned hashHead = 0;
    unsigned prevMatch = 0;
    bool matchAvailable = false;
    unsigned matchLength = kMinMatch - 1;

    while (lookahead_ != 0) {
        if (useQuadChains_)
            WeighQuadChains();
        if (lookahead_ >= kMinMatch)
            hashHead = InsertString(strstart_);

        prevLength_ = matchLength;
        prevMatch = matchStart_;
        matchLength = kMinMatch - 1;

        if (hashHead != 0 && prevLength_ < maxLazy_ && strstart_ - hashHead <= kMaxDist) {
            // The 4-byte chains hold the current position only when it was just
            // inserted.
            matchLength = LongestMatch(hashHead, useQuadChains_ && lookahead_ >= kMinMatch);
            if (matchLength > lookahead_)
                matchLength = lookahead_;
            // A 3-byte match far away costs more than three literals.
            if (matchLength == kMinMatch && strstart_ - matchStart_ > kTooFar)
                matchLength--;
        }

        if (prevLength_ >= kMinMatch && matchLength <= prevLength_) {
            const bool flush =
                trees_.TallyMatch(strstart_ - 1 - prevMatch, prevLength_ - kMinMatch, Span());
            quadMatched_ += prevLength_;
            lookahead_ -= prevLength_ - 1;
            prevLength_ -= 2;
            do {
                strstart_++;
                hashHead = InsertString(strstart_);
            } while (--prevLength_ != 0);
            matchAvailable = false;
            matchLength = kMinMatch - 1;
            strstart_++;
            if (flush) {
                FlushBlock(false);
                blockStart_ = static_cast<int32_t>(strstart_);
            }
        } else if (matchAvailable) {
            if (trees_.TallyLiteral(window_[strstart_ - 1], Span())) {
                FlushBlock(false);
                blockStart_ = static_cast<int32_t>(strstart_);
            }
            strstart_++;
            lookahead_--;
        } else {
            matchAvailable = true;
            strstart_++;
            lookahead_--;
        }
        while (lookahead_ < kMinLookahead && !eofile_)
            FillWindow();
    }
    if (matchAvailable)
        trees_.TallyLiteral(window_[strstart_ - 1], Span());
    FlushBlock(true);
}

}  // namespace quiba

#include "codecs/PpmdModel.h"

#include <algorithm>

#include "codecs/PpmdRangeDecoder.h"

namespace quiba {

namespace {

constexpr unsigned kMaxFreq = 124;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kBinScale = 1u << (kIntBits + kPeriodBits);
// A state that the decoder escaped from: the symbol is still to be found in a shorter
// context.
constexpr int kEscaped = -3;

constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

// Tables are indexed by values the model keeps within range; damaged data that
// breaks that is caught here rather than read beyond a table.
template <class Table>
auto& At(Table& table, size_t index)
{
    if (index >= table.size())
        throw TPpmdDamaged{};
    return table[index];
}

// Mean of a binary probability over its adaptation period.
unsigned BinMean(unsigned prob)
{
    return (prob + (1u << (kPeriodBits - 2))) >> kPeriodBits;
}

}  // namespace

TPpmdModel::TPpmdModel()
{
    ns2BSIndex_[0] = 0 << 1;
    ns2BSIndex_[1] = 1 << 1;
    std::fill(ns2BSIndex_.begin() + 2, ns2BSIndex_.begin() + 11, 2 << 1);
    std::fill(ns2BSIndex_.begin() + 11, ns2BSIndex_.end(), 3 << 1);

    // Symbol counts to SEE rows: one row each up to 4, then rows of growing width.
    unsigned i = 0;
    for (; i < 5; ++i)
        ns2Index_[i] = static_cast<uint8_t>(i);
    for (unsigned m = i, k = 1; i < ns2Index_.size(); ++i) {
        ns2Index_[i] = static_cast<uint8_t>(m);
        if (--k == 0)
            k = (++m) - 4;
    }
}

void TPpmdModel::Start(unsigned maxOrder, unsigned restoreMethod)
{
    maxOrder_ = maxOrder;
    restoreMethod_ = restoreMethod;
    RestartModel();
    dummySee_.shift = kPeriodBits;
    dummySee_.summ = 0;
    dummySee_.count = 64;
}

void TPpmdModel::SwapStates(uint32_t a, uint32_t b)
{
    uint8_t ta[kStateSize];
    uint8_t tb[kStateSize];
    for (uint32_t i = 0; i < kStateSize; ++i) {
        ta[i] = heap_.Byte(a + i);
        tb[i] = heap_.Byte(b + i);
    }
    for (uint32_t i = 0; i < kStateSize; ++i) {
        heap_.SetByte(a + i, tb[i]);
        heap_.SetByte(b + i, ta[i]);
    }
}

uint32_t TPpmdModel::FindState(uint32_t c, uint8_t symbol) const
{
    uint32_t s = Stats(c);
    for (unsigned n = NumStats(c); Symbol(s) != symbol; s += kStateSize) {
        if (n-- == 0)
            throw TPpmdDamaged{};
    }
    return s;
}

uint32_t TPpmdModel::RaiseInList(uint32_t c, uint8_t symbol, unsigned step)
{
    const uint32_t s = FindState(c, symbol);
    if (Freq(s) < kMaxFreq - 9) {
        SetFreq(s, Freq(s) + step);
        SetSummFreq(c, SummFreq(c) + step);
    }
    return s;
}

// The order-0 context with all 256 symbols at frequency 1, and the initial binary
// probabilities and SEE contexts.
void TPpmdModel::RestartModel()
{
    heap_.Restart();
    orderFall_ = maxOrder_;
    runLength_ = initRL_ = -static_cast<int32_t>(std::min(maxOrder_, 12u)) - 1;
    prevSuccess_ = 0;

    minContext_ = maxContext_ = heap_.TakeTopUnit();
    SetSuffix(minContext_, 0);
    SetNumStats(minContext_, 255);
    SetFlags(minContext_, 0);
    SetSummFreq(minContext_, 256 + 1);
    foundState_ = heap_.TakeBottomUnits(256 / 2);
    SetStats(minContext_, foundState_);
    for (unsigned i = 0; i < 256; ++i) {
        const uint32_t s = foundState_ + i * kStateSize;
        SetSymbol(s, i);
        SetFreq(s, 1);
        SetSuccessor(s, 0);
    }

    for (unsigned i = 0, m = 0; m < binSumm_.size(); ++m) {
        while (ns2Index_[i] == m)
            ++i;
        for (unsigned k = 0; k < 8; ++k) {
            const auto value = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 1));
            for (unsigned r = 0; r < 64; r += 8)
                binSumm_[m][k + r] = value;
        }
    }
    for (unsigned i = 0, m = 0; m < see_.size(); ++m) {
        while (ns2Index_[i + 3] == m + 3)
            ++i;
        for (TSee& see : see_[m]) {
            see.shift = kPeriodBits - 4;
            see.summ = static_cast<uint16_t>((2 * i + 5) << see.shift);
            see.count = 7;
        }
    }
}

// Halves (scale 1) or keeps the frequencies of a context, after shrinking its list
// from oldUnits to what its symbol count needs.
void TPpmdModel::Refresh(uint32_t c, unsigned oldUnits, unsigned scale)
{
    unsigned i = NumStats(c);
    if (i == 0)
        throw TPpmdDamaged{};
    uint32_t s = heap_.ShrinkUnits(Stats(c), oldUnits, (i + 2) >> 1);
    SetStats(c, s);
    unsigned flags = (Flags(c) & (0x10 + 0x04 * scale)) + HighSymbolFlag(Symbol(s));
    unsigned escFreq = SummFreq(c) - Freq(s);
    SetFreq(s, (Freq(s) + scale) >> scale);
    unsigned sumFreq = Freq(s);
    do {
        s += kStateSize;
        escFreq -= Freq(s);
        SetFreq(s, (Freq(s) + scale) >> scale);
        sumFreq += Freq(s);
        flags |= HighSymbolFlag(Symbol(s));
    } while (--i);
    SetSummFreq(c, sumFreq + ((escFreq + scale) >> scale));
    SetFlags(c, flags);
}

// Removes from the tree under c the symbols whose successors are only text positions
// (they were seen once) and the contexts left without use; returns c, or 0 when c
// itself went.
uint32_t TPpmdModel::CutOff(uint32_t c, unsigned order)
{
    if (NumStats(c) == 0) {
        const uint32_t s = OneState(c);
        if (Successor(s) >= heap_.UnitsStart()) {
            if (order < maxOrder_)
                SetSuccessor(s, CutOff(Successor(s), order + 1));
            else
                SetSuccessor(s, 0);
            if (Successor(s) != 0 || order <= 9)
                return c;
        }
        heap_.SpecialFreeUnit(c);
        return 0;
    }

    const unsigned units = (NumStats(c) + 2u) >> 1;
    SetStats(c, heap_.MoveUnitsUp(Stats(c), units));
    const uint32_t stats = Stats(c);
    int last = NumStats(c);  // the last state that keeps its symbol
    for (int j = NumStats(c); j >= 0; --j) {
        const uint32_t s = stats + static_cast<uint32_t>(j) * kStateSize;
        if (Successor(s) < heap_.UnitsStart()) {
            const uint32_t s2 = stats + static_cast<uint32_t>(last--) * kStateSize;
            SetSuccessor(s, 0);
            SwapStates(s, s2);
        } else if (order < maxOrder_) {
            SetSuccessor(s, CutOff(Successor(s), order + 1));
        } else {
            SetSuccessor(s, 0);
        }
    }

    if (last != NumStats(c) && order != 0) {
        SetNumStats(c, static_cast<unsigned>(last) & 0xFF);
        if (last < 0) {
            heap_.FreeUnits(stats, units);
            heap_.SpecialFreeUnit(c);
            return 0;
        }
        if (last == 0) {
            SetFlags(c, (Flags(c) & 0x10) + HighSymbolFlag(Symbol(stats)));
            CopyState(OneState(c), stats);
            heap_.FreeUnits(stats, units);
            SetFreq(OneState(c), (Freq(OneState(c)) + 11u) >> 3);
        } else {
            Refresh(c, units, SummFreq(c) > 16 * static_cast<unsigned>(last));
        }
    }
    return c;
}

// The model's memory is used up while the contexts from maxContext_ down to c1 were
// being given a new symbol: that symbol is taken back from them, and the model is
// restarted or cut down.
void TPpmdModel::RestoreModel(uint32_t c1)
{
    heap_.ResetText(0);
    uint32_t c = maxContext_;
    for (; c != c1; c = Suffix(c)) {
        if (c == 0)
            throw TPpmdDamaged{};
        SetNumStats(c, NumStats(c) - 1u);
        if (NumStats(c) == 0) {
            const uint32_t s = Stats(c);
            SetFlags(c, (Flags(c) & 0x10) + HighSymbolFlag(Symbol(s)));
            CopyState(OneState(c), s);
            heap_.SpecialFreeUnit(s);
            SetFreq(OneState(c), (Freq(OneState(c)) + 11u) >> 3);
        } else {
            Refresh(c, (NumStats(c) + 3u) >> 1, 0);
        }
    }
    for (; c != minContext_; c = Suffix(c)) {
        if (c == 0)
            throw TPpmdDamaged{};
        if (NumStats(c) == 0) {
            SetFreq(OneState(c), Freq(OneState(c)) - (Freq(OneState(c)) >> 1));
        } else {
            SetSummFreq(c, SummFreq(c) + 4u);
            if (SummFreq(c) > 128 + 4 * NumStats(c))
                Refresh(c, (NumStats(c) + 2u) >> 1, 1);
        }
    }

    if (restoreMethod_ == kRestoreRestart || heap_.UsedMemory() < (heap_.Size() >> 1)) {
        RestartModel();
        return;
    }
    while (Suffix(maxContext_) != 0)
        maxContext_ = Suffix(maxContext_);
    // Each pass frees what the last one left unused; a model that no pass shrinks
    // enough cannot come from an encoder, which would run the same passes forever.
    constexpr int kMaxCutPasses = 256;
    int passes = 0;
    do {
        if (++passes > kMaxCutPasses)
            throw TPpmdDamaged{};
        CutOff(maxContext_, 0);
        heap_.ExpandTextArea();
    } while (heap_.UsedMemory() > 3 * (heap_.Size() >> 2));
    heap_.GlueBeforeNextShortage();
    orderFall_ = maxOrder_;
}

// Makes the contexts that follow the found symbol in c's suffixes, up to the one whose
// successor is not the found state's text position; s1 is the found state in c's
// suffix when the caller knows it. Returns the longest new context, 0 when memory is
// used up.
uint32_t TPpmdModel::CreateSuccessors(bool skip, uint32_t s1, uint32_t c)
{
    const uint32_t upBranch = Successor(foundState_);
    std::array<uint32_t, kMaxOrder + 1> ps{};
    unsigned numPs = 0;
    if (!skip)
        ps[numPs++] = foundState_;

    const uint8_t foundSymbol = Symbol(foundState_);
    while (Suffix(c) != 0) {
        c = Suffix(c);
        uint32_t s;
        if (s1 != 0) {
            s = s1;
            s1 = 0;
        } else if (NumStats(c) != 0) {
            s = RaiseInList(c, foundSymbol, 1);
        } else {
            s = OneState(c);
            SetFreq(s, Freq(s) + (NumStats(Suffix(c)) == 0 && Freq(s) < 24));
        }
        const uint32_t successor = Successor(s);
        if (successor != upBranch) {
            c = successor;
            if (numPs == 0)
                return c;
            break;
        }
        if (numPs == ps.size())
            throw TPpmdDamaged{};
        ps[numPs++] = s;
    }
    if (numPs == 0)
        throw TPpmdDamaged{};

    // The symbol that followed in the text, with a frequency guessed from c.
    const uint8_t upSymbol = heap_.Byte(upBranch);
    const uint32_t upSuccessor = upBranch + 1;
    const unsigned flags = (foundSymbol >= 0x40 ? 0x10 : 0) + HighSymbolFlag(upSymbol);
    unsigned upFreq;
    if (NumStats(c) == 0) {
        upFreq = Freq(OneState(c));
    } else {
        const uint32_t s = FindState(c, upSymbol);
        const uint32_t cf = Freq(s) - 1u;
        const uint32_t s0 = SummFreq(c) - NumStats(c) - cf;
        if (2 * cf <= s0)
            upFreq = 1 + (5 * cf > s0);
        else if (s0 == 0)
            throw TPpmdDamaged{};
        else
            upFreq = 1 + (cf + 2 * s0 - 3) / s0;
    }

    do {
        const uint32_t c1 = heap_.AllocContext();
        if (c1 == 0)
            return 0;
        SetNumStats(c1, 0);
        SetFlags(c1, flags);
        SetSymbol(OneState(c1), upSymbol);
        SetFreq(OneState(c1), upFreq);
        SetSuccessor(OneState(c1), upSuccessor);
        SetSuffix(c1, c);
        SetSuccessor(ps[--numPs], c1);
        c = c1;
    } while (numPs != 0);
    return c;
}

// The found state's successor is not yet a context: points it and the states of the
// same symbol in the suffixes at the text, until a suffix state has a successor;
// returns the context that the model continues with, 0 when memory is used up.
uint32_t TPpmdModel::ReduceOrder(uint32_t s1, uint32_t c)
{
    uint32_t s = 0;
    const uint32_t c1 = c;
    const uint32_t upBranch = heap_.Text();
    const uint8_t foundSymbol = Symbol(foundState_);
    SetSuccessor(foundState_, upBranch);
    ++orderFall_;

    for (;;) {
        if (s1 != 0) {
            c = Suffix(c);
            s = s1;
            s1 = 0;
        } else {
            if (Suffix(c) == 0)
                return c;
            c = Suffix(c);
            if (NumStats(c) != 0) {
                s = RaiseInList(c, foundSymbol, 2);
            } else {
                s = OneState(c);
                SetFreq(s, Freq(s) + (Freq(s) < 32));
            }
        }
        if (Successor(s) != 0)
            break;
        SetSuccessor(s, upBranch);
        ++orderFall_;
    }

    if (Successor(s) <= upBranch) {
        const uint32_t found = foundState_;
        foundState_ = s;
        SetSuccessor(s, CreateSuccessors(false, 0, c));
        foundState_ = found;
    }
    if (orderFall_ == 1 && c1 == maxContext_) {
        SetSuccessor(foundState_, Successor(s));
        heap_.SetText(heap_.Text() - 1);
    }
    return Successor(s);
}

// After a symbol was decoded: raises its frequency in the suffix, finds or makes the
// context that follows it, and adds it to the contexts between maxContext_ and the
// one it was found in.
void TPpmdModel::UpdateModel()
{
    uint32_t fSuccessor = Successor(foundState_);
    const unsigned fFreq = Freq(foundState_);
    const uint8_t fSymbol = Symbol(foundState_);
    uint32_t s = 0;

    if (fFreq < kMaxFreq / 4 && Suffix(minContext_) != 0) {
        const uint32_t c = Suffix(minContext_);
        if (NumStats(c) == 0) {
            s = OneState(c);
            if (Freq(s) < 32)
                SetFreq(s, Freq(s) + 1u);
        } else {
            s = Stats(c);
            if (Symbol(s) != fSymbol) {
                s = FindState(c, fSymbol);
                if (Freq(s) >= Freq(s - kStateSize)) {
                    SwapStates(s, s - kStateSize);
                    s -= kStateSize;
                }
            }
            if (Freq(s) < kMaxFreq - 9) {
                SetFreq(s, Freq(s) + 2u);
                SetSummFreq(c, SummFreq(c) + 2u);
            }
        }
    }

    const uint32_t c = maxContext_;
    if (orderFall_ == 0 && fSuccessor != 0) {
        const uint32_t cs = CreateSuccessors(true, s, minContext_);
        SetSuccessor(foundState_, cs);
        if (cs == 0)
            RestoreModel(c);
        else
            maxContext_ = cs;
        return;
    }

    heap_.SetByte(heap_.Text(), fSymbol);
    heap_.SetText(heap_.Text() + 1);
    uint32_t successor = heap_.Text();
    if (heap_.Text() >= heap_.UnitsStart()) {
        RestoreModel(c);
        return;
    }

    if (fSuccessor == 0) {
        fSuccessor = ReduceOrder(s, minContext_);
        if (fSuccessor == 0) {
            RestoreModel(c);
            return;
        }
    } else if (fSuccessor < heap_.UnitsStart()) {
        fSuccessor = CreateSuccessors(false, s, minContext_);
        if (fSuccessor == 0) {
            RestoreModel(c);
            return;
        }
    }

    if (--orderFall_ == 0) {
        successor = fSuccessor;
        if (maxContext_ != minContext_)
            heap_.SetText(heap_.Text() - 1);
    }
    if (!AddSymbolToContexts(successor, fFreq, fSymbol))
        return;
    maxContext_ = minContext_ = fSuccessor;
}

// Adds the found symbol to each context from maxContext_ down to (not including)
// minContext_, with a frequency estimated from the one it had where it was found;
// false when memory ran out (the model was restored then).
bool TPpmdModel::AddSymbolToContexts(uint32_t successor, unsigned fFreq, uint8_t fSymbol)
{
    const unsigned ns = NumStats(minContext_);
    const uint32_t s0 = SummFreq(minContext_) - ns - fFreq;
    for (uint32_t c = maxContext_; c != minContext_; c = Suffix(c)) {
        if (c == 0)
            throw TPpmdDamaged{};
        const unsigned ns1 = NumStats(c);
        if (ns1 != 0) {
            if ((ns1 & 1) != 0) {
                const uint32_t grown = heap_.ExpandUnits(Stats(c), (ns1 + 1) >> 1);
                if (grown == 0) {
                    RestoreModel(c);
                    return false;
                }
                SetStats(c, grown);
            }
            SetSummFreq(c, SummFreq(c) + (3 * ns1 + 1 < ns));
        } else {
            const uint32_t s2 = heap_.AllocUnits(0);
            if (s2 == 0) {
                RestoreModel(c);
                return false;
            }
            CopyState(s2, OneState(c));
            SetStats(c, s2);
            SetFreq(s2, Freq(s2) < kMaxFreq / 4 - 1 ? Freq(s2) * 2u : kMaxFreq - 4);
            SetSummFreq(c, Freq(s2) + initEsc_ + (ns > 2));
        }
        uint32_t cf = 2 * fFreq * (SummFreq(c) + 6u);
        const uint32_t sf = s0 + SummFreq(c);
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            SetSummFreq(c, SummFreq(c) + 4u);
        } else {
            cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
            SetSummFreq(c, SummFreq(c) + cf);
        }
        const uint32_t s2 = Stats(c) + (ns1 + 1) * kStateSize;
        SetSuccessor(s2, successor);
        SetSymbol(s2, fSymbol);
        SetFreq(s2, cf);
        SetFlags(c, Flags(c) | HighSymbolFlag(fSymbol));
        SetNumStats(c, ns1 + 1);
    }
    return true;
}

// Halves the frequencies of the current context (the found state moved to the front),
// dropping the symbols that fall to zero.
void TPpmdModel::Rescale()
{
    const uint32_t stats = Stats(minContext_);
    uint32_t s = foundState_;
    if (s < stats || (s - stats) % kStateSize != 0)
        throw TPpmdDamaged{};
    {
        uint8_t found[kStateSize];
        for (uint32_t i = 0; i < kStateSize; ++i)
            found[i] = heap_.Byte(s + i);
        for (; s != stats; s -= kStateSize)
            CopyState(s, s - kStateSize);
        for (uint32_t i = 0; i < kStateSize; ++i)
            heap_.SetByte(s + i, found[i]);
    }

    unsigned escFreq = SummFreq(minContext_) - Freq(s);
    SetFreq(s, Freq(s) + 4u);
    const unsigned adder = orderFall_ != 0;
    SetFreq(s, (Freq(s) + adder) >> 1);
    unsigned sumFreq = Freq(s);

    unsigned i = NumStats(minContext_);
    if (i == 0)
        throw TPpmdDamaged{};
    do {
        s += kStateSize;
        escFreq -= Freq(s);
        SetFreq(s, (Freq(s) + adder) >> 1);
        sumFreq += Freq(s);
        if (Freq(s) > Freq(s - kStateSize)) {
            // Keep the list sorted by frequency: move the state up past smaller ones.
            uint8_t moving[kStateSize];
            for (uint32_t b = 0; b < kStateSize; ++b)
                moving[b] = heap_.Byte(s + b);
            uint32_t s1 = s;
            do {
                CopyState(s1, s1 - kStateSize);
                s1 -= kStateSize;
            } while (s1 != stats && moving[1] > Freq(s1 - kStateSize));
            for (uint32_t b = 0; b < kStateSize; ++b)
                heap_.SetByte(s1 + b, moving[b]);
        }
    } while (--i);

    if (Freq(s) == 0) {
        const unsigned numStats = NumStats(minContext_);
        do {
            ++i;
            s -= kStateSize;
        } while (Freq(s) == 0);
        escFreq += i;
        SetNumStats(minContext_, numStats - i);
        if (NumStats(minContext_) == 0) {
            const uint8_t symbol = Symbol(stats);
            if (escFreq == 0)
                throw TPpmdDamaged{};
            unsigned freq = (2 * Freq(stats) + escFreq - 1) / escFreq;
            freq = std::min(freq & 0xFF, kMaxFreq / 3);
            const uint32_t successor = Successor(stats);
            heap_.FreeUnits(stats, (numStats + 2) >> 1);
            SetFlags(minContext_, (Flags(minContext_) & 0x10) + HighSymbolFlag(symbol));
            foundState_ = OneState(minContext_);
            SetSymbol(foundState_, symbol);
            SetFreq(foundState_, freq);
            SetSuccessor(foundState_, successor);
            return;
        }
        const unsigned n0 = (numStats + 2) >> 1;
        const unsigned n1 = (NumStats(minContext_) + 2u) >> 1;
        if (n0 != n1)
            SetStats(minContext_, heap_.ShrinkUnits(stats, n0, n1));
        uint32_t t = Stats(minContext_);
        unsigned flags = (Flags(minContext_) & ~0x08u) | HighSymbolFlag(Symbol(t));
        for (unsigned n = NumStats(minContext_); n != 0; --n) {
            t += kStateSize;
            flags |= HighSymbolFlag(Symbol(t));
        }
        SetFlags(minContext_, flags);
    }
    SetSummFreq(minContext_, sumFreq + escFreq - (escFreq >> 1));
    SetFlags(minContext_, Flags(minContext_) | 0x04);
    foundState_ = Stats(minContext_);
}

TPpmdModel::TSee& TPpmdModel::MakeEscFreq(unsigned numMasked, uint32_t& escFreq)
{
    const unsigned numStats = NumStats(minContext_);
    if (numStats == 0xFF) {
        escFreq = 1;
        return dummySee_;
    }
    const unsigned row = At(ns2Index_, numStats + 2) - 3u;
    const unsigned column = (SummFreq(minContext_) > 11 * (numStats + 1)) +
                            2 * (2 * numStats < NumStats(Suffix(minContext_)) + numMasked) + Flags(minContext_);
    TSee& see = At(At(see_, row), column);
    const unsigned r = see.summ >> see.shift;
    see.summ = static_cast<uint16_t>(see.summ - r);
    escFreq = r + (r == 0);
    return see;
}

void TPpmdModel::UpdateSee(TSee& see)
{
    if (see.shift < kPeriodBits && --see.count == 0) {
        see.summ = static_cast<uint16_t>(see.summ << 1);
        see.count = static_cast<uint8_t>(3 << see.shift++);
    }
}

uint16_t& TPpmdModel::BinSumm()
{
    const uint32_t one = OneState(minContext_);
    auto& row = At(binSumm_, At(ns2Index_, Freq(one) - size_t{1}));
    const unsigned column = ns2BSIndex_[NumStats(Suffix(minContext_))] + prevSuccess_ + Flags(minContext_) +
                            ((runLength_ >> 26) & 0x20);
    return At(row, column);
}

void TPpmdModel::NextContext()
{
    const uint32_t c = Successor(foundState_);
    if (orderFall_ == 0 && c >= heap_.UnitsStart()) {
        minContext_ = maxContext_ = c;
    } else {
        UpdateModel();
        minContext_ = maxContext_;
    }
}

// The first symbol of the context's list was decoded.
void TPpmdModel::Update1First()
{
    prevSuccess_ = 2 * Freq(foundState_) >= SummFreq(minContext_);
    runLength_ += static_cast<int32_t>(prevSuccess_);
    SetSummFreq(minContext_, SummFreq(minContext_) + 4u);
    SetFreq(foundState_, Freq(foundState_) + 4u);
    if (Freq(foundState_) > kMaxFreq)
        Rescale();
    NextContext();
}

// Another symbol of the context's list was decoded; it moves up past a less
// frequent neighbour.
void TPpmdModel::Update1()
{
    uint32_t s = foundState_;
    SetFreq(s, Freq(s) + 4u);
    SetSummFreq(minContext_, SummFreq(minContext_) + 4u);
    if (Freq(s) > Freq(s - kStateSize)) {
        SwapStates(s, s - kStateSize);
        foundState_ = s -= kStateSize;
        if (Freq(s) > kMaxFreq)
            Rescale();
    }
    NextContext();
}

// A symbol was decoded after escapes.
void TPpmdModel::Update2()
{
    SetSummFreq(minContext_, SummFreq(minContext_) + 4u);
    SetFreq(foundState_, Freq(foundState_) + 4u);
    if (Freq(foundState_) > kMaxFreq)
        Rescale();
    runLength_ = initRL_;
    UpdateModel();
    minContext_ = maxContext_;
}

// The symbol of a binary context was decoded.
void TPpmdModel::UpdateBin()
{
    SetFreq(foundState_, Freq(foundState_) + (Freq(foundState_) < 196));
    prevSuccess_ = 1;
    ++runLength_;
    NextContext();
}

// --- decoding ------------------------------------------------------------------------

int TPpmdModel::DecodeSymbol(TPpmdRangeDecoder& rc)
{
    std::array<bool, 256> masked;
    const int first = NumStats(minContext_) != 0 ? DecodeFirst(rc, masked) : DecodeBinary(rc, masked);
    return first == kEscaped ? DecodeMasked(rc, masked) : first;
}

// A context with a list: the first symbol, then the others in order, then the escape.
int TPpmdModel::DecodeFirst(TPpmdRangeDecoder& rc, std::array<bool, 256>& masked)
{
    uint32_t s = Stats(minContext_);
    const unsigned summFreq = SummFreq(minContext_);
    const uint32_t count = rc.Threshold(summFreq);
    uint32_t hiCnt = Freq(s);
    if (count < hiCnt) {
        rc.Decode(0, Freq(s));
        foundState_ = s;
        const uint8_t symbol = Symbol(s);
        Update1First();
        return symbol;
    }
    prevSuccess_ = 0;
    unsigned i = NumStats(minContext_);
    do {
        s += kStateSize;
        hiCnt += Freq(s);
        if (hiCnt > count) {
            rc.Decode(hiCnt - Freq(s), Freq(s));
            foundState_ = s;
            const uint8_t symbol = Symbol(s);
            Update1();
            return symbol;
        }
    } while (--i);
    if (count >= summFreq)
        return kDamaged;
    rc.Decode(hiCnt, summFreq - hiCnt);
    masked.fill(false);
    masked[Symbol(s)] = true;
    i = NumStats(minContext_);
    do {
        s -= kStateSize;
        masked[Symbol(s)] = true;
    } while (--i);
    return kEscaped;
}

// A context with one symbol: its adaptive probability, or the escape.
int TPpmdModel::DecodeBinary(TPpmdRangeDecoder& rc, std::array<bool, 256>& masked)
{
    uint16_t& prob = BinSumm();
    if (rc.BinaryThreshold() < prob) {
        rc.Decode(0, prob);
        prob = static_cast<uint16_t>(prob + (1u << kIntBits) - BinMean(prob));
        foundState_ = OneState(minContext_);
        const uint8_t symbol = Symbol(foundState_);
        UpdateBin();
        return symbol;
    }
    if (prob >= kBinScale)
        throw TPpmdDamaged{};
    rc.Decode(prob, kBinScale - prob);
    prob = static_cast<uint16_t>(prob - BinMean(prob));
    initEsc_ = kExpEscape[prob >> 10];
    masked.fill(false);
    masked[Symbol(OneState(minContext_))] = true;
    prevSuccess_ = 0;
    return kEscaped;
}

// After an escape: the suffixes in turn, without the symbols already ruled out, with
// the escape frequency from SEE. Escaping from the order-0 context is the end mark.
int TPpmdModel::DecodeMasked(TPpmdRangeDecoder& rc, std::array<bool, 256>& masked)
{
    std::array<uint32_t, 256> ps;
    for (;;) {
        const unsigned numMasked = NumStats(minContext_);
        do {
            ++orderFall_;
            if (Suffix(minContext_) == 0)
                return kEndMark;
            minContext_ = Suffix(minContext_);
        } while (NumStats(minContext_) == numMasked);
        if (NumStats(minContext_) < numMasked)
            throw TPpmdDamaged{};

        const unsigned num = NumStats(minContext_) - numMasked;
        uint32_t hiCnt = 0;
        unsigned found = 0;
        uint32_t s = Stats(minContext_);
        for (unsigned n = 0; n <= NumStats(minContext_) && found != num; ++n, s += kStateSize) {
            if (!masked[Symbol(s)]) {
                hiCnt += Freq(s);
                ps[found++] = s;
            }
        }
        if (found != num)
            throw TPpmdDamaged{};

        uint32_t freqSum;
        TSee& see = MakeEscFreq(numMasked, freqSum);
        freqSum += hiCnt;
        const uint32_t count = rc.Threshold(freqSum);
        if (count < hiCnt) {
            unsigned k = 0;
            uint32_t acc = Freq(ps[0]);
            while (acc <= count)
                acc += Freq(ps[++k]);
            s = ps[k];
            rc.Decode(acc - Freq(s), Freq(s));
            UpdateSee(see);
            foundState_ = s;
            const uint8_t symbol = Symbol(s);
            Update2();
            return symbol;
        }
        if (count >= freqSum)
            return kDamaged;
        rc.Decode(hiCnt, freqSum - hiCnt);
        see.summ = static_cast<uint16_t>(see.summ + freqSum);
        for (unsigned k = 0; k < found; ++k)
            masked[Symbol(ps[k])] = true;
    }
}

}  // namespace quiba

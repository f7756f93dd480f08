#pragma once
// The context model of PPMd variant I, revision 1 (Shkarin's PPMII as zip method 98
// uses it): contexts of up to 16 preceding symbols with their symbol lists, binary
// contexts with adaptive probabilities, secondary escape estimation (SEE) for the
// escapes out of contexts whose symbols were masked, and what happens when the
// model's memory is used up: restart from scratch (restoration method 0) or cut the
// model down to its most useful part (method 1). Method 2 (freeze) is not built.
//
// Objects live in the allocator's block at 32-bit offsets:
//   context (12 bytes): symbol count - 1, flags, frequency sum, symbol list, suffix;
//     a context with one symbol keeps that symbol's state in place of the frequency
//     sum and list (at offset 2);
//   state (6 bytes): symbol, frequency, successor (a context, or a text position).
// The decoder decodes one symbol at a time; the model's updates after each are the
// encoder's, so that both sides stay the same.

#include <array>
#include <cstdint>

#include "codecs/PpmdAllocator.h"

namespace quiba {

class TPpmdRangeDecoder;

class TPpmdModel {
public:
    static constexpr unsigned kMinOrder = 2;
    static constexpr unsigned kMaxOrder = 16;
    static constexpr unsigned kRestoreRestart = 0;
    static constexpr unsigned kRestoreCutOff = 1;

    // Result of DecodeSymbol beside the symbols 0..255.
    static constexpr int kEndMark = -1;
    static constexpr int kDamaged = -2;

    TPpmdModel();

    // Allocates memoryBytes for the model; false when the system refuses.
    bool Reserve(uint32_t memoryBytes) { return heap_.Reserve(memoryBytes); }
    // Starts the model afresh: order 2..16, restoration method 0 or 1.
    void Start(unsigned maxOrder, unsigned restoreMethod);

    // Decodes the next symbol and updates the model; kEndMark at the stream's end
    // mark, kDamaged when the code lies outside every symbol. Raises TPpmdDamaged
    // when the model meets a state no encoder makes.
    int DecodeSymbol(TPpmdRangeDecoder& rc);

private:
    struct TSee {
        uint16_t summ = 0;
        uint8_t shift = 0;
        uint8_t count = 0;
    };

    // --- fields of contexts and states ---------------------------------------------
    static constexpr uint32_t kStateSize = 6;
    uint8_t NumStats(uint32_t c) const { return heap_.Byte(c); }
    void SetNumStats(uint32_t c, unsigned v) { heap_.SetByte(c, static_cast<uint8_t>(v)); }
    uint8_t Flags(uint32_t c) const { return heap_.Byte(c + 1); }
    void SetFlags(uint32_t c, unsigned v) { heap_.SetByte(c + 1, static_cast<uint8_t>(v)); }
    uint16_t SummFreq(uint32_t c) const { return heap_.Word(c + 2); }
    void SetSummFreq(uint32_t c, unsigned v) { heap_.SetWord(c + 2, static_cast<uint16_t>(v)); }
    uint32_t Stats(uint32_t c) const { return heap_.Long(c + 4); }
    void SetStats(uint32_t c, uint32_t v) { heap_.SetLong(c + 4, v); }
    uint32_t Suffix(uint32_t c) const { return heap_.Long(c + 8); }
    void SetSuffix(uint32_t c, uint32_t v) { heap_.SetLong(c + 8, v); }
    static uint32_t OneState(uint32_t c) { return c + 2; }

    uint8_t Symbol(uint32_t s) const { return heap_.Byte(s); }
    void SetSymbol(uint32_t s, unsigned v) { heap_.SetByte(s, static_cast<uint8_t>(v)); }
    uint8_t Freq(uint32_t s) const { return heap_.Byte(s + 1); }
    void SetFreq(uint32_t s, unsigned v) { heap_.SetByte(s + 1, static_cast<uint8_t>(v)); }
    uint32_t Successor(uint32_t s) const { return heap_.Long(s + 2); }
    void SetSuccessor(uint32_t s, uint32_t v) { heap_.SetLong(s + 2, v); }
    void CopyState(uint32_t to, uint32_t from) { heap_.Move(to, from, kStateSize); }
    void SwapStates(uint32_t a, uint32_t b);
    // The state in c's list whose symbol is symbol (present by the model's design).
    uint32_t FindState(uint32_t c, uint8_t symbol) const;
    // FindState, with the state's frequency raised by step while it is not near the
    // top.
    uint32_t RaiseInList(uint32_t c, uint8_t symbol, unsigned step);
    // Flag 0x08: the symbol list holds a symbol of 0x40 or above.
    static unsigned HighSymbolFlag(uint8_t symbol) { return symbol >= 0x40 ? 0x08 : 0; }

    // --- building and updating --------------------------------------------------------
    void RestartModel();
    void Refresh(uint32_t c, unsigned oldUnits, unsigned scale);
    uint32_t CutOff(uint32_t c, unsigned order);
    void RestoreModel(uint32_t c1);
    uint32_t CreateSuccessors(bool skip, uint32_t s1, uint32_t c);
    uint32_t ReduceOrder(uint32_t s1, uint32_t c);
    void UpdateModel();
    bool AddSymbolToContexts(uint32_t successor, unsigned fFreq, uint8_t fSymbol);
    void Rescale();
    void NextContext();
    void Update1();
    void Update1First();
    void Update2();
    void UpdateBin();
    // The SEE context for an escape from the current context with numMasked symbols
    // masked, and the escape frequency it gives.
    TSee& MakeEscFreq(unsigned numMasked, uint32_t& escFreq);
    uint16_t& BinSumm();
    static void UpdateSee(TSee& see);

    // --- decoding ----------------------------------------------------------------------
    int DecodeFirst(TPpmdRangeDecoder& rc, std::array<bool, 256>& masked);
    int DecodeBinary(TPpmdRangeDecoder& rc, std::array<bool, 256>& masked);
    int DecodeMasked(TPpmdRangeDecoder& rc, std::array<bool, 256>& masked);

    TPpmdAllocator heap_;
    uint32_t minContext_ = 0;
    uint32_t maxContext_ = 0;
    uint32_t foundState_ = 0;
    unsigned orderFall_ = 0;
    unsigned initEsc_ = 0;
    unsigned prevSuccess_ = 0;
    unsigned maxOrder_ = 0;
    unsigned restoreMethod_ = 0;
    int32_t runLength_ = 0;
    int32_t initRL_ = 0;

    std::array<uint8_t, 256> ns2BSIndex_{};
    std::array<uint8_t, 260> ns2Index_{};
    TSee dummySee_;
    std::array<std::array<TSee, 32>, 24> see_{};
    std::array<std::array<uint16_t, 64>, 25> binSumm_{};
};

}  // namespace quiba

#pragma once
// The memory of a PPMd variant I model: one block, as large as the stream's header asks,
// that holds the text area (the symbols seen so far, growing upwards from the start)
// and the units area (contexts and symbol lists in 12-byte units, taken from both ends
// of a gap and recycled through free lists of 38 block sizes). Everything inside is
// addressed by 32-bit offsets from the block's start; offset 0 is never an object, so
// it serves as "none".
//
// When and how the units run out decides how the model is restarted or cut down, so
// this follows Shkarin's suballocator exactly: the same unit size, block sizes,
// splitting, gluing of neighbouring free blocks and growth of the text area into freed
// units. Every read and write goes through a bounds check against the block: a model
// driven into an impossible state by damaged data raises TPpmdDamaged instead of
// touching memory outside it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quiba {

// Raised when the model or the range decoder meets a state that no encoder writes;
// the decoder turns it into a damaged-data verdict.
struct TPpmdDamaged {};

class TPpmdAllocator {
public:
    static constexpr uint32_t kUnitSize = 12;
    static constexpr unsigned kIndexCount = 38;  // block sizes of 1..4, 6..12, 15..24, 28..128 units
    static constexpr unsigned kMaxUnits = 128;

    TPpmdAllocator();

    // Allocates size bytes (zeroed) for the model; false when the system refuses.
    bool Reserve(uint32_t size);
    uint32_t Size() const { return size_; }

    // Empties the free lists and lays out the areas afresh: text from the start, the
    // units area over the last seven eighths.
    void Restart();

    // --- checked access to the block ---------------------------------------------
    uint8_t Byte(uint32_t at) const { return base_[Check(at, 1)]; }
    void SetByte(uint32_t at, uint8_t v) { base_[Check(at, 1)] = v; }
    uint16_t Word(uint32_t at) const
    {
        uint16_t v;
        std::memcpy(&v, base_.get() + Check(at, 2), 2);
        return v;
    }
    void SetWord(uint32_t at, uint16_t v) { std::memcpy(base_.get() + Check(at, 2), &v, 2); }
    uint32_t Long(uint32_t at) const
    {
        uint32_t v;
        std::memcpy(&v, base_.get() + Check(at, 4), 4);
        return v;
    }
    void SetLong(uint32_t at, uint32_t v) { std::memcpy(base_.get() + Check(at, 4), &v, 4); }
    void Move(uint32_t to, uint32_t from, uint32_t bytes)
    {
        std::memmove(base_.get() + Check(to, bytes), base_.get() + Check(from, bytes), bytes);
    }

    // --- the text area -----------------------------------------------------------
    uint32_t Text() const { return text_; }
    void SetText(uint32_t at) { text_ = at; }
    // Puts the text position at offset bytes past the area's start.
    void ResetText(uint32_t offset) { text_ = alignOffset_ + offset; }
    uint32_t UnitsStart() const { return unitsStart_; }

    // --- units ---------------------------------------------------------------------
    unsigned UnitsToIndex(unsigned units) const { return units2Index_[units - 1]; }
    unsigned IndexToUnits(unsigned index) const { return index2Units_[index]; }

    // A block of IndexToUnits(index) units; 0 when memory is used up.
    uint32_t AllocUnits(unsigned index);
    // One unit for a context, taken from the top of the gap first; 0 when used up.
    uint32_t AllocContext();
    // The lowest and highest units of a fresh layout, for the order-0 context and its
    // 256 symbols.
    uint32_t TakeTopUnit() { return hiUnit_ -= kUnitSize; }
    uint32_t TakeBottomUnits(unsigned units);

    // Shrinks a block of oldUnits to newUnits, moving it when a block of the smaller
    // size is free; returns where it now is.
    uint32_t ShrinkUnits(uint32_t block, unsigned oldUnits, unsigned newUnits);
    // Grows a block by one unit when that needs a larger size class; 0 when used up.
    uint32_t ExpandUnits(uint32_t block, unsigned oldUnits);
    void FreeUnits(uint32_t block, unsigned units) { InsertNode(block, UnitsToIndex(units)); }
    // Frees one unit; the lowest unit of the area is given to the text area instead.
    void SpecialFreeUnit(uint32_t unit);
    // Moves a block low in the units area to a free block of its size further up,
    // so that the text area can grow; returns where it now is.
    uint32_t MoveUnitsUp(uint32_t block, unsigned units);
    // Gives the free blocks at the bottom of the units area to the text area.
    void ExpandTextArea();
    // Bytes held by the model: neither in the gap, nor text, nor on a free list.
    uint32_t UsedMemory() const;
    // Lets the next allocation that finds no block glue the free blocks first.
    void GlueBeforeNextShortage() { glueCount_ = 0; }

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };

    // Node of a free list, over the block's first unit: a stamp that marks it free,
    // the next node and the block's size in units.
    static constexpr uint32_t kFreeStamp = 0xFFFFFFFFu;
    uint32_t NodeStamp(uint32_t node) const { return Long(node); }
    uint32_t NodeNext(uint32_t node) const { return Long(node + 4); }
    uint32_t NodeUnits(uint32_t node) const { return Long(node + 8); }

    size_t Check(uint32_t at, uint32_t n) const
    {
        if (at > limit_ || limit_ - at < n)
            throw TPpmdDamaged{};
        return at;
    }
    static uint32_t UnitsToBytes(unsigned units) { return units * kUnitSize; }

    void InsertNode(uint32_t node, unsigned index);
    uint32_t RemoveNode(unsigned index);
    void SplitBlock(uint32_t block, unsigned oldIndex, unsigned newIndex);
    void InsertBlock(uint32_t block, unsigned units);
    void GlueFreeBlocks();
    uint32_t AllocUnitsRare(unsigned index);

    std::unique_ptr<uint8_t[], FreeDeleter> base_;
    uint32_t size_ = 0;         // the model's size as the header gives it
    uint32_t alignOffset_ = 0;  // where the text area starts
    uint32_t limit_ = 0;        // bytes in the block

    uint32_t text_ = 0;
    uint32_t unitsStart_ = 0;
    uint32_t loUnit_ = 0;
    uint32_t hiUnit_ = 0;
    uint32_t glueCount_ = 0;

    std::array<uint8_t, kIndexCount> index2Units_{};
    std::array<uint8_t, kMaxUnits> units2Index_{};
    std::array<uint32_t, kIndexCount> freeList_{};
    std::array<uint32_t, kIndexCount> stamps_{};  // blocks on each free list
};

}  // namespace quiba

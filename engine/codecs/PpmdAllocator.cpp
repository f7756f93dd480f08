#include "codecs/PpmdAllocator.h"

namespace quiba {

TPpmdAllocator::TPpmdAllocator()
{
    // Size classes: 1 to 4 units in steps of 1, then steps of 2, 3 and 4 up to 128.
    unsigned units = 0;
    for (unsigned i = 0; i < kIndexCount; ++i) {
        const unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
        for (unsigned k = 0; k < step; ++k)
            units2Index_[units++] = static_cast<uint8_t>(i);
        index2Units_[i] = static_cast<uint8_t>(units);
    }
}

bool TPpmdAllocator::Reserve(uint32_t size)
{
    // The text area starts a few bytes in, so that no object lies at offset 0 and the
    // units end on a 4-byte boundary.
    const uint32_t alignOffset = 4 - (size & 3);
    // calloc: large blocks come straight from the system, zeroed and untouched until
    // the model grows into them.
    base_.reset(static_cast<uint8_t*>(std::calloc(size_t{alignOffset} + size, 1)));
    if (!base_)
        return false;
    size_ = size;
    alignOffset_ = alignOffset;
    limit_ = alignOffset + size;
    return true;
}

void TPpmdAllocator::Restart()
{
    freeList_.fill(0);
    stamps_.fill(0);
    ResetText(0);
    hiUnit_ = text_ + size_;
    loUnit_ = unitsStart_ = hiUnit_ - size_ / 8 / kUnitSize * 7 * kUnitSize;
    glueCount_ = 0;
}

uint32_t TPpmdAllocator::TakeBottomUnits(unsigned units)
{
    const uint32_t block = loUnit_;
    loUnit_ += UnitsToBytes(units);
    return block;
}

void TPpmdAllocator::InsertNode(uint32_t node, unsigned index)
{
    SetLong(node, kFreeStamp);
    SetLong(node + 4, freeList_[index]);
    SetLong(node + 8, IndexToUnits(index));
    freeList_[index] = node;
    ++stamps_[index];
}

uint32_t TPpmdAllocator::RemoveNode(unsigned index)
{
    const uint32_t node = freeList_[index];
    freeList_[index] = NodeNext(node);
    --stamps_[index];
    return node;
}

// Frees the part of a block beyond its first IndexToUnits(newIndex) units.
void TPpmdAllocator::SplitBlock(uint32_t block, unsigned oldIndex, unsigned newIndex)
{
    const unsigned rest = IndexToUnits(oldIndex) - IndexToUnits(newIndex);
    InsertBlock(block + UnitsToBytes(IndexToUnits(newIndex)), rest);
}

// Puts a free block of up to 128 units on the lists: as one block when its size is a
// size class, otherwise as the largest class below it and the remainder.
void TPpmdAllocator::InsertBlock(uint32_t block, unsigned units)
{
    unsigned index = UnitsToIndex(units);
    if (IndexToUnits(index) != units) {
        const unsigned head = IndexToUnits(--index);
        InsertNode(block + UnitsToBytes(head), units - head - 1);
    }
    InsertNode(block, index);
}

// Joins free blocks that lie next to each other and sorts them onto the lists again.
void TPpmdAllocator::GlueFreeBlocks()
{
    glueCount_ = 1 << 13;
    stamps_.fill(0);
    // The gap's lowest unit stops the joining of the block below it; the top unit of
    // the area is the order-0 context, which is never free.
    if (loUnit_ != hiUnit_)
        SetLong(loUnit_, 0);

    // One chain of every free block, each joined with the free blocks after it.
    uint32_t head = 0;
    uint32_t tail = 0;  // 0: the chain is empty
    for (unsigned i = 0; i < kIndexCount; ++i) {
        uint32_t next = freeList_[i];
        freeList_[i] = 0;
        while (next != 0) {
            const uint32_t node = next;
            if (NodeUnits(node) != 0) {
                if (tail == 0)
                    head = node;
                else
                    SetLong(tail + 4, node);
                tail = node;
                for (;;) {
                    const uint32_t after = node + UnitsToBytes(NodeUnits(node));
                    if (NodeStamp(after) != kFreeStamp)
                        break;
                    SetLong(node + 8, NodeUnits(node) + NodeUnits(after));
                    SetLong(after + 8, 0);
                }
            }
            next = NodeNext(node);
        }
    }
    if (tail != 0)
        SetLong(tail + 4, 0);
    else
        head = 0;

    while (head != 0) {
        uint32_t node = head;
        head = NodeNext(node);
        uint32_t units = NodeUnits(node);
        if (units == 0)
            continue;
        for (; units > kMaxUnits; units -= kMaxUnits, node += UnitsToBytes(kMaxUnits))
            InsertNode(node, kIndexCount - 1);
        InsertBlock(node, units);
    }
}

uint32_t TPpmdAllocator::AllocUnitsRare(unsigned index)
{
    if (glueCount_ == 0) {
        GlueFreeBlocks();
        if (freeList_[index] != 0)
            return RemoveNode(index);
    }
    unsigned i = index;
    do {
        if (++i == kIndexCount) {
            // No larger free block: take units from the top of the text area.
            const uint32_t bytes = UnitsToBytes(IndexToUnits(index));
            --glueCount_;
            if (unitsStart_ - text_ > bytes)
                return unitsStart_ -= bytes;
            return 0;
        }
    } while (freeList_[i] == 0);
    const uint32_t block = RemoveNode(i);
    SplitBlock(block, i, index);
    return block;
}

uint32_t TPpmdAllocator::AllocUnits(unsigned index)
{
    if (freeList_[index] != 0)
        return RemoveNode(index);
    const uint32_t bytes = UnitsToBytes(IndexToUnits(index));
    if (bytes <= hiUnit_ - loUnit_) {
        const uint32_t block = loUnit_;
        loUnit_ += bytes;
        return block;
    }
    return AllocUnitsRare(index);
}

uint32_t TPpmdAllocator::AllocContext()
{
    if (hiUnit_ != loUnit_)
        return hiUnit_ -= kUnitSize;
    if (freeList_[0] != 0)
        return RemoveNode(0);
    return AllocUnitsRare(0);
}

uint32_t TPpmdAllocator::ShrinkUnits(uint32_t block, unsigned oldUnits, unsigned newUnits)
{
    const unsigned oldIndex = UnitsToIndex(oldUnits);
    const unsigned newIndex = UnitsToIndex(newUnits);
    if (oldIndex == newIndex)
        return block;
    if (freeList_[newIndex] != 0) {
        const uint32_t moved = RemoveNode(newIndex);
        Move(moved, block, UnitsToBytes(newUnits));
        InsertNode(block, oldIndex);
        return moved;
    }
    SplitBlock(block, oldIndex, newIndex);
    return block;
}

uint32_t TPpmdAllocator::ExpandUnits(uint32_t block, unsigned oldUnits)
{
    const unsigned index = UnitsToIndex(oldUnits);
    if (index == UnitsToIndex(oldUnits + 1))
        return block;
    const uint32_t grown = AllocUnits(index + 1);
    if (grown == 0)
        return 0;
    Move(grown, block, UnitsToBytes(oldUnits));
    InsertNode(block, index);
    return grown;
}

void TPpmdAllocator::SpecialFreeUnit(uint32_t unit)
{
    if (unit != unitsStart_)
        InsertNode(unit, 0);
    else
        unitsStart_ += kUnitSize;
}

uint32_t TPpmdAllocator::MoveUnitsUp(uint32_t block, unsigned units)
{
    const unsigned index = UnitsToIndex(units);
    if (block > unitsStart_ + 16 * 1024 || block > freeList_[index])
        return block;
    const uint32_t moved = RemoveNode(index);
    Move(moved, block, UnitsToBytes(units));
    if (block != unitsStart_)
        InsertNode(block, index);
    else
        unitsStart_ += UnitsToBytes(IndexToUnits(index));
    return moved;
}

void TPpmdAllocator::ExpandTextArea()
{
    std::array<uint32_t, kIndexCount> count{};
    if (loUnit_ != hiUnit_)
        SetLong(loUnit_, 0);

    // The free blocks at the bottom of the units area join the text area; they are
    // marked (stamp 0) for removal from their lists.
    uint32_t node = unitsStart_;
    while (NodeStamp(node) == kFreeStamp) {
        const uint32_t units = NodeUnits(node);
        if (units == 0 || units > kMaxUnits)
            throw TPpmdDamaged{};
        SetLong(node, 0);
        ++count[UnitsToIndex(units)];
        node += UnitsToBytes(units);
    }
    unitsStart_ = node;

    for (unsigned i = 0; i < kIndexCount; ++i) {
        // link: where the reference to the current node is kept (0: the list head).
        uint32_t link = 0;
        auto target = [&] { return link == 0 ? freeList_[i] : NodeNext(link); };
        auto setTarget = [&](uint32_t v) {
            if (link == 0)
                freeList_[i] = v;
            else
                SetLong(link + 4, v);
        };
        while (count[i] != 0) {
            uint32_t current = target();
            while (NodeStamp(current) == 0) {
                setTarget(NodeNext(current));
                current = target();
                --stamps_[i];
                if (--count[i] == 0)
                    break;
            }
            link = current;
        }
    }
}

uint32_t TPpmdAllocator::UsedMemory() const
{
    uint32_t freeUnits = 0;
    for (unsigned i = 0; i < kIndexCount; ++i)
        freeUnits += stamps_[i] * IndexToUnits(i);
    return size_ - (hiUnit_ - loUnit_) - (unitsStart_ - text_) - UnitsToBytes(freeUnits);
}

}  // namespace quiba

/*
 * Builds the run state with an unsorted (ByNone) list for the new entries, and implements the name
 * set as a linear-probing hash table. Insert and Contains both go through Probe, which stops at
 * the slot holding the name or at the first free slot. Rehash and Reserve keep the table a power
 * of two long and at most half full, so a probe always meets a free slot.
 */
#include "write/RunState.h"

namespace quiba {

TRunState::TRunState()
    : NewMaster(std::make_unique<TSortedZip>(dupError, true))
{
    NewMaster->SortType = ByNone;
    NewEnd.Reset();
}

bool TNewNames::Insert(const TZipHeaderInfo& entry)
{
    // Grows before the insert. With 8 names in 16 slots, a ninth gives 9 * 2 = 18 > 16 and the
    // table doubles to 32.
    if ((count_ + 1) * 2 > slots_.size())
        Rehash(std::max<size_t>(16, slots_.size() * 2));
    const TJoinedName name{entry.Directory(), entry.FileName()};
    const size_t hash = HashStoredName(name, false);
    TSlot& slot = slots_[Probe(name, hash)];
    if (slot.entry != nullptr)
        return false;
    slot = {hash, &entry};
    ++count_;
    return true;
}

bool TNewNames::Contains(std::string_view name) const
{
    // A table that never grew has no slots, and Probe would mask with size minus one and index an
    // empty vector.
    if (count_ == 0)
        return false;
    const TJoinedName whole{name, {}};
    return slots_[Probe(whole, HashStoredName(whole, false))].entry != nullptr;
}

void TNewNames::Reserve(size_t count)
{
    // Finds the smallest power of two from 16 up that is at least twice count: 50 names take 128
    // slots.
    size_t slotCount = 16;
    while (slotCount < count * 2)
        slotCount *= 2;
    if (slotCount > slots_.size())
        Rehash(slotCount);
}

size_t TNewNames::Probe(const TJoinedName& name, size_t hash) const
{
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TSlot& slot = slots_[i];
        if (slot.entry == nullptr ||
            (slot.hash == hash && EqualStoredNames({slot.entry->Directory(), slot.entry->FileName()}, name, false)))
            return i;
    }
}

void TNewNames::Rehash(size_t slotCount)
{
    std::vector<TSlot> old = std::move(slots_);
    slots_.assign(slotCount, TSlot{});
    const size_t mask = slotCount - 1;
    for (const TSlot& slot : old) {
        if (slot.entry == nullptr)
            continue;
        size_t i = slot.hash & mask;
        while (slots_[i].entry != nullptr)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

TDeflateCompressor& TRunState::Compressor()
{
    if (!compressor_)
        compressor_ = std::make_unique<TDeflateCompressor>();
    return *compressor_;
}

}  // namespace quiba

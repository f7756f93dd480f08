#pragma once
// TObjectList: an ordered list of object pointers that owns its items unless told
// otherwise (views over another list's items do not own them).
//
// Capacity follows the engine's growth rule (grow by 16 above 8, by 8 above 4,
// else by 4) as an observable value; the storage underneath grows geometrically so
// that building a list of 100,000 entries stays linear.

#include <cstdint>
#include <vector>

#include "base/Exception.h"
#include "base/Format.h"

namespace quiba {

template <class T>
class TObjectList {
public:
    static constexpr int MaxListSize = 536870910;

    explicit TObjectList(bool ownsItems = true) : OwnsItems(ownsItems) {}
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;
    virtual ~TObjectList() { FreeAll(); }

    // Appends; returns the index (a sorted list returns where it inserted, or -1).
    virtual int Add(T* item)
    {
        const int index = Count();
        InsertAt(index, item);
        return index;
    }

    virtual void Insert(int index, T* item)
    {
        if (index < 0 || index > Count())
            ListError("List index out of bounds (%d)", index);
        InsertAt(index, item);
    }

    T* Get(int index) const
    {
        CheckIndex(index);
        return items_[static_cast<size_t>(index)];
    }
    T* operator[](int index) const { return Get(index); }

    virtual void Put(int index, T* item)
    {
        CheckIndex(index);
        items_[static_cast<size_t>(index)] = item;
    }

    // Linear search by identity.
    virtual int IndexOf(const T* item) const
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == item)
                return static_cast<int>(i);
        return -1;
    }

    T* First() const { return items_.empty() ? nullptr : items_.front(); }
    T* Last() const { return items_.empty() ? nullptr : items_.back(); }

    // The item before (next = false) or after (next = true) the given one. A missing
    // item (nullptr) means "from outside the list": the last item going backwards, the
    // first going forwards. Stepping past either end gives nullptr.
    T* Neighbour(const T* item, bool next) const
    {
        if (item == nullptr)
            return next ? First() : Last();
        const int index = IndexOf(item);
        if (index < 0)
            return nullptr;
        const int other = next ? index + 1 : index - 1;
        if (other < 0 || other >= Count())
            return nullptr;
        return items_[static_cast<size_t>(other)];
    }

    // Removes the item at index from the list without freeing it and returns it.
    T* Extract(int index)
    {
        CheckIndex(index);
        T* item = items_[static_cast<size_t>(index)];
        items_.erase(items_.begin() + index);
        return item;
    }

    // Removes and frees (when owning) the item at index.
    void Delete(int index)
    {
        T* item = Extract(index);
        if (OwnsItems)
            delete item;
    }

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }

    // Growing fills with nullptr; shrinking drops items without freeing them.
    void SetCount(int count)
    {
        if (count < 0 || count > MaxListSize)
            ListError("List count out of bounds (%d)", count);
        if (count > capacity_)
            SetCapacity(count);
        items_.resize(static_cast<size_t>(count), nullptr);
    }

    int Capacity() const { return capacity_; }
    void SetCapacity(int capacity)
    {
        if (capacity < Count() || capacity > MaxListSize)
            ListError("List capacity out of bounds (%d)", capacity);
        capacity_ = capacity;
        items_.reserve(static_cast<size_t>(capacity));
    }

    // Frees every item when the list owns them, then empties the list.
    void FreeAll()
    {
        if (OwnsItems)
            for (T* item : items_)
                delete item;
        items_.clear();
    }

    // Empties the list without freeing anything.
    void Clear() { items_.clear(); }

    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }

    bool OwnsItems;

protected:
    void InsertAt(int index, T* item)
    {
        if (Count() == capacity_)
            Grow();
        items_.insert(items_.begin() + index, item);
    }

    void CheckIndex(int index) const
    {
        if (index < 0 || index >= Count())
            ListError("List index out of bounds (%d)", index);
    }

    [[noreturn]] static void ListError(const char* pattern, int value)
    {
        throw EListError(Format(pattern, value));
    }

    std::vector<T*> items_;

private:
    void Grow()
    {
        const int delta = capacity_ > 8 ? 16 : capacity_ > 4 ? 8 : 4;
        if (capacity_ + delta > MaxListSize)
            ListError("List capacity out of bounds (%d)", capacity_ + delta);
        capacity_ += delta;
        // Geometric reservation underneath keeps appends amortised O(1).
        if (static_cast<size_t>(capacity_) > items_.capacity())
            items_.reserve(std::max(static_cast<size_t>(capacity_), items_.capacity() * 2));
    }

    int capacity_ = 0;
};

}  // namespace quiba

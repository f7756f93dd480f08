#pragma once
// TSortedObjectList: an object list kept in the order of an abstract Compare, with a
// policy for keys equal to ones already present.

#include "io/ObjectList.h"

namespace quiba {

enum TDuplicates : uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

template <class T>
class TSortedObjectList : public TObjectList<T> {
public:
    explicit TSortedObjectList(TDuplicates duplicates, bool ownsItems = true)
        : TObjectList<T>(ownsItems), Duplicates(duplicates)
    {
    }

    // Compares a list item against a key: negative when the item goes before the key.
    virtual int Compare(const T* item, const T* key) const = 0;
    virtual const T* KeyOf(const T* item) const { return item; }

    // Bisection. On equality the key counts as found; unless duplicates are accepted
    // the search stops there. With dupAccept it goes on left, so the out index is the
    // first of the equal run and an equal item is inserted in front of all of them.
    bool Find(const T* key, int& index) const
    {
        int low = 0;
        int high = this->Count() - 1;
        bool found = false;
        while (low <= high) {
            const int mid = low + (high - low) / 2;
            const int c = Compare(KeyOf(this->items_[static_cast<size_t>(mid)]), key);
            if (c < 0) {
                low = mid + 1;
            } else {
                high = mid - 1;
                if (c == 0) {
                    found = true;
                    if (Duplicates != dupAccept)
                        low = mid;
                }
            }
        }
        index = low;
        return found;
    }

    // Inserts at the position Find gives; returns that index, or -1 when an equal item
    // was present and the policy is dupIgnore (the item is then not taken).
    int Add(T* item) override
    {
        int index = 0;
        if (Find(KeyOf(item), index)) {
            if (Duplicates == dupIgnore)
                return -1;
            if (Duplicates == dupError)
                throw EListError("Duplicate Object index");
        }
        this->InsertAt(index, item);
        return index;
    }

    // The index given is ignored: a sorted list decides the position itself.
    void Insert(int, T* item) override { Add(item); }

    int IndexOf(const T* item) const override
    {
        int index = 0;
        return Find(KeyOf(item), index) ? index : -1;
    }

    void Put(int, T*) override { throw EListError("Cannot <Put> an Object in a sorted list!"); }

    TDuplicates Duplicates;
};

}  // namespace quiba

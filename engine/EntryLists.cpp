#include "EntryLists.h"

#include <algorithm>

namespace quiba {
namespace {

// A sorted list that can take a whole sequence already in its order.
class TPresortedZip : public TSortedZip {
public:
    using TSortedZip::TSortedZip;

    void AssignInOrder(std::vector<TZipHeaderInfo*> items)
    {
        SetCapacity(static_cast<int>(items.size()));
        items_ = std::move(items);
    }
};

// Whether the mode's Compare reports equality. Bisection with dupAccept puts an item
// in front of the items it equals, so equal items end up in reverse insertion order.
// The date and size orders never report equality: an item goes after everything it
// ties with, so ties keep insertion order.
bool ReportsEquality(TZipSortMode mode)
{
    return mode == ByName || mode == ByFileName || mode == ByDirectoryName || mode == ByRate;
}

}  // namespace

bool TMasterListBuilder::Add(std::unique_ptr<TZipHeaderInfo>& entry)
{
    if (!keys_.insert(Key(*entry)).second)
        return false;
    entries_.push_back(std::move(entry));
    return true;
}

void TMasterListBuilder::MoveInto(TSortedZip& master)
{
    std::sort(entries_.begin(), entries_.end(),
              [](const auto& a, const auto& b) { return Key(*a) < Key(*b); });
    master.SetCapacity(std::max(master.Capacity(), master.Count() + Count()));
    // In physical order every Add appends; the keys are distinct, so none raises.
    for (auto& entry : entries_) {
        master.Add(entry.get());
        entry.release();
    }
    entries_.clear();
    keys_.clear();
}

std::unique_ptr<TSortedZip> BuildSortedView(const TSortedZip& master, TZipSortMode mode)
{
    auto view = std::make_unique<TPresortedZip>(dupAccept, false);
    view->SortType = mode;
    std::vector<TZipHeaderInfo*> items(master.begin(), master.end());
    const TSortedZip& order = *view;
    if (ReportsEquality(mode)) {
        // Compare is a consistent three-way order here. A stable sort of the reversed
        // insertion sequence gives sorted order with equal runs reversed.
        std::reverse(items.begin(), items.end());
        std::stable_sort(items.begin(), items.end(), [&order](const TZipHeaderInfo* a, const TZipHeaderInfo* b) {
            return order.Compare(a, b) < 0;
        });
    } else {
        // Compare(item, key) > 0 exactly when the key is strictly greater (newer,
        // larger) than the item, so "a before b" is Compare(b, a) > 0, a strict weak
        // order; a stable sort keeps ties in insertion order.
        std::stable_sort(items.begin(), items.end(), [&order](const TZipHeaderInfo* a, const TZipHeaderInfo* b) {
            return order.Compare(b, a) > 0;
        });
    }
    view->AssignInOrder(std::move(items));
    return view;
}

std::unique_ptr<TSortedZip> BuildSortedViewByInsertion(const TSortedZip& master, TZipSortMode mode)
{
    auto view = std::make_unique<TSortedZip>(dupAccept, false);
    view->SortType = mode;
    for (TZipHeaderInfo* entry : master)
        view->Add(entry);
    return view;
}

}  // namespace quiba

#include "format/EntryLists.h"

#include <algorithm>
#include <string>

#include "base/DosDateTime.h"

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

// The key of an entry under a mode, computed once per entry rather than once per
// comparison. For the name orders it is the name with a-z folded to A-Z, whose byte
// order is that of CompareNamesNoCase; for the others a number.
struct TSortKey {
    std::string text;
    double number = 0;
    TZipHeaderInfo* entry = nullptr;
};

TSortKey KeyOf(TZipHeaderInfo* entry, TZipSortMode mode)
{
    TSortKey key;
    key.entry = entry;
    auto folded = [](std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        return text;
    };
    switch (mode) {
    case ByName:
        key.text = folded(entry->StoredName());
        break;
    case ByFileName:
        key.text = folded(entry->FileName());
        break;
    case ByDirectoryName:
        key.text = folded(entry->Directory());
        break;
    case ByDate:
        key.number = DosDateTimeToDateTimeOrZero(entry->DosDateTime);
        break;
    case ByCompressedSize:
        key.number = entry->CompressedSize;
        break;
    case ByUnCompressedSize:
        key.number = entry->UncompressedSize;
        break;
    case ByRate:
        key.number = CompressionPercent(entry->CompressedSize, entry->UncompressedSize);
        break;
    case ByNone:
        break;
    }
    return key;
}

// Stable sort into the mode's order: names ascending; dates, sizes and rates with
// the largest first (Compare puts an item before a key whose value is not larger).
std::vector<TZipHeaderInfo*> SortStably(std::vector<TZipHeaderInfo*> items, TZipSortMode mode)
{
    std::vector<TSortKey> keys;
    keys.reserve(items.size());
    for (TZipHeaderInfo* entry : items)
        keys.push_back(KeyOf(entry, mode));
    const bool byText = mode == ByName || mode == ByFileName || mode == ByDirectoryName;
    std::stable_sort(keys.begin(), keys.end(), [byText](const TSortKey& a, const TSortKey& b) {
        return byText ? a.text < b.text : a.number > b.number;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        items[i] = keys[i].entry;
    return items;
}

}  // namespace

bool TMasterListBuilder::Add(std::unique_ptr<TZipHeaderInfo>& entry)
{
    const TPlace place = Key(*entry);
    if (inOrder_ && (entries_.empty() || Key(*entries_.back()) < place)) {
        entries_.push_back(std::move(entry));
        return true;
    }
    if (inOrder_) {
        inOrder_ = false;
        keys_.reserve(entries_.size() * 2);
        for (const auto& taken : entries_)
            keys_.insert(Key(*taken));
    }
    if (!keys_.insert(place).second)
        return false;
    entries_.push_back(std::move(entry));
    return true;
}

void TMasterListBuilder::MoveInto(TSortedZip& master)
{
    if (!inOrder_)
        std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return Key(*a) < Key(*b); });
    master.SetCapacity(std::max(master.Capacity(), master.Count() + Count()));
    // In physical order every Add appends; the keys are distinct, so none raises.
    for (auto& entry : entries_) {
        master.Add(entry.get());
        entry.release();
    }
    entries_.clear();
    keys_.clear();
    inOrder_ = true;
}

std::unique_ptr<TSortedZip> BuildSortedView(const TSortedZip& master, TZipSortMode mode)
{
    auto view = std::make_unique<TPresortedZip>(dupAccept, false);
    view->SortType = mode;
    std::vector<TZipHeaderInfo*> items(master.begin(), master.end());
    // Bisection with dupAccept puts an item in front of the items it equals, so in
    // the orders whose Compare reports equality, equal items end up in reverse
    // insertion order: sort the reversed sequence stably. The other orders place an
    // item after everything it ties with: sort stably as it stands.
    if (ReportsEquality(mode))
        std::reverse(items.begin(), items.end());
    view->AssignInOrder(SortStably(std::move(items), mode));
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

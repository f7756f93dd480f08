#include "write/ItemMatcher.h"

#include <unordered_set>

#include "io/PathHelpers.h"
#include "io/Wildcard.h"

namespace quiba {

TItemMatcher::TItemMatcher(std::vector<std::string> items, TItems kind, const TStoredNameRule& rule,
                           const TSortedZip& entries)
    : items_(std::move(items)), isPattern_(items_.size(), false), closed_(items_.size(), false),
      openCount_(items_.size())
{
    std::unordered_set<std::string> entryNames;
    entryNames.reserve(static_cast<size_t>(entries.Count()));
    for (int i = 0; i < entries.Count(); ++i)
        entryNames.insert(entries.Get(i)->StoredName());
    for (size_t i = 0; i < items_.size(); ++i) {
        const int position = static_cast<int>(i);
        const std::string& item = items_[i];
        if (kind == TItems::StoredNames && HasWildcards(item)) {
            isPattern_[i] = true;
            patterns_.push_back({position, LowerAscii(item), item.find('\\') != std::string::npos});
            continue;
        }
        const std::string name = kind == TItems::Files ? StoredNameOf(item, rule) : item;
        if (entryNames.count(name))
            exact_[name].positions.push_back(position);
        else
            folded_[LowerAscii(name)].positions.push_back(position);
    }
}

int TItemMatcher::FirstOpen(std::unordered_map<std::string, TPositions>& table, const std::string& key)
{
    const auto found = table.find(key);
    if (found == table.end())
        return -1;
    TPositions& run = found->second;
    while (run.next < run.positions.size() && closed_[static_cast<size_t>(run.positions[run.next])])
        ++run.next;
    return run.next < run.positions.size() ? run.positions[run.next] : -1;
}

int TItemMatcher::Match(const TZipHeaderInfo& entry)
{
    if (openCount_ == 0)
        return -1;
    const std::string name = entry.StoredName();
    const std::string lower = LowerAscii(name);
    int best = FirstOpen(exact_, name);
    const int folded = FirstOpen(folded_, lower);
    if (folded >= 0 && (best < 0 || folded < best))
        best = folded;
    const std::string fileName = patterns_.empty() ? std::string() : LowerAscii(entry.FileName());
    for (const TPattern& pattern : patterns_) {
        if (best >= 0 && pattern.position > best)
            break;
        if (closed_[static_cast<size_t>(pattern.position)])
            continue;
        if (WildcardMatch(pattern.lowered, pattern.wholeName ? lower : fileName)) {
            best = pattern.position;
            break;
        }
    }
    return best;
}

void TItemMatcher::Close(int position)
{
    if (closed_[static_cast<size_t>(position)])
        return;
    closed_[static_cast<size_t>(position)] = true;
    --openCount_;
}

std::vector<std::string> TItemMatcher::OpenItems() const
{
    std::vector<std::string> open;
    open.reserve(openCount_);
    for (size_t i = 0; i < items_.size(); ++i)
        if (!closed_[i])
            open.push_back(items_[i]);
    return open;
}

}  // namespace quiba

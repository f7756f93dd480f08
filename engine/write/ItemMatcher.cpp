/*
 * Sorts the run's items into lookup tables once, then answers for each archive entry which open
 * item claims it. The constructor puts each plain item in exact_ when some entry bears exactly its
 * name, and otherwise in folded_ under its lower-case name; patterns go to patterns_. Match takes
 * the lowest open position among the exact, folded and pattern candidates. Close sets closed_ and
 * lowers openCount_, so FirstOpen and Match skip that item from then on.
 */
#include "write/ItemMatcher.h"

#include "io/PathHelpers.h"
#include "io/Wildcard.h"

namespace quiba {

TItemMatcher::TItemMatcher(std::vector<std::string> items, TItems kind, const TStoredNameRule& rule,
                           const TSortedZip& entries)
    : items_(std::move(items)), isPattern_(items_.size(), false), closed_(items_.size(), false),
      openCount_(items_.size())
{
    // Each plain item's name, and whether an entry bears exactly that name. The
    // entries are walked once against the items' names (there are usually far fewer
    // items than entries).
    std::vector<std::string> names(items_.size());
    // Compared with letter case kept; items with the same name share one key, so emplace keeps the
    // first.
    std::unordered_map<std::string, bool, TStoredNameHash<false>, TStoredNameEqual<false>> namesAnEntry;
    for (size_t i = 0; i < items_.size(); ++i) {
        const std::string& item = items_[i];
        if (kind == TItems::StoredNames && HasWildcards(item)) {
            isPattern_[i] = true;
            patterns_.push_back({static_cast<int>(i), LowerAscii(item), item.find('\\') != std::string::npos});
            continue;
        }
        // Files items are turned into the name each would be stored under; stored names are used
        // as given.
        names[i] = kind == TItems::Files ? StoredNameOf(item, rule) : item;
        namesAnEntry.emplace(names[i], false);
    }
    // With only patterns the table is empty and no entry is read.
    for (int e = 0; e < entries.Count() && !namesAnEntry.empty(); ++e) {
        const TZipHeaderInfo& entry = *entries.Get(e);
        const auto found = namesAnEntry.find(TJoinedName{entry.Directory(), entry.FileName()});
        if (found != namesAnEntry.end())
            found->second = true;
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        if (isPattern_[i])
            continue;
        const int position = static_cast<int>(i);
        // E.g. "inc\ipt_TTL.h" beside an entry of exactly that name goes to exact_;
        // "INC\IPT_TTL.H" finds no such entry and goes to folded_ as "inc\ipt_ttl.h".
        if (namesAnEntry.at(names[i]))
            exact_[names[i]].positions.push_back(position);
        else
            folded_[LowerAscii(names[i])].positions.push_back(position);
    }
}

template <class Table>
int TItemMatcher::FirstOpen(Table& table, const TJoinedName& name)
{
    if (table.empty())
        return -1;
    const auto found = table.find(name);
    if (found == table.end())
        return -1;
    TPositions& run = found->second;
    // Closed items never reopen, so next only moves forward and later lookups skip them at no
    // cost.
    while (run.next < run.positions.size() && closed_[static_cast<size_t>(run.positions[run.next])])
        ++run.next;
    return run.next < run.positions.size() ? run.positions[run.next] : -1;
}

int TItemMatcher::Match(const TZipHeaderInfo& entry)
{
    if (openCount_ == 0)
        return -1;
    const TJoinedName name{entry.Directory(), entry.FileName()};
    int best = FirstOpen(exact_, name);
    const int folded = FirstOpen(folded_, name);
    if (folded >= 0 && (best < 0 || folded < best))
        best = folded;
    if (patterns_.empty())
        return best;
    const std::string lower = LowerAscii(entry.StoredName());
    const std::string fileName = LowerAscii(entry.FileName());
    for (const TPattern& pattern : patterns_) {
        // patterns_ is in list order, so no later pattern can come before best.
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
    // A second Close of the same position leaves openCount_ unchanged, keeping it equal to the
    // number of open items.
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

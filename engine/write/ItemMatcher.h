#pragma once
// TItemMatcher: the items of an update run (files to add, or stored names and
// patterns to remove) and, for each entry of the archive being changed, the item that
// names it. Every entry is looked up in hash tables keyed by name, so matching n
// entries against m items costs about n + m (plus n x the patterns of a removal)
// rather than n x m.
//
// Letter case: an item whose name is exactly an entry's stored name matches only
// entries of exactly that name; any other item matches the entries whose name equals
// its name without regard to case. So of "inc\ipt_TTL.h" and "inc\ipt_ttl.h" each
// item finds its own entry, while "INC\IPT_TTL.H" finds the first of the two.
// Patterns always match without regard to case.
//
// Items are taken in list order: an entry matched by several items gets the first
// one still open. An item the run is done with is closed (Close) and matches nothing
// more.

#include <string>
#include <unordered_map>
#include <vector>

#include "format/SortedZip.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipNames.h"
#include "write/StoredNames.h"

namespace quiba {

class TItemMatcher {
public:
    enum class TItems {
        Files,        // engine paths of files to add: matched under the name each would be stored as
        StoredNames,  // stored names or patterns of entries to remove
    };

    TItemMatcher(std::vector<std::string> items, TItems kind, const TStoredNameRule& rule, const TSortedZip& entries);

    // The position of the first open item that matches entry, or -1.
    int Match(const TZipHeaderInfo& entry);
    const std::string& Item(int position) const { return items_[static_cast<size_t>(position)]; }
    bool IsPattern(int position) const { return isPattern_[static_cast<size_t>(position)]; }
    void Close(int position);

    // The items still open, in list order.
    std::vector<std::string> OpenItems() const;
    size_t OpenCount() const { return openCount_; }

private:
    // Positions of the items sharing one key, in list order; the ones before next are
    // closed.
    struct TPositions {
        std::vector<int> positions;
        size_t next = 0;
    };
    // Tables by name, looked up with an entry's two name parts (no joined copy per
    // entry); Fold: without regard to case.
    template <bool Fold>
    using TTable = std::unordered_map<std::string, TPositions, TStoredNameHash<Fold>, TStoredNameEqual<Fold>>;
    template <class Table>
    int FirstOpen(Table& table, const TJoinedName& name);

    std::vector<std::string> items_;
    std::vector<bool> isPattern_;
    std::vector<bool> closed_;
    size_t openCount_ = 0;
    // Items naming an entry exactly, by that name; all other plain items by their name
    // in lower case.
    TTable<false> exact_;
    TTable<true> folded_;
    struct TPattern {
        int position;
        std::string lowered;
        bool wholeName;  // holds "\": matched against the whole stored name, else the file name
    };
    std::vector<TPattern> patterns_;  // in list order
};

}  // namespace quiba

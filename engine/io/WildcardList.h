#pragma once
// A list of wildcard items (WildcardMatch's patterns) matched against many names.
// Items without a wildcard character can only match a name equal to them (letters
// compared without case, as the matcher does), so they are looked up in a hash table;
// only the real patterns go through the matcher. Matching n names against m items
// then costs about n x (patterns) instead of n x m matcher calls, which keeps choosing
// entries by a list of every name linear instead of quadratic.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quiba {

class TWildcardList {
public:
    TWildcardList() = default;
    explicit TWildcardList(const std::vector<std::string>& items);

    bool Empty() const { return count_ == 0; }

    // The position in the item list of the first item that matches name, or -1.
    int FirstMatch(std::string_view name) const;
    bool Matches(std::string_view name) const { return FirstMatch(name) >= 0; }

    // True when the matcher reads the item as a pattern: it holds *, ? or <.
    static bool IsPattern(std::string_view item);

private:
    struct TPattern {
        int position;
        std::string text;
    };

    int count_ = 0;
    // Literal item (letters A-Z lowered) -> its first position in the list.
    std::unordered_map<std::string, int> literals_;
    std::vector<TPattern> patterns_;  // in list order
};

}  // namespace quiba

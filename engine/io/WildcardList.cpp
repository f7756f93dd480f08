#include "io/WildcardList.h"

#include "io/Wildcard.h"

namespace quiba {

namespace {

// The key a literal item and a name share when the matcher would find them equal: it
// compares A-Z without case and every other character exactly.
std::string LiteralKey(std::string_view text)
{
    std::string key(text);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return key;
}

}  // namespace

TWildcardList::TWildcardList(const std::vector<std::string>& items) : count_(static_cast<int>(items.size()))
{
    literals_.reserve(items.size());
    for (int i = 0; i < count_; ++i) {
        const std::string& item = items[static_cast<size_t>(i)];
        if (IsPattern(item))
            patterns_.push_back({i, item});
        else
            literals_.emplace(LiteralKey(item), i);  // keeps the first position of a repeated item
    }
}

bool TWildcardList::IsPattern(std::string_view item)
{
    return item.find_first_of("*?<") != std::string_view::npos;
}

int TWildcardList::FirstMatch(std::string_view name) const
{
    int first = -1;
    if (!literals_.empty()) {
        const auto found = literals_.find(LiteralKey(name));
        if (found != literals_.end())
            first = found->second;
    }
    // Only patterns placed before a literal hit can come first.
    for (const TPattern& pattern : patterns_) {
        if (first >= 0 && pattern.position > first)
            break;
        if (WildcardMatch(pattern.text, name))
            return pattern.position;
    }
    return first;
}

}  // namespace quiba

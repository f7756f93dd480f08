#include "app/list/ListFilter.h"

namespace quiba::app {

namespace {

char16_t Folded(QChar c)
{
    return c.toCaseFolded().unicode();
}

// Whole-name match of a case-folded pattern with "*" and "?". On a mismatch after a
// "*", the star takes one more character of the name and the rest is tried again from
// there: linear in the name for patterns with one star, never worse than name length
// times pattern length, and no recursion however many stars there are.
bool WildcardMatch(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starAt = -1;  // position in pattern just after the last "*" seen
    qsizetype starName = 0;  // name position that star is to cover up to
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starAt = ++p;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || pattern[p].unicode() == Folded(name[n]))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

}  // namespace

TNameFilter::TNameFilter(const QString& text)
    : text_(text), pattern_(text.toCaseFolded()),
      wildcards_(text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?')))
{
}

bool TNameFilter::Matches(QStringView name) const
{
    if (pattern_.isEmpty())
        return true;
    if (wildcards_)
        return WildcardMatch(pattern_, name);
    return name.contains(pattern_, Qt::CaseInsensitive);
}

}  // namespace quiba::app

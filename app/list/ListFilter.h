#pragma once
// TNameFilter: the filter field's rule for which rows of the archive list stay shown.
// The text is compared with each row's file name without regard to case. Without a
// wildcard it may occur anywhere in the name ("rep" finds report.txt); with "*" (any
// run of characters, none included) or "?" (exactly one character) it must match the
// whole name ("*.txt", "photo??.jpg"). An empty text keeps every row.

#include <QString>
#include <QStringView>

namespace quiba::app {

class TNameFilter {
public:
    TNameFilter() = default;
    explicit TNameFilter(const QString& text);

    bool IsEmpty() const { return pattern_.isEmpty(); }
    const QString& Text() const { return text_; }
    bool Matches(QStringView name) const;

private:
    QString text_;
    // The text case-folded once, so that each row costs one pass over its name.
    QString pattern_;
    bool wildcards_ = false;
};

}  // namespace quiba::app

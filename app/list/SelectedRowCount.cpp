#include "app/list/SelectedRowCount.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <algorithm>
#include <utility>
#include <vector>

namespace quiba::app {

int SelectedRowCount(const QItemSelectionModel& selection)
{
    const QItemSelection ranges = selection.selection();
    const QAbstractItemModel* model = selection.model();
    if (ranges.isEmpty() || !model)
        return 0;
    // A list selected by rows holds ranges that span every column: a row is then whole
    // exactly when some range holds it, and the count is that of the union of their
    // rows (ranges may overlap). Any other shape is counted row by row.
    std::vector<std::pair<int, int>> spans;
    spans.reserve(static_cast<size_t>(ranges.size()));
    for (const QItemSelectionRange& range : ranges) {
        if (range.parent().isValid() || range.left() != 0 || range.right() != model->columnCount() - 1)
            return static_cast<int>(selection.selectedRows().size());
        spans.emplace_back(range.top(), range.bottom());
    }
    std::sort(spans.begin(), spans.end());
    int count = 0;
    int covered = -1;  // the last row counted
    for (const auto& [top, bottom] : spans) {
        const int from = std::max(top, covered + 1);
        if (bottom >= from)
            count += bottom - from + 1;
        covered = std::max(covered, bottom);
    }
    return count;
}

}  // namespace quiba::app

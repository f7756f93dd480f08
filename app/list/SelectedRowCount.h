#pragma once
// The number of whole rows a selection model holds, as selectedRows().size() gives
// it, without listing them: selecting all of a list of 65,535 entries otherwise builds
// a list of every row each time the menus look at the selection.

class QItemSelectionModel;

namespace quiba::app {

int SelectedRowCount(const QItemSelectionModel& selection);

}  // namespace quiba::app

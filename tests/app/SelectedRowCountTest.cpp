// The count of whole selected rows the menus follow: the same as Qt's own selectedRows()
// for selections made by rows (overlapping, toggled, inverted) and for any other shape.

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <functional>

#include "app/list/SelectedRowCount.h"

using namespace quiba::app;

namespace {

constexpr int kRows = 12;
constexpr int kColumns = 4;

// The range spans every column of rows top to bottom inclusive, so each of those rows counts as
// wholly selected.
QItemSelection Rows(const QAbstractItemModel& model, int top, int bottom)
{
    return QItemSelection(model.index(top, 0), model.index(bottom, kColumns - 1));
}

}  // namespace

TEST(SelectedRowCount, MatchesQtsOwnCountForEveryShape)
{
    QStandardItemModel model(kRows, kColumns);
    using Select = std::function<void(QItemSelectionModel&)>;
    struct Case {
        const char* shape;
        Select select;
        int rows;
    };
    const auto flags = QItemSelectionModel::Select;
    const Case cases[] = {
        {"nothing", [](QItemSelectionModel&) {}, 0},
        {"all", [&](QItemSelectionModel& s) { s.select(Rows(model, 0, kRows - 1), flags); }, kRows},
        {"one row", [&](QItemSelectionModel& s) { s.select(Rows(model, 5, 5), flags); }, 1},
        {"overlapping ranges",
         [&](QItemSelectionModel& s) {
             // Rows 2 to 6 and 4 to 9 overlap, and row 3 lies inside both; their union is rows 2
             // to 9, so the count is 8 with no row counted twice.
             s.select(Rows(model, 2, 6), flags);
             s.select(Rows(model, 4, 9), flags);
             s.select(Rows(model, 3, 3), flags);
         },
         8},
        {"separate ranges",
         [&](QItemSelectionModel& s) {
             s.select(Rows(model, 0, 1), flags);
             s.select(Rows(model, 10, 11), flags);
         },
         4},
        {"inverted",
         [&](QItemSelectionModel& s) {
             s.select(Rows(model, 3, 4), flags);
             // Toggle over all rows turns rows 3 and 4 off and selects the other 10, which gives
             // kRows - 2.
             s.select(Rows(model, 0, kRows - 1), QItemSelectionModel::Toggle);
         },
         kRows - 2},
        {"row deselected inside all",
         [&](QItemSelectionModel& s) {
             s.select(Rows(model, 0, kRows - 1), flags);
             s.select(Rows(model, 7, 7), QItemSelectionModel::Deselect);
         },
         kRows - 1},
        {"single cells only",
         [&](QItemSelectionModel& s) {
             // The two cells are in different rows and columns, so no row has all four columns and
             // the count is 0.
             s.select(model.index(1, 0), flags);
             s.select(model.index(2, 3), flags);
         },
         0},
        {"a row made whole cell by cell",
         [&](QItemSelectionModel& s) {
             // Row 6 becomes whole once all four of its columns are selected one by one; the lone
             // cell in row 8 does not, so the count is 1.
             for (int c = 0; c < kColumns; ++c)
                 s.select(model.index(6, c), flags);
             s.select(model.index(8, 1), flags);
         },
         1},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh selection model, so no case inherits an earlier selection.
        QItemSelectionModel selection(&model);
        c.select(selection);
        EXPECT_EQ(SelectedRowCount(selection), c.rows) << c.shape;
        // The count is checked against Qt's selectedRows() as well, so the two must agree for
        // every shape.
        EXPECT_EQ(SelectedRowCount(selection), static_cast<int>(selection.selectedRows().size())) << c.shape;
    }
}

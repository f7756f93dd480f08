#pragma once
// TQuibaListView: the archive list in its four view styles (large icons, small icons,
// list, details) over one model and one selection.

#include <QStackedWidget>

class QAbstractItemView;
class QListView;
class QTreeView;

namespace quiba::app {

class TArchiveListModel;

class TQuibaListView : public QStackedWidget {
public:
    TQuibaListView(TArchiveListModel& model, QWidget* parent = nullptr);

    // 0 large icons, 1 small icons, 2 list, 3 details.
    void SetViewStyle(int style);
    int ViewStyle() const { return style_; }

    QTreeView& Details() { return *details_; }
    QListView& Icons() { return *icons_; }
    TArchiveListModel& Model() { return model_; }
    // The view the user sees now.
    QAbstractItemView& Current();

    // Column widths, order and sort, as the header saves them.
    QByteArray SaveLayout() const;
    void RestoreLayout(const QByteArray& state);

private:
    TArchiveListModel& model_;
    QTreeView* details_;
    QListView* icons_;
    int style_ = 3;
};

}  // namespace quiba::app

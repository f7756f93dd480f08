#pragma once
// TQuibaListView: the archive list in its four view styles (large icons, small icons,
// list, details) over one model and one selection. It is also where files are dropped
// from other programs and where rows start being dragged out; what follows is the
// main window's, through the callbacks below.

#include <QPoint>
#include <QStackedWidget>
#include <functional>

class QAbstractItemView;
class QDropEvent;
class QListView;
class QMimeData;
class QMouseEvent;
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

    // The distance, in pixels along either axis, the pointer must move with a button
    // held before rows are dragged out.
    static constexpr int kDragDistance = 10;
    // Where a mouse button was last pressed on the list (viewport coordinates).
    QPoint MouseDownPoint;

    // Whether a drag passing over the list may drop here (nothing is read of its data).
    std::function<bool(const QMimeData& data)> AcceptsDrop;
    // Files were dropped; modifiers are the keys held at the drop.
    std::function<void(const QMimeData& data, Qt::KeyboardModifiers modifiers)> OnDrop;
    // The pointer moved far enough with a button held over selected rows.
    std::function<void()> OnDragOut;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool StartsDragOut(const QMouseEvent& move) const;
    // Answers a drag entering or moving over the list: a copy, or nothing.
    void AnswerDragOver(QDropEvent& event) const;

    TArchiveListModel& model_;
    QTreeView* details_;
    QListView* icons_;
    int style_ = 3;
};

}  // namespace quiba::app

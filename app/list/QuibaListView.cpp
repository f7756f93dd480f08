/*
 * Holds two views in a stack over one model: a QListView for styles 0 to 2 and a QTreeView for
 * style 3. Both share the tree view's selection model, so switching styles keeps the selection. An
 * event filter on both viewports records mouse presses, starts drags out through OnDragOut, and
 * answers drags and drops itself through AcceptsDrop and OnDrop. An empty callback turns its
 * action off.
 */
#include "app/list/QuibaListView.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMouseEvent>
#include <QTreeView>

#include "app/list/ArchiveListModel.h"

namespace quiba::app {

TQuibaListView::TQuibaListView(TArchiveListModel& model, QWidget* parent)
    : QStackedWidget(parent), model_(model), details_(new QTreeView(this)), icons_(new QListView(this))
{
    details_->setObjectName(QStringLiteral("ArchiveList"));
    details_->setModel(&model_);
    details_->setRootIsDecorated(false);
    details_->setUniformRowHeights(true);
    details_->setAllColumnsShowFocus(true);
    details_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    details_->setSelectionBehavior(QAbstractItemView::SelectRows);
    details_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    details_->setSortingEnabled(true);
    details_->header()->setSectionsMovable(true);
    details_->header()->setSortIndicatorShown(true);
    // Column -1 shows no sort arrow until a header is clicked.
    details_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    for (int c = 0; c < TArchiveListModel::ColumnCount; ++c) {
        const int width = TArchiveListModel::DesignWidths[c];
        if (width == 0)
            details_->setColumnHidden(c, true);
        else
            details_->setColumnWidth(c, width);
    }
    details_->setContextMenuPolicy(Qt::CustomContextMenu);

    icons_->setModel(&model_);
    // setModel gives a view a new selection model, so the sharing has to come after it.
    icons_->setSelectionModel(details_->selectionModel());
    icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->setUniformItemSizes(true);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setContextMenuPolicy(Qt::CustomContextMenu);

    addWidget(icons_);
    addWidget(details_);
    // This comes after both widgets are added, so setCurrentWidget finds the details view.
    SetViewStyle(3);

    // Drops and drags are handled here rather than by the views' own item moving,
    // which is off: dropped files go into the archive, dragged rows leave it as files.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
        view->setAcceptDrops(true);
        // Drag and drop events go to the viewport, so the filter and the accept flag sit there.
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }
}

bool TQuibaListView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Not consumed: the view still selects on the press.
        MouseDownPoint = static_cast<QMouseEvent*>(event)->position().toPoint();
        break;
    case QEvent::MouseMove:
        if (OnDragOut && StartsDragOut(*static_cast<QMouseEvent*>(event))) {
            OnDragOut();
            // Consumed, so the view does not go on extending the selection while the drag starts.
            return true;
        }
        break;
    // Every drag event is consumed here, so the views' own drag handling never runs.
    case QEvent::DragEnter:
    case QEvent::DragMove:
        AnswerDragOver(*static_cast<QDropEvent*>(event));
        return true;
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The drop gets the same answer the drag got, and OnDrop runs only when that answer
        // accepted a copy.
        AnswerDragOver(*drop);
        if (drop->isAccepted() && OnDrop)
            OnDrop(*drop->mimeData(), drop->modifiers());
        return true;
    }
    default:
        break;
    }
    return QStackedWidget::eventFilter(watched, event);
}

bool TQuibaListView::StartsDragOut(const QMouseEvent& move) const
{
    const Qt::MouseButtons buttons = move.buttons();
    // Exactly one of the left or right buttons with no modifier key; both buttons at once, or Ctrl
    // or Shift held, gives no drag.
    if ((buttons != Qt::LeftButton && buttons != Qt::RightButton) || move.modifiers() != Qt::NoModifier)
        return false;
    const QPoint distance = move.position().toPoint() - MouseDownPoint;
    // Only a move under kDragDistance on both axes is ignored: a move of (12, 3) from the press
    // starts a drag, (9, 9) does not.
    if (std::abs(distance.x()) < kDragDistance && std::abs(distance.y()) < kDragDistance)
        return false;
    // The details view's selection model is the one both views share.
    return details_->selectionModel()->hasSelection();
}

void TQuibaListView::AnswerDragOver(QDropEvent& event) const
{
    // Dropped files are only ever copied into the archive: answering "move" would let
    // the source delete its files, however the add ends.
    if (AcceptsDrop && event.mimeData() && AcceptsDrop(*event.mimeData()) &&
        (event.possibleActions() & Qt::CopyAction)) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
    }
}

void TQuibaListView::SetViewStyle(int style)
{
    // Out-of-range styles are pinned: 7 becomes 3, -1 becomes 0.
    style_ = std::clamp(style, 0, 3);
    switch (style_) {
    case 0:
        icons_->setViewMode(QListView::IconMode);
        icons_->setIconSize(QSize(32, 32));
        icons_->setGridSize(QSize(96, 64));
        icons_->setFlow(QListView::LeftToRight);
        icons_->setWrapping(true);
        break;
    case 1:
        icons_->setViewMode(QListView::ListMode);
        icons_->setIconSize(QSize(16, 16));
        // An empty grid size lets items take their own size.
        icons_->setGridSize(QSize());
        icons_->setFlow(QListView::LeftToRight);
        icons_->setWrapping(true);
        break;
    case 2:
        icons_->setViewMode(QListView::ListMode);
        icons_->setIconSize(QSize(16, 16));
        icons_->setGridSize(QSize());
        icons_->setFlow(QListView::TopToBottom);
        icons_->setWrapping(true);
        break;
    // The details style leaves the icon view's settings as they were.
    default:
        break;
    }
    setCurrentWidget(style_ == 3 ? static_cast<QWidget*>(details_) : icons_);
}

QAbstractItemView& TQuibaListView::Current()
{
    return style_ == 3 ? static_cast<QAbstractItemView&>(*details_) : *icons_;
}

QByteArray TQuibaListView::SaveLayout() const
{
    return details_->header()->saveState();
}

void TQuibaListView::RestoreLayout(const QByteArray& state)
{
    // An empty state, as when nothing was saved, keeps the widths the constructor set.
    if (!state.isEmpty())
        details_->header()->restoreState(state);
}

}  // namespace quiba::app

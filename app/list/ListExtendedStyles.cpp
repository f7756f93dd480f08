/*
 * Turns the extended-style bits into settings on an item view. Each view gets one
 * TListStyleDelegate that reads the bits while drawing cells, a THotTrackSelector child for
 * hot-track select, mouse tracking and hover for the hot styles, and a scroll bar style sheet.
 * Calling again reuses the delegate and the selector already on the view.
 */
#include "app/list/ListExtendedStyles.h"

#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include "app/list/QuibaListView.h"

namespace quiba::app {
namespace {

const char kHotTrackName[] = "HotTrackSelect";

// Scroll bars drawn flat: a plain track, a plain handle, no arrow buttons.
const QString kFlatScrollBarSheet = QStringLiteral(
    "QScrollBar { background: palette(base); border: none; margin: 0; }"
    "QScrollBar:vertical { width: 12px; }"
    "QScrollBar:horizontal { height: 12px; }"
    "QScrollBar::handle { background: palette(mid); border: none; min-width: 24px; min-height: 24px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { border: none; background: none; width: 0; height: 0; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");

// Selects the row the mouse has rested on for kHotTrackDelayMs; leaving the row or the
// view before then selects nothing.
class THotTrackSelector : public QObject {
public:
    // The view is the parent, so the selector goes with the view or when ApplyToView deletes it.
    explicit THotTrackSelector(QAbstractItemView& view) : QObject(&view), view_(view)
    {
        setObjectName(QLatin1String(kHotTrackName));
        timer_.setSingleShot(true);
        timer_.setInterval(kHotTrackDelayMs);
        connect(&timer_, &QTimer::timeout, this, &THotTrackSelector::SelectHovered);
        // entered fires only with mouse tracking on, which ApplyToView sets; each new row restarts
        // the delay, so only a row the pointer stays on for the whole delay is selected.
        connect(&view_, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
            hovered_ = index;
            timer_.start();
        });
        // Moving onto empty viewport space cancels the pending selection.
        connect(&view_, &QAbstractItemView::viewportEntered, &timer_, &QTimer::stop);
        view_.viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A click stops the timer, so a late hot-track cannot replace the selection the click
        // made; the event is still passed on.
        if (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonPress)
            timer_.stop();
        return QObject::eventFilter(watched, event);
    }

private:
    void SelectHovered()
    {
        // The persistent index turns invalid if the row went away during the delay.
        if (!hovered_.isValid() || !view_.selectionModel())
            return;
        // ClearAndSelect with Rows replaces the whole selection with the hovered row and makes it
        // current.
        view_.selectionModel()->setCurrentIndex(
            hovered_, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QAbstractItemView& view_;
    QTimer timer_;
    QPersistentModelIndex hovered_;
};

TListStyleDelegate& StyleDelegateOf(QAbstractItemView& view)
{
    // Reuses the view's delegate when it already is one, so repeated calls keep a single delegate.
    if (auto* delegate = dynamic_cast<TListStyleDelegate*>(view.itemDelegate()))
        return *delegate;
    auto* delegate = new TListStyleDelegate(&view);
    view.setItemDelegate(delegate);
    return *delegate;
}

void ApplyToView(QAbstractItemView& view, int styles)
{
    StyleDelegateOf(view).SetStyles(styles);
    const bool hot = (styles & (lvxTrackSelect | lvxUnderlineHot)) != 0;
    view.setMouseTracking(hot);
    if (hot)
        view.viewport()->setAttribute(Qt::WA_Hover);
    // The selector is found by its object name among direct children; the cast keeps another
    // object with that name from being deleted.
    QObject* named = view.findChild<QObject*>(QLatin1String(kHotTrackName), Qt::FindDirectChildrenOnly);
    auto* selector = dynamic_cast<THotTrackSelector*>(named);
    if ((styles & lvxTrackSelect) && !selector)
        new THotTrackSelector(view);
    else if (!(styles & lvxTrackSelect))
        delete selector;
    // An empty sheet returns the scroll bars to the default look.
    const QString sheet = (styles & lvxFlatScrollBar) ? kFlatScrollBarSheet : QString();
    view.verticalScrollBar()->setStyleSheet(sheet);
    view.horizontalScrollBar()->setStyleSheet(sheet);
    view.viewport()->update();
}

}  // namespace

void TListStyleDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Without full-row select only the name shows as selected.
    if (!(styles_ & lvxFullRowSelect) && index.column() != 0)
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    if ((styles_ & lvxUnderlineHot) && (option->state & QStyle::State_MouseOver))
        option->font.setUnderline(true);
}

void TListStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!(styles_ & lvxGridLines))
        return;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    const QRect cell = option.rect;
    // Each cell draws only its right and bottom edges; the edges of neighbouring cells join into
    // the grid.
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

void ApplyExtendedStyles(TQuibaListView& list, int styles)
{
    ApplyToView(list.Details(), styles);
    // Grid lines and full-row select belong to the details view only.
    ApplyToView(list.Icons(), styles & ~(lvxGridLines | lvxFullRowSelect));
    list.Details().setAllColumnsShowFocus((styles & lvxFullRowSelect) != 0);
    list.Details().header()->setSectionsMovable((styles & lvxHeaderDragDrop) != 0);
}

}  // namespace quiba::app

/*
 * Builds the archive list as a stack of two views over one model: a QTreeView for the details
 * style, and a QListView that serves the other three styles. The list view takes the tree's
 * selection model, so a selection made in one style is still there after switching to another.
 * SetViewStyle clamps the style, sets up the list view for styles 0 to 2 and brings the matching
 * page to the front; Current returns that same page. Only the tree's header layout is saved and
 * restored.
 */
#include "QuibaListView.h"

#include <QHeaderView>
#include <QListView>
#include <QTreeView>

#include "ArchiveListModel.h"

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
    details_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // A column whose design width is 0 starts hidden; every other column gets its design width.
    for (int c = 0; c < TArchiveListModel::ColumnCount; ++c) {
        const int width = TArchiveListModel::DesignWidths[c];
        if (width == 0)
            details_->setColumnHidden(c, true);
        else
            details_->setColumnWidth(c, width);
    }
    details_->setContextMenuPolicy(Qt::CustomContextMenu);

    icons_->setModel(&model_);
    // This has to come after setModel on the list view, because setModel installs a selection
    // model of its own that would replace the shared one.
    icons_->setSelectionModel(details_->selectionModel());
    icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->setUniformItemSizes(true);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setContextMenuPolicy(Qt::CustomContextMenu);

    addWidget(icons_);
    addWidget(details_);
    // Starts in details style, which matches the default of style_.
    SetViewStyle(3);
}

void TQuibaListView::SetViewStyle(int style)
{
    // Out-of-range values become the nearest style: 7 becomes 3 and -1 becomes 0.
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
        // An empty grid size lets each item take its natural size instead of a fixed cell.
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
    // Style 3 leaves the list view as it was; only the visible page changes.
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
    // An empty state, such as when nothing has been saved yet, keeps the design widths set in the
    // constructor.
    if (!state.isEmpty())
        details_->header()->restoreState(state);
}

}  // namespace quiba::app

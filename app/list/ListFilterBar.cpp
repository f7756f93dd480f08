/*
 * Builds the filter bar and wires it to the model, the list's views and the window. Typed text
 * becomes a TNameFilter that the model uses as its row test, and each model reset refreshes the
 * count pane. Open and Dismiss show and hide the bar and its pane together. The event filter on
 * the field and on both views turns keys into those calls.
 */
#include "app/list/ListFilterBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStatusBar>
#include <QTreeView>

#include "app/list/ArchiveListModel.h"
#include "app/list/QuibaListView.h"

namespace quiba::app {

TListFilterBar::TListFilterBar(TArchiveListModel& model, TQuibaListView& list, QWidget& window,
                               QStatusBar& statusBar, QWidget* parent)
    : QWidget(parent), model_(model), list_(list), field_(new QLineEdit(this)), countPane_(new QLabel(&statusBar))
{
    setObjectName(QStringLiteral("ListFilterBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    auto* caption = new QLabel(QStringLiteral("&Filter:"), this);
    // The buddy lets the "&" mnemonic in the caption move focus into the field.
    caption->setBuddy(field_);
    layout->addWidget(caption);
    field_->setObjectName(QStringLiteral("ListFilter"));
    field_->setPlaceholderText(QStringLiteral("Name, * and ? allowed"));
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    layout->addWidget(field_, 1);
    hide();

    // The pane belongs to the status bar, not to this bar, so Open and Dismiss show and hide it
    // separately.
    countPane_->setObjectName(QStringLiteral("FilterCountPane"));
    statusBar.addPermanentWidget(countPane_);
    countPane_->hide();

    auto* show = new QAction(QStringLiteral("Filter"), &window);
    show->setObjectName(QStringLiteral("ShowListFilter"));
    show->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    // The action sits on the window because a shortcut on the bar would not fire while the bar is
    // hidden.
    show->setShortcutContext(Qt::WindowShortcut);
    window.addAction(show);
    connect(show, &QAction::triggered, this, &TListFilterBar::Open);

    list_.Details().installEventFilter(this);
    list_.Icons().installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this, &TListFilterBar::TextChanged);
    // A refill (another folder in the tree, a reload) keeps the filter; the count follows.
    connect(&model_, &QAbstractItemModel::modelReset, this, &TListFilterBar::UpdateCount);
}

void TListFilterBar::Open()
{
    show();
    countPane_->show();
    UpdateCount();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void TListFilterBar::Dismiss()
{
    // Clearing a non-empty field emits textChanged with empty text, which drops the model's row
    // filter, so all rows show again.
    field_->clear();
    hide();
    countPane_->hide();
    list_.Current().setFocus(Qt::OtherFocusReason);
}

void TListFilterBar::TextChanged(const QString& text)
{
    filter_ = TNameFilter(text);
    if (filter_.IsEmpty()) {
        model_.SetRowFilter({});
        return;
    }
    // The filter is copied into the model's test: the field may change again while the
    // model still holds it.
    model_.SetRowFilter([filter = filter_](const TListRow& row) { return filter.Matches(row.fileName); });
}

void TListFilterBar::UpdateCount()
{
    // For example "3 of 40 entries": first the rows the filter leaves, then the rows the model was
    // filled with.
    countPane_->setText(QStringLiteral("%1 of %2 entries").arg(model_.rowCount()).arg(model_.FilledCount()));
}

bool TListFilterBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == field_ && key->key() == Qt::Key_Escape) {
        Dismiss();
        // Consuming the key keeps it from reaching the field.
        return true;
    }
    if (watched == field_ && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
                              key->key() == Qt::Key_Enter)) {
        // Down or Enter moves on to the rows found.
        list_.Current().setFocus(Qt::OtherFocusReason);
        return true;
    }
    const bool onList = watched == &list_.Details() || watched == &list_.Icons();
    // Matched on the typed character, not the key code; returning true keeps "/" from the view's
    // type-to-search.
    if (onList && key->text() == QStringLiteral("/")) {
        Open();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quiba::app

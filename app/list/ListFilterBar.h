#pragma once
// TListFilterBar: the filter field above the archive list. Ctrl+Shift+F anywhere in the
// window, or "/" typed while the list has focus, shows it with the cursor in it; every
// keystroke narrows the list to the rows whose file name matches (TNameFilter), within
// what the folder tree has chosen; Escape clears the text, hides the field and gives
// the focus back to the list. While the field is shown, a status bar pane says
// "n of m entries" (rows shown of the rows the tree's choice holds).

#include <QWidget>

#include "app/list/ListFilter.h"

class QAbstractItemView;
class QLabel;
class QLineEdit;
class QStatusBar;

namespace quiba::app {

class TArchiveListModel;
class TQuibaListView;

class TListFilterBar : public QWidget {
    Q_OBJECT
public:
    // Installs the shortcut on window, the "/" key on both views of list, and the count
    // pane on statusBar.
    TListFilterBar(TArchiveListModel& model, TQuibaListView& list, QWidget& window, QStatusBar& statusBar,
                   QWidget* parent = nullptr);

    QLineEdit& Field() { return *field_; }
    QLabel& CountPane() { return *countPane_; }
    const TNameFilter& Filter() const { return filter_; }

    // Shows the field with the cursor in it.
    void Open();
    // Clears the text, hides the field and gives the focus back to the list.
    void Dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TextChanged(const QString& text);
    void UpdateCount();

    TArchiveListModel& model_;
    TQuibaListView& list_;
    QLineEdit* field_;
    QLabel* countPane_;
    TNameFilter filter_;
};

}  // namespace quiba::app

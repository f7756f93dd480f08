#pragma once
// The archive list's extended styles: what each bit of the option ExtendedStyles
// (uibase/ListExtendedStyleBits.h) does to the list's views.

#include <QStyledItemDelegate>

#include "uibase/ListExtendedStyleBits.h"

namespace quiba::app {

class TQuibaListView;

// Draws the list's cells as the styles say: lines between cells (grid lines), the
// selection over the whole row or only the name (full-row select), the text under the
// mouse underlined (underline hot).
class TListStyleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    int Styles() const { return styles_; }
    void SetStyles(int styles) { styles_ = styles; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int styles_ = 0;
};

// Applies the styles to both views of the list:
// grid lines, full-row select and underline hot through TListStyleDelegate; hot-track
// select selects the row the mouse rests on; header drag-drop lets the columns be
// reordered by dragging their headers; the flat scroll bar gives both views plain
// scroll bars without arrow buttons or bevels. The other bits change nothing here.
void ApplyExtendedStyles(TQuibaListView& list, int styles);

// The delay after which a row the mouse rests on is selected (hot-track select).
inline constexpr int kHotTrackDelayMs = 400;

}  // namespace quiba::app
